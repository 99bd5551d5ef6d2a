/*
 * Answers a request for one filter's stack with a stored file or a newly made one. Ensure looks in
 * the store first, which works even while the window is busy; failing that, it checks that nothing
 * else runs, plans the stack and hands the stacking to a worker thread. Progress and the result
 * come back to the UI thread, where the members change; the worker function itself does not touch
 * the object. m_making, m_progress and m_cancel describe the single run and are put back before
 * the caller's callback hears of the end.
 */
#include "viewmodels/handoffs/FilterStacks.h"

#include "common/OperationErrors.h"
#include "stores/ScanDatabaseError.h"
#include "viewmodels/common/OrderedReports.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourPictureBuild.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace halvorn::app {

FilterStacks::FilterStacks(Needs needs) : m_needs(std::move(needs)) {}

FilterStacks::~FilterStacks() {
    Shutdown();
}

// m_cancel exists only from the start to the end of a run, so with nothing running this does
// nothing. It asks for the stop and does not wait for it.
void FilterStacks::Shutdown() {
    if (m_cancel) {
        m_cancel->request_stop();
    }
}

QString FilterStacks::Caption(int frames, bool capped, int set, int nightCount) {
    QString caption = ColourRun::StackCaption(frames, capped, set, nightCount);
    // The text must match the ending of StackCaption letter for letter, middle dot included:
    // otherwise replace finds nothing and the caption keeps the colour picture's ending.
    caption.replace(QStringLiteral(" · for the color picture"), QStringLiteral(" · for a workflow"));
    return caption;
}

double FilterStacks::ProgressOf(int done, int total, bool rejectOutliers) {
    // A total of 0 counts as 1, which avoids a division by zero. 10 of 20 gives 0.5, or 0.25 when
    // outliers are rejected.
    const double fraction = static_cast<double>(done) / std::max(total, 1);
    return std::clamp(rejectOutliers ? fraction / 2 : fraction, 0.0, 1.0);
}

void FilterStacks::SetMaking(bool on) {
    // exchange stores the new value and returns the old one, so a repeated call publishes nothing.
    // The state is set before the listener is called, which then reads the new value.
    if (std::exchange(m_making, on) == on) {
        return;
    }
    m_needs.State.SetFilterStacksRunning(on);
    if (m_needs.MakingChanged) {
        m_needs.MakingChanged();
    }
}

