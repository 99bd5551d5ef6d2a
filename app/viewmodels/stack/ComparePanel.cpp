/*
 * Runs three ways of comparing two stored stacks. Each toggle turns its own mode off if it is on;
 * otherwise it ends the other two and gets the pair from PreparePair. Blinking is driven by a
 * timer that swaps the stack on screen, while the split and the difference read files through the
 * runner and publish in a callback. m_generation ties a callback to its request: ClearSplit and a
 * new split raise it, so a late result is dropped. m_busy counts the reads under way, and m_alive
 * tells a callback whether the panel still exists.
 */
#include "viewmodels/stack/ComparePanel.h"

#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "stacking/StackAlign.h"
#include "stacking/StackDiff.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/ScreenPictures.h"
#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStackPreview.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QLocale>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <new>
#include <span>
#include <vector>

namespace halvorn::app {
namespace {

// A stack's planes in its anchor's grid: drawn through the alignment into `held` when it asks for it.
std::vector<std::span<const float>> PlanesOf(const FitsImage& stack, const StackAlignment& alignment,
                                             std::vector<FloatBuffer>& held) {
    // The returned spans own no pixels: after a resample they point into `held`, otherwise at the
    // planes of the stack as read, so the caller must keep both alive as long as it uses them.
    std::span<const FloatBuffer> source = StoredStackPreview::PlanesOf(stack);
    if (alignment.Aligned) {
        held = StackAlign::Resample(source, stack.Width, stack.Height, alignment.Transform);
        source = held;
    }
    std::vector<std::span<const float>> planes;
    for (const FloatBuffer& plane : source) {
        planes.emplace_back(plane.data(), plane.size());
    }
    return planes;
}

// What a background read hands to the UI thread. The split fills only Picture, the difference
// fills Difference and, if there is a preview, Picture; a failure fills only Error.
struct Read {
    std::optional<StackDiffResult> Difference{};
    QImage Picture{};
    std::string Error{};
};

// Turns the expected failures of reading and computing into a Read with its Error set, so the
// callback can show the text. Other exceptions leave this function uncaught.
template <typename Work> Read Guarded(Work work) {
    try {
        return work();
    } catch (const InvalidDataException& error) {
        return Read{.Error = error.what()};
    } catch (const NotSupportedException& error) {
        return Read{.Error = error.what()};
    } catch (const std::filesystem::filesystem_error& error) {
        return Read{.Error = error.what()};
    } catch (const std::bad_alloc&) {
        return Read{.Error = "not enough memory"};
    }
}

} // namespace

ComparePanel::ComparePanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_alive(std::make_shared<bool>(true)) {
    // Picking a frame set by hand ends the blink, or the next tick would swap the picked stack
    // away.
    connect(&m_needs.Stored, &StoredStacks::StackSetChosen, this, &ComparePanel::StopStackBlink);
    connect(&m_needs.Shown, &ShownStackPanel::ShownChanged, this, [this] {
        // Leaving the stack, or another stack on screen, ends the split and the difference made for it.
        if (!m_needs.Shown.StackShown()) {
            StopStackBlink();
            ClearSplit();
        }
        // Compared by key, so a ShownChanged for the stack the difference was made on leaves it in
        // place.
        if (m_diffShown && m_needs.Shown.ShownStackKey() != m_diffKey) {
            m_diffShown = false;
            emit DifferenceChanged();
        }
    });
}

// Defined here because the header only declares UiTimer, and a unique_ptr cannot destroy an
// incomplete type. Destroying m_alive expires the weak copies that pending callbacks hold.
ComparePanel::~ComparePanel() = default;

// Turns the gain into a percentage with one decimal: 1.234 gives "23.4% brighter" and 0.9 gives
// "10.0% dimmer". Below 0.05 the number would print as 0.0, so 1.0004 (0.04%) reads as "the same
// brightness".
QString ComparePanel::NoteOf(int a, int b, double gain, double sigma) {
    const QLocale locale;
    const double x = (gain - 1) * 100;
    const QString shortB = StackFrameSets::ShortName(b);
    QString flux;
    if (std::abs(x) < 0.05) {
        flux = QStringLiteral("the same brightness");
    } else if (x > 0) {
        flux = locale.toString(x, 'f', 1) + QStringLiteral("% brighter");
    } else {
        flux = locale.toString(-x, 'f', 1) + QStringLiteral("% dimmer");
    }
    return StackFrameSets::Noun(b) + " minus " + StackFrameSets::Noun(a) + ", on the same pixels.\n" + "Amber: " +
           shortB + " is brighter. Blue: " + shortB + " is dimmer. Full color at ±4σ (σ = " +
           locale.toString(sigma, 'f', 1) + " ADU).\n" + shortB + " was " + flux +
           " in flux; that is removed.\n" +
           "Even speckle is noise the stacks do not share; ring-shaped residues at stars mean one is sharper; a "
           "smooth patch of one color is signal only one of them has.";
}

// Passes on only a session whose key starts with "all" and the \x1f separator; any other session,
// or null, gives null.
SessionGroup* ComparePanel::NightsOf(SessionGroup* session) const {
    return session != nullptr && session->Key().startsWith(QStringLiteral("all\x1f")) ? session : nullptr;
}

std::optional<ComparePanel::Pair> ComparePanel::PreparePair() {
    SessionGroup* session = m_needs.Shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    if (!m_needs.Shown.StackShown() || session == nullptr || store == nullptr) {
        return std::nullopt;
    }
    const int a = m_needs.Stored.StackBlinkA();
    const int b = m_needs.Stored.StackBlinkB();
    if (a == b) {
        m_needs.Status(QStringLiteral("Pick two different stacks to compare."), true);
        return std::nullopt;
    }
    auto first = store->Find(StackEntries::StackKey(*session, a));
    auto second = store->Find(StackEntries::StackKey(*session, b));
    if (!first || !second) {
        // Names the stack that is missing; when both are, it names the first.
        m_needs.Status(QStringLiteral("No ") + StackFrameSets::Noun(first ? b : a) +
                           " stack yet. Right-click the session to make one.",
                       true);
        return std::nullopt;
    }
    return Pair{.Session = session, .First = std::move(*first), .Second = std::move(*second)};
}

void ComparePanel::ToggleStackBlink() {
    if (StackBlinking()) {
        StopStackBlink();
        return;
    }
    // The pair is checked before anything is turned off, so a refused blink leaves a split or
    // difference on screen.
    const auto pair = PreparePair();
    if (!pair) {
        return;
    }
    ClearSplit();
    HideDifference();
    // The key without a frame set stands for the whole session. Each tick compares it with the
    // session on screen, so moving to another session ends the blink.
    m_blinkSessionKey = StackEntries::StackKey(*pair->Session);
    m_blinkNights = NightsOf(pair->Session);
    // The first stack goes up at once, so the first tick, 700 ms later, brings the second.
    m_needs.Stored.ShowEntry(pair->First, m_blinkNights);
    m_stoppedTimer.reset();
    m_timer = m_needs.Timers.Make();
    m_timer->Start(std::chrono::milliseconds(BlinkMilliseconds), true, [this] { BlinkTick(); });
    emit BlinkingChanged();
}

// Looks everything up afresh on each tick, because the session, the store or the stacks may have
// changed since the last one. Blinking ends when no stack is shown, a stacking run has begun, or
// the next stack is no longer stored.
void ComparePanel::BlinkTick() {
    SessionGroup* session = m_needs.Shown.ShownStackSession();
    StackStore* store = m_needs.Entries.Stacks();
    const bool stacking = m_needs.State.StackCardRunning();
    if (!m_needs.Shown.StackShown() || stacking || session == nullptr || store == nullptr ||
        StackEntries::StackKey(*session) != m_blinkSessionKey) {
        StopStackBlink();
        return;
    }
    const int a = m_needs.Stored.StackBlinkA();
    // The set on screen decides, not a counter: with the pair 0 and 2, set 0 leads to 2, and 2 or
    // any other set leads to 0. A pair changed while blinking is followed from the next tick.
    const int next = m_needs.Shown.ShownStackSet() == a ? m_needs.Stored.StackBlinkB() : a;
    const auto entry = store->Find(StackEntries::StackKey(*session, next));
    if (!entry) {
        StopStackBlink();
        return;
    }
    m_needs.Stored.ShowEntry(*entry, m_blinkNights);
}

void ComparePanel::StopStackBlink() {
    if (!m_timer) {
        return;
    }
    m_timer->Stop();
    // Kept until the next start: the stop may come from the timer's own tick, which must not delete it.
    m_stoppedTimer = std::move(m_timer);
    emit BlinkingChanged();
}

void ComparePanel::ClearSplit() {
    ++m_generation; // a split still being read stays away
    if (m_splitPicture.isNull()) {
        return;
    }
    m_splitPicture = QImage();
    emit SplitChanged();
}

void ComparePanel::SetStackSplitPosition(double position) {
    // Keeps the divider within the picture: 1.7 becomes 1 and -0.2 becomes 0. NaN and infinity go
    // to the middle, since clamp would let NaN through and NaN, never equal to itself, would
    // signal a change on every call.
    position = std::isfinite(position) ? std::clamp(position, 0.0, 1.0) : 0.5;
    if (position != m_splitPosition) {
        m_splitPosition = position;
        emit SplitChanged();
    }
}

void ComparePanel::ToggleStackSplit() {
    if (StackSplitVisible()) {
        ClearSplit();
        return;
    }
    StopStackBlink();
    HideDifference();
    const auto pair = PreparePair();
    if (!pair) {
        return;
    }
    // A second press while the first read is still going finds no picture yet and so starts
    // another read; the new number makes the older result stale.
    const int generation = ++m_generation;
    const int a = m_needs.Stored.StackBlinkA();
    const int b = m_needs.Stored.StackBlinkB();
    // A count and not a flag, because reads can overlap: with two going, IsComparing stays true
    // until both have ended.
    ++m_busy;
    emit BusyChanged();
    // The work captures no `this`, as the panel may be gone before it ends. The path is copied,
    // but the night setting is held by pointer and must outlive the read.
    m_needs.Runner.Start<Read>(
        [path = pair->Second.Path, night = &m_needs.Night](std::stop_token) {
            return Guarded([&] {
                const FitsImage stack = FitsReader::Read(path);
                return Read{.Picture = ScreenBitmap(StoredStackPreview::Render(stack, StoredStacks::ShownSide), *night)};
            });
        },
        [this, pair = *pair, a, b, generation, alive = std::weak_ptr<bool>(m_alive)](Outcome<Read> outcome) {
            if (alive.expired()) {
                return;
            }
            // Counted down before the stale and cancelled checks, since every started read raised
            // the count; returning first would leave the panel busy for good.
            --m_busy;
            emit BusyChanged();
            if (generation != m_generation || outcome.IsCancelled()) {
                return;
            }
            // A null picture is the sign of failure here, as Guarded fills only Error when it
            // catches something.
            if (!outcome.HasValue() || outcome.Value().Picture.isNull()) {
                const std::string error = outcome.HasValue() ? outcome.Value().Error : outcome.Error();
                m_needs.Status(QStringLiteral("Could not read the stacks: ") + QString::fromStdString(error), true);
                return;
            }
            // Only the second stack was read for the split. The first goes on screen as the
            // ordinary shown stack, under the left title, and the second's picture is the right
            // side.
            m_needs.Stored.ShowEntry(pair.First, NightsOf(pair.Session));
            m_splitLeft = StackFrameSets::Title(a);
            m_splitRight = StackFrameSets::Title(b);
            m_splitPosition = 0.5;
            m_splitPicture = outcome.Value().Picture;
            emit SplitChanged();
        });
}

void ComparePanel::HideDifference() {
    if (!m_diffShown) {
        return;
    }
    m_diffShown = false;
    emit DifferenceChanged();
}

void ComparePanel::ToggleStackDiff() {
    if (m_diffShown) {
        HideDifference();
        return;
    }
    StopStackBlink();
    ClearSplit();
    // An old refusal is cleared before the pair is checked, so it does not stay beside the button
    // for a new request.
    if (!m_diffProblem.isEmpty()) {
        m_diffProblem.clear();
        emit DifferenceChanged();
    }
    const auto pair = PreparePair();
    if (!pair) {
        return;
    }
    // Taken without raising it, because ClearSplit above has just done so. Pressing again,
    // starting a split or blink, or leaving the stack raises it once more, and this result is then
    // dropped.
    const int generation = m_generation;
    const int a = m_needs.Stored.StackBlinkA();
    const int b = m_needs.Stored.StackBlinkB();
    // Both in the grid of the session's first stack, so a shift between them is not taken for signal.
    const auto anchor = m_needs.Entries.AnchorOf(*pair->Session, StackFrameSets::Count);
    m_needs.Status(QStringLiteral("Comparing the stacks…"), false);
    ++m_busy;
    emit BusyChanged();
    m_needs.Runner.Start<Read>(
        [first = pair->First, second = pair->Second, anchor, aligner = m_needs.Stored.Aligner(),
         night = &m_needs.Night](std::stop_token) {
            return Guarded([&] {
                const FitsImage one = FitsReader::Read(first.Path);
                const FitsImage two = FitsReader::Read(second.Path);
                // The difference is taken pixel by pixel with one width and height for both, so
                // unequal sizes are refused before any alignment work.
                if (one.Width != two.Width || one.Height != two.Height) {
                    return Read{.Error = fmt::format(
                                    "the stacks differ in size ({} x {} and {} x {} pixels: one was made at full "
                                    "resolution). Stack both at the same resolution to see their difference.",
                                    one.Width, one.Height, two.Width, two.Height)};
                }
                // Declared outside PlanesOf because the spans it returns may point into these
                // buffers, which have to last until Difference has run.
                std::vector<FloatBuffer> heldOne;
                std::vector<FloatBuffer> heldTwo;
                const auto planesOne = PlanesOf(one, aligner->AlignOf(first, anchor, &one), heldOne);
                const auto planesTwo = PlanesOf(two, aligner->AlignOf(second, anchor, &two), heldTwo);
                Read read{.Difference = StackDiff::Difference(planesOne, planesTwo, one.Width, one.Height,
                                                              DifferenceSide)};
                if (read.Difference && read.Difference->Preview) {
                    read.Picture = ScreenBitmap(*read.Difference->Preview, *night);
                }
                return read;
            });
        },
        [this, a, b, generation, alive = std::weak_ptr<bool>(m_alive)](Outcome<Read> outcome) {
            if (alive.expired()) {
                return;
            }
            --m_busy;
            emit BusyChanged();
            if (generation != m_generation || outcome.IsCancelled()) {
                return;
            }
            // A difference that cannot be shown says why beside its button, not only in the status line.
            const auto refuse = [this](const QString& problem) {
                m_diffProblem = problem;
                emit DifferenceChanged();
                m_needs.Status(problem, true);
            };
            if (!outcome.HasValue() || !outcome.Value().Error.empty()) {
                const std::string error = outcome.HasValue() ? outcome.Value().Error : outcome.Error();
                refuse(QStringLiteral("Could not compare the stacks: ") + QString::fromStdString(error));
                return;
            }
            const Read& read = outcome.Value();
            // No difference, or one without a preview, leaves nothing to draw, though reading
            // itself succeeded.
            if (!read.Difference || read.Picture.isNull()) {
                refuse(QStringLiteral("The stacks are too alike for a difference picture."));
                return;
            }
            m_diffProblem.clear();
            m_diffPicture = read.Picture;
            m_diffGain = read.Difference->Gain;
            m_diffSigma = read.Difference->Sigma;
            m_diffNote = NoteOf(a, b, m_diffGain, m_diffSigma);
            // Taken now and not at the press, so the difference belongs to the stack on screen as
            // it appears; ShownChanged hides it once that key differs.
            m_diffKey = m_needs.Shown.ShownStackKey();
            m_diffSets = {a, b};
            m_diffShown = true;
            emit DifferenceChanged();
            m_needs.Status(QStringLiteral("Difference shown."), false);
        });
}

} // namespace halvorn::app
