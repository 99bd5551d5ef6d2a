#include "viewmodels/sky/SkyPanel.h"

#include "stores/ScanCache.h"
#include "stores/ScanLookup.h"
#include "workflow/PlateSolving.h"

#include <algorithm>
#include <cstddef>
#include <stop_token>

namespace halvorn::app {

namespace {

// The frames the open database has not tried yet; the others are left out of the copies and of the count the
// progress is taken from.
void KeepUntried(RecordCopies& frames, const std::optional<std::string>& stamp) {
    RecordCopies kept;
    for (std::size_t i = 0; i < frames.Copies.size(); ++i) {
        FrameResult& frame = frames.Copies[i];
        if (frame.PlateVersion != stamp || !frame.Plate || !frame.Plate->HasWcs()) {
            kept.Copies.push_back(std::move(frame));
            kept.Sources.push_back(frames.Sources[i]);
        }
    }
    frames = std::move(kept);
}

// Solves the copies and keeps only those that came out with a new plate, each stored from here so that the next
// scan finds it. A cancel ends the solving; what finished is kept.
RecordCopies SolveCopies(RecordCopies frames, const PlateSolving& solving, ScanCache* cache, std::stop_token stop,
                         const std::function<void(double)>& progress) {
    const double total = static_cast<double>(std::max<std::size_t>(1, frames.Copies.size()));
    const std::vector<char> changed = SolveAndStoreAgain(frames.Copies, solving, cache, std::move(stop),
                                                         [&](int done) { progress(std::min(1.0, done / total)); });
    RecordCopies solved;
    for (std::size_t i = 0; i < frames.Copies.size(); ++i) {
        if (changed[i] != 0) {
            solved.Copies.push_back(std::move(frames.Copies[i]));
            solved.Sources.push_back(frames.Sources[i]);
        }
    }
    return solved;
}

} // namespace

SkyPanel::~SkyPanel() {
    *m_alive = false;
}

void SkyPanel::SolveScannedFramesAsync(std::function<void(int solved, bool cancelled)> then) {
    if (m_stop || !m_needs.Solving || !m_needs.Solving->IsAvailable()) {
        return;
    }
    RecordCopies frames = m_needs.Frames();
    KeepUntried(frames, m_needs.Solving->Stamp());
    m_stop.emplace();
    SetProgress(0);
    emit SolvingChanged();
    const auto report = [this, alive = m_alive, runner = &m_needs.Runner](double value) {
        runner->Post([this, alive, value] {
            if (*alive) {
                SetProgress(value);
            }
        });
    };
    // The cancel reaches the solving through a token of the panel's own, so the runner still hands over the
    // frames that finished before it.
    m_needs.Runner.StartLong<RecordCopies>(
        [frames = std::move(frames), solving = m_needs.Solving, cache = m_needs.Cache, report,
         cancel = m_stop->get_token()](std::stop_token shutdown) mutable {
            std::stop_source either;
            const auto forward = [&either] { either.request_stop(); };
            const std::stop_callback onShutdown(shutdown, forward);
            const std::stop_callback onCancel(cancel, forward);
            return SolveCopies(std::move(frames), *solving, cache, either.get_token(), report);
        },
        [this, alive = m_alive, then = std::move(then)](Outcome<RecordCopies> outcome) {
            if (!*alive) {
                return;
            }
            const bool cancelled = m_stop->stop_requested();
            m_stop.reset();
            int solved = 0;
            if (outcome.HasValue()) {
                solved = m_needs.ApplyPlates(outcome.Value());
            } else if (outcome.IsFailed()) {
                m_needs.Status("Could not solve the frames: " + QString::fromStdString(outcome.Error()), true);
            }
            // Graded again even when nothing was solved: the checks follow the database now open.
            m_needs.RefreshVerdicts();
            emit SolvingChanged();
            emit PlatesChanged();
            if (then) {
                then(solved, cancelled);
            }
        });
}

void SkyPanel::SolveAfterInstall() {
    if (IsSolving()) {
        return;
    }
    if (m_needs.StackShown() && !HasSkyData() && m_needs.SolveStack) {
        m_needs.SolveStack();
    }
    if (m_needs.Frames().Copies.empty()) {
        m_needs.RefreshVerdicts();
        emit PlatesChanged();
        return;
    }
    m_needs.Status(QStringLiteral("Star database installed - solving the frames on screen."), false);
    SolveScannedFramesAsync([this](int solved, bool cancelled) {
        m_needs.Status(cancelled ? "Star database installed - solving stopped after " + QString::number(solved) +
                                       (solved == 1 ? " frame." : " frames.")
                                 : QStringLiteral("Star database installed."),
                       false);
    });
}

bool SkyPanel::CanSolve() const {
    if (HasSkyData() || IsSolving() || m_measuring || !m_needs.Solving || !m_needs.Solving->IsAvailable() ||
        m_needs.State.AnyStackRunning()) {
        return false;
    }
    if (m_needs.StackShown()) {
        return static_cast<bool>(m_needs.SolveStack);
    }
    const FrameResult* frame = SelectedFrame();
    return NeedsMeasuringForSky() && frame->PlateVersion != m_needs.Solving->Stamp();
}

void SkyPanel::Solve() {
    if (!CanSolve()) {
        return;
    }
    if (m_needs.StackShown()) {
        m_needs.SolveStack();
    } else {
        MeasureShownForSky();
    }
}

void SkyPanel::CancelSolving() {
    if (m_stop) {
        m_stop->request_stop();
    }
}

void SkyPanel::SetProgress(double value) {
    if (value == m_progress) {
        return;
    }
    m_progress = value;
    emit SolveProgressChanged();
}

} // namespace halvorn::app