void FilterStacks::Ensure(Ask ask, std::function<void(Outcome<Ensured>)> done) {
    StackStore* store = m_needs.Entries.Stacks();
    if (store == nullptr) {
        done(Outcome<Ensured>::Failed("The scan store is not available."));
        return;
    }
    const std::size_t count = StackFrameSets::FramesByVerdict(*ask.Session, ask.Set).Chosen.size();
    // A cap matters only below the number of chosen frames. With 50 chosen, a cap of 20 leads to
    // the key of the matched set, while a cap of 50 or 0 keeps the key of the set asked for.
    const bool capped = ask.Cap > 1 && static_cast<std::size_t>(ask.Cap) < count;
    const std::string key = StackEntries::StackKey(*ask.Session, capped ? StackFrameSets::Matched : ask.Set);
    if (!ask.StackAgain || !ask.StackAgain->contains(ask.Letter)) {
        std::error_code error;
        // The cap is not part of the key, so the stored frame count is compared too: a stack of 20
        // does not answer a cap of 30. With an error code, exists returns false instead of
        // throwing, and an unreadable path leads to a new stack.
        if (const auto entry = store->Find(key);
            entry && std::filesystem::exists(entry->Path, error) && (ask.Cap < 1 || ask.Cap == entry->Frames)) {
            done(Outcome<Ensured>::Of({.Entry = *entry}));
            return;
        }
    }
    if (m_making || m_needs.State.ScanRunning() || m_needs.State.AnyStackRunning()) {
        done(Outcome<Ensured>::Failed("The main window is busy: try again when it has finished."));
        return;
    }
    ColourStackPlan plan;
    // Planning comes before SetMaking(true), so a refusal here leaves no running state to undo.
    try {
        plan = ColourRun::PlanRoleStack({.Role = ask.Letter,
                                         .Session = ask.Session,
                                         .Name = ask.Name,
                                         .NightCount = ask.NightCount,
                                         .Set = ask.Set,
                                         .Cap = ask.Cap},
                                        m_needs.Entries, m_needs.Culture, m_needs.Switches.AvailableMemory());
        plan = WithMasters(std::move(plan), ask.Masters);
    } catch (const std::exception& error) {
        done(Outcome<Ensured>::Failed(error.what()));
        return;
    }
    SetMaking(true);
    m_progress = 0;
    const auto report = [ask](const QString& text) {
        if (ask.Report) {
            ask.Report(text);
        }
    };
    report(QStringLiteral("Stacking %1 (%2 frames)…").arg(QString::fromStdString(plan.Filter)).arg(plan.Frames.size()));
    m_cancel = std::make_unique<std::stop_source>();
    // A stop_callback can be neither copied nor moved, hence the shared pointer, which the end
    // callback holds so that forwarding lasts as long as the run. If the caller's token is already
    // stopped it fires right here, so m_cancel must exist first.
    auto forward = std::make_shared<std::stop_callback<std::function<void()>>>(
        ask.Token, std::function<void()>([cancel = m_cancel.get()] { cancel->request_stop(); }));
    const bool reject = m_needs.Switches.RejectOutliers();
    auto channel = std::make_shared<OrderedReports<StackProgress>>(
        m_needs.Runner, [this, report, reject, filter = QString::fromStdString(plan.Filter)](const StackProgress& p) {
            m_progress = ProgressOf(p.Done, p.Total, reject);
            report(QStringLiteral("Stacking ") + filter + QStringLiteral(": ") +
                   (p.Phase == StackProgress::Pass::Rejecting ? QStringLiteral("second pass") : QStringLiteral("aligning")) +
                   QStringLiteral(" %1 / %2").arg(p.Done).arg(p.Total));
        });
    ColourPictureBuild::Request build{.Plans = {plan},
                                      .RejectOutliers = reject,
                                      .UseGpu = m_needs.Switches.UseGpu(),
                                      .FullResolution = m_needs.Switches.FullResolution(),
                                      .Gpu = m_needs.Switches.Gpu};
    // The worker owns its request but holds Culture by address, so the culture must outlive the
    // run. One plan goes in, so front() is its result and the sink can ignore the plan's index.
    m_needs.Runner.StartLong<ColourPictureBuild::Made>(
        [build = std::move(build), channel, culture = &m_needs.Culture](std::stop_token stop) {
            const ColourPictureBuild::Sinks sinks{
                .Stack = [&](int, const StackProgress& progress) { channel->Push(progress); }};
            return ColourPictureBuild::StackPlans(build, *culture, sinks, stop).front();
        },
        [this, plan, ask, capped, channel, forward,
         done = std::move(done)](Outcome<ColourPictureBuild::Made> outcome) mutable {
            forward.reset(); // before the source it forwards to goes
            channel->Close();
            m_cancel.reset();
            m_progress = 0;
            // Cleared before each call of `done` below, so that the callback may ask for its next
            // stack at once instead of being told that the window is busy.
            SetMaking(false);
            if (!outcome.HasValue()) {
                done(outcome.IsCancelled() ? Outcome<Ensured>::Cancelled() : Outcome<Ensured>::Failed(outcome.Error()));
                return;
            }
            const StackEntry entry{
                .Key = plan.Key,
                .Path = plan.Destination,
                .Kept = false,
                .Frames = outcome.Value().UsedFrames,
                .Caption = Caption(outcome.Value().UsedFrames, capped, plan.FrameSet, plan.NightCount).toStdString(),
                .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())};
            try {
                m_needs.Entries.Stacks()->Put(entry);
            } catch (const ScanDatabaseError& error) {
                done(Outcome<Ensured>::Failed(std::string("The stack was made but could not be recorded: ") +
                                              error.what()));
                return;
            }
            // Reached only after the entry is recorded: a failed or cancelled run leaves the
            // letter in the shared set, and the next ask stacks it anew again.
            if (ask.StackAgain) {
                ask.StackAgain->erase(ask.Letter);
            }
            if (m_needs.Stored) {
                m_needs.Stored();
            }
            done(Outcome<Ensured>::Of({.Entry = entry, .Made = true, .Reference = plan.Reference}));
        },
        m_cancel->get_token());
}

} // namespace halvorn::app
