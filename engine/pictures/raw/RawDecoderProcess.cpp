#include "pictures/raw/RawDecoderProcess.h"

#include "common/ProgramSpawn.h"
#include "common/ReaderErrors.h"
#include "pictures/raw/RawDecoderAnswer.h"
#include "pictures/raw/RawDecoderProgram.h"
#include "pictures/raw/RawDecodeStopped.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sanitizer/asan_interface.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvorn {

namespace {

using Clock = std::chrono::steady_clock;

// The decoder usually ends within microseconds of closing its output; waiting for it starts with short naps.
constexpr std::chrono::microseconds FirstNap{20};
constexpr std::chrono::microseconds LongestNap{2000};

// The answer ended before it was whole, or the time ran out: both are settled by the caller, which alone knows
// what they mean at that point.
struct AnswerEnded {};
struct OutOfTime {};

class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor() { Close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_descriptor; }
    void Close() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }

private:
    int m_descriptor;
};

// The decoder's process, leading a process group of its own, from its start until it has been waited for; one
// that is still running when its owner gives up on it is killed with its group and waited for, so it leaves no
// zombie. Kill may come from another thread (a stop request) at any time: it never signals an id that has been
// waited for, which may already name another process.
class Child {
public:
    explicit Child(pid_t pid) : m_pid(pid) {}
    ~Child() {
        Kill();
        if (!m_waited) {
            while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill() {
        const std::lock_guard lock(m_mutex);
        if (!m_waited) {
            ::kill(-m_pid, SIGKILL);
        }
    }

    // The process's wait status once it has ended; OutOfTime when it is still running at `deadline`.
    int WaitUntil(Clock::time_point deadline) {
        auto nap = FirstNap;
        while (true) {
            int status = 0;
            pid_t ended = 0;
            {
                const std::lock_guard lock(m_mutex);
                ended = ::waitpid(m_pid, &status, WNOHANG);
                if (ended == m_pid || (ended < 0 && errno != EINTR)) {
                    // Ended, or no longer ours to wait for (or kill).
                    m_waited = true;
                }
            }
            if (ended == m_pid) {
                return status;
            }
            if (ended < 0 && errno != EINTR) {
                throw std::system_error(errno, std::generic_category(), "waiting for the RAW decoder");
            }
            if (Clock::now() >= deadline) {
                throw OutOfTime();
            }
            std::this_thread::sleep_for(nap);
            nap = std::min(nap * 2, LongestNap);
        }
    }

private:
    pid_t m_pid;
    std::mutex m_mutex;
    bool m_waited = false; // guarded by m_mutex
};

// Starts `program mode file reader` the engine's one way (its own process group, so that a stop kills whatever it
// started too; signals at their defaults), with its output on `output`, the mosaic file (when there is one) on its
// descriptor and no other descriptor of ours. `reader` is this process's id: the decoder asks to die with it and
// checks that it was still there.
static_assert(RawDecoderProgram::MosaicDescriptor == SpawnDescriptors::ExtraNumber);

pid_t Start(const std::filesystem::path& program, const std::filesystem::path& file, int output,
            const Descriptor* mosaic) {
    std::vector<std::string> arguments{
        std::string(mosaic != nullptr ? RawDecoderProgram::PixelsMode : RawDecoderProgram::HeaderMode), file.string(),
        std::to_string(::getpid())};
    try {
        return SpawnProgram(program, arguments,
                            {.Output = output, .Errors = -1, .Extra = mosaic != nullptr ? mosaic->Get() : -1});
    } catch (const std::system_error& error) {
        throw NotSupportedException(fmt::format("RAW files cannot be read: the RAW decoder {} could not be started "
                                                "({}).",
                                                program.string(), error.code().message()));
    }
}

void WaitReadable(int descriptor, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            throw OutOfTime();
        }
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
        if (ready > 0) {
            return; // data, the end of the answer or an error: the read says which
        }
        if (ready < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waiting for the RAW decoder's answer");
        }
    }
}

void ReadExactly(int descriptor, std::span<std::byte> bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        WaitReadable(descriptor, deadline);
        const ssize_t got = ::read(descriptor, bytes.data(), bytes.size());
        if (got > 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(got));
        } else if (got == 0) {
            throw AnswerEnded();
        } else if (errno != EINTR && errno != EAGAIN) {
            throw std::system_error(errno, std::generic_category(), "reading the RAW decoder's answer");
        }
    }
}

