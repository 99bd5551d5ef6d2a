#include "window/UiWatchdog.h"

#include "services/ProgramSymbols.h"

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string_view>

namespace halvorn::app {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int MaxFrames = 64;
// The handler's own frame and the kernel's return trampoline sit above the interrupted code.
constexpr int HandlerFrames = 2;
// How often the watchdog looks at the beat: well inside the stall threshold.
constexpr auto LookEvery = std::chrono::milliseconds(5);
// How long a sample may take before the UI thread counts as not answering (stopped in the kernel).
constexpr auto AnswerWithin = std::chrono::milliseconds(200);

// The handler's exchange with the watchdog: Asked by the watchdog, Writing and Written by the handler, Idle again
// once the watchdog has copied the frames (or given up before the handler began).
enum SampleState : int { Idle, Asked, Writing, Written };
std::atomic<int> g_state{Idle};
void* g_frames[MaxFrames];
int g_frameCount = 0;

// Signal handler: only an atomic exchange and backtrace(), whose unwinder the constructor has loaded already.
void OnSampleSignal(int) {
    const int savedErrno = errno;
    int expected = Asked;
    if (g_state.compare_exchange_strong(expected, Writing)) {
        g_frameCount = backtrace(g_frames, MaxFrames);
        g_state.store(Written);
    }
    errno = savedErrno;
}

// A real-time signal no library of the program uses.
int SampleSignal() { return SIGRTMIN + 4; }

long long NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The program's own frames that every event passes through: they name no work.
constexpr std::string_view Dispatch = "halvorn::app::GuardedApplication::notify(";

bool IsOwnWork(const std::string& name) {
    return (name.starts_with("halvorn::") || name.starts_with("tarnwick::")) && !name.starts_with(Dispatch) &&
           !name.starts_with("halvorn::app::Program::");
}

// The program's own function nearest the top; where the UI thread was in Qt's code alone (bindings, text layout,
// waiting for the render thread), the receiver of the event it was handling, as "Qt: QQuickWindow::event(QEvent*)".
std::string OwnCode(const std::vector<std::string>& stack) {
    const auto own = std::find_if(stack.begin(), stack.end(), IsOwnWork);
    if (own != stack.end()) {
        return *own;
    }
    const auto dispatch = std::find_if(stack.begin(), stack.end(),
                                       [](const std::string& name) { return name.starts_with(Dispatch); });
    if (dispatch != stack.end() && dispatch != stack.begin()) {
        return "Qt: " + *std::prev(dispatch);
    }
    return {};
}

} // namespace

UiWatchdog::UiWatchdog(double tickMs)
    : m_tickMs(tickMs), m_startNs(NowNs()), m_uiThread(static_cast<pid_t>(::syscall(SYS_gettid))),
      m_lastBeatNs(NowNs()) {
    // The first backtrace loads the unwinder, which allocates: here, not inside the handler.
    void* warmUp[1];
    backtrace(warmUp, 1);
    // The handler stays installed after the watchdog ends: a signal still on its way then finds it Idle, where the
    // default action would end the program.
    struct sigaction action {};
    action.sa_handler = OnSampleSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SampleSignal(), &action, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

UiWatchdog::~UiWatchdog() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void UiWatchdog::Beat() { m_lastBeatNs.store(NowNs()); }

std::vector<UiWatchdog::Stall> UiWatchdog::Stalls() const {
    const std::lock_guard lock(m_mutex);
    return m_stalls;
}

std::size_t UiWatchdog::SamplesTaken() const { return m_samplesTaken.load(); }

void UiWatchdog::Clear() {
    const std::lock_guard lock(m_mutex);
    m_stalls.clear();
}

void UiWatchdog::Watch() {
    // Read here, off the UI thread: the program's symbol table is megabytes.
    m_symbols = std::make_unique<ProgramSymbols>();
    bool stalled = false;
    long long stalledBeat = 0; // the last beat before the stall
    double startMs = 0;
    long long nextSampleNs = 0;
    std::vector<std::vector<std::string>> samples;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, LookEvery);
        if (m_stop) {
            break;
        }
        lock.unlock();
        const long long now = NowNs();
        const long long beat = m_lastBeatNs.load();
        if (stalled && beat != stalledBeat) {
            Stall stall = Finish(startMs, static_cast<double>(beat - stalledBeat) / 1e6 - m_tickMs, samples);
            stalled = false;
            samples.clear();
            lock.lock();
            if (m_stalls.size() < MostStalls) {
                m_stalls.push_back(std::move(stall));
            }
            lock.unlock();
        }
        if (!stalled && static_cast<double>(now - beat) / 1e6 - m_tickMs > StallMs) {
            stalled = true;
            stalledBeat = beat;
            startMs = static_cast<double>(beat - m_startNs) / 1e6 + m_tickMs;
            nextSampleNs = now;
        }
        if (stalled && now >= nextSampleNs) {
            if (auto stack = Sample(); !stack.empty()) {
                samples.push_back(std::move(stack));
            }
            nextSampleNs = NowNs() + static_cast<long long>(SampleMs) * 1'000'000;
        }
        lock.lock();
    }
}

std::vector<std::string> UiWatchdog::Sample() {
    g_state.store(Asked);
    if (::syscall(SYS_tgkill, ::getpid(), m_uiThread, SampleSignal()) != 0) {
        g_state.store(Idle);
        return {};
    }
    const auto deadline = Clock::now() + AnswerWithin;
    while (g_state.load() != Written) {
        if (Clock::now() > deadline) {
            int expected = Asked;
            if (g_state.compare_exchange_strong(expected, Idle)) {
                return {};
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::vector<void*> frames(g_frames + std::min(HandlerFrames, g_frameCount), g_frames + g_frameCount);
    g_state.store(Idle);
    m_samplesTaken.fetch_add(1);
    std::vector<std::string> names;
    names.reserve(frames.size());
    for (void* frame : frames) {
        names.push_back(m_symbols->Name(frame));
    }
    return names;
}

UiWatchdog::Stall UiWatchdog::Finish(double startMs, double durationMs,
                                     const std::vector<std::vector<std::string>>& samples) const {
    if (samples.empty()) {
        return Stall{.AtMs = startMs, .DurationMs = durationMs, .Samples = 0, .Code = {}, .Top = {}, .Stack = {}};
    }
    // The code most samples were in; the first sample in it stands for the stall.
    std::map<std::string, int> counts;
    for (const auto& sample : samples) {
        ++counts[OwnCode(sample)];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto& chosen = *std::find_if(samples.begin(), samples.end(),
                                       [&](const auto& sample) { return OwnCode(sample) == most->first; });
    const auto depth = static_cast<std::ptrdiff_t>(std::min(StackDepth, chosen.size()));
    return Stall{.AtMs = startMs,
                 .DurationMs = durationMs,
                 .Samples = static_cast<int>(samples.size()),
                 .Code = most->first,
                 .Top = chosen.front(),
                 .Stack = std::vector<std::string>(chosen.begin(), chosen.begin() + depth)};
}

} // namespace halvorn::app