// A decoder that ended other than by returning 0 from its main has failed, whatever it wrote before.
void RequireCleanExit(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char* description = sigdescr_np(signal);
        throw RawDecoderAnswer::NotDecoded(fmt::format(
            "the decoder crashed ({}, signal {})", description != nullptr ? description : "unknown signal", signal));
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw RawDecoderAnswer::NotDecoded(fmt::format("the decoder stopped with exit code {}", WEXITSTATUS(status)));
    }
}

RawFrameInfo Converse(Child& child, int answer, bool pixels, Clock::time_point deadline) {
    const auto read = [&](std::span<std::byte> bytes) { ReadExactly(answer, bytes, deadline); };
    std::optional<RawFrameInfo> info;
    try {
        info = RawDecoderAnswer::Read(read, pixels);
        std::byte after{};
        read(std::span(&after, 1));
    } catch (const AnswerEnded&) {
        // The decoder closed its output, after its whole answer or midway: how it ended is told first.
        RequireCleanExit(child.WaitUntil(deadline));
        if (info) {
            return std::move(*info);
        }
        throw RawDecoderAnswer::NotDecoded("the decoder's answer is cut short");
    }
    // Something followed the answer: whatever wrote it is not the decoder.
    throw RawDecoderAnswer::NotDecoded("the decoder's answer is malformed");
}

// The mosaic file, once the decoder has ended: exactly the frame's samples, sealed against shrinking (so that
// nothing still holding it can pull pages from under the mapping), mapped read-only.
const std::uint16_t* MapMosaic(const Descriptor& mosaic, std::size_t samples) {
    struct stat status {};
    // The sizes were checked to give at most 2^31 - 1 samples, so the byte count fits in 64 bits.
    const auto bytes = static_cast<std::uint64_t>(samples) * sizeof(std::uint16_t);
    if (::fstat(mosaic.Get(), &status) != 0 || static_cast<std::uint64_t>(status.st_size) != bytes ||
        ::fcntl(mosaic.Get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) {
        throw RawDecoderAnswer::NotDecoded("the decoder's answer is malformed");
    }
    void* mapped = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED | MAP_POPULATE, mosaic.Get(), 0);
    if (mapped == MAP_FAILED) {
        throw std::system_error(errno, std::generic_category(), "mapping the RAW decoder's mosaic");
    }
    // The address sanitizer may still mark these addresses as a thread stack that was mapped there before and has
    // gone: the mapping is ours now (elsewhere this does nothing).
    ASAN_UNPOISON_MEMORY_REGION(mapped, bytes);
    return static_cast<const std::uint16_t*>(mapped);
}

} // namespace

RawDecoderProcess::RawDecoderProcess(const std::filesystem::path& program, const std::filesystem::path& file,
                                     bool pixels, std::chrono::milliseconds timeLimit, std::stop_token stop) {
    if (stop.stop_requested()) {
        throw RawDecodeStopped();
    }
    const auto deadline = Clock::now() + timeLimit;
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "opening a pipe to the RAW decoder");
    }
    const Descriptor answer(ends[0]);
    Descriptor output(ends[1]);
    std::optional<Descriptor> mosaic;
    if (pixels) {
        mosaic.emplace(::memfd_create("halvorn-raw-mosaic", MFD_CLOEXEC | MFD_ALLOW_SEALING));
        if (mosaic->Get() < 0) {
            throw std::system_error(errno, std::generic_category(), "making the RAW decoder's mosaic file");
        }
    }
    Child child(Start(program, file, output.Get(), mosaic ? &*mosaic : nullptr));
    // Only the decoder may hold the writing end, so that its end is the end of the answer.
    output.Close();
    {
        // A stop kills the decoder at once; the answer then ends, and whatever that looks like, it was a stop.
        const std::stop_callback killOnStop(stop, [&child] { child.Kill(); });
        try {
            m_info = Converse(child, answer.Get(), pixels, deadline);
        } catch (const OutOfTime&) {
            if (stop.stop_requested()) {
                throw RawDecodeStopped();
            }
            throw InvalidDataException("The RAW file could not be decoded in time.");
        } catch (...) {
            if (stop.stop_requested()) {
                throw RawDecodeStopped();
            }
            throw;
        }
    }
    if (stop.stop_requested()) {
        throw RawDecodeStopped();
    }
    if (mosaic) {
        const auto samples = static_cast<std::size_t>(m_info.Width) * static_cast<std::size_t>(m_info.Height);
        m_mosaic = MapMosaic(*mosaic, samples);
        m_mosaicSamples = samples;
    }
}

RawDecoderProcess::~RawDecoderProcess() {
    if (m_mosaic != nullptr) {
        ::munmap(const_cast<std::uint16_t*>(m_mosaic), m_mosaicSamples * sizeof(std::uint16_t));
    }
}

} // namespace halvorn
