/*
 * Lists the installed scoring models, works out which one is in use, and scores a single frame
 * with it on request. RefreshModels fills m_models; the selection, the path and the answer given
 * to scans are worked out from that list and the settings on each call, so nothing else has to be
 * kept in step. On-demand scoring sends a copy of the frame to the pool, where the kept scorer
 * works under its lock, and the continuation writes the score into the row's shared record and
 * reports it.
 */
#include "viewmodels/scoring/AiScoringPanel.h"

#include "measure/FrameResult.h"
#include "pictures/FitsReader.h"
#include "scoring/CnnScorer.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"

#include <QCollator>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace halvorn::app {

namespace {

constexpr const char* ModelFile = "model.onnx";

// The network fields the scorer fills, taken from a scored copy.
void TakeScore(FrameResult& into, const FrameResult& scored) {
    // Just the network fields are copied back, so what changed in the record's other fields while
    // the copy was on the pool is not overwritten.
    into.CnnBadFraction = scored.CnnBadFraction;
    into.CnnMeanBadProb = scored.CnnMeanBadProb;
    into.CnnPatches = scored.CnnPatches;
    into.CnnVerdict = scored.CnnVerdict;
    into.CnnModel = scored.CnnModel;
    into.CnnStretch = scored.CnnStretch;
}

} // namespace

// Held through a shared_ptr that the pool job copies, so lock and scorer outlive the panel if a
// job is still running when it goes.
struct AiScoringPanel::Kept {
    std::mutex Lock;
    std::unique_ptr<CnnScorer> Scorer;
};

AiScoringPanel::AiScoringPanel(Needs needs, QObject* parent)
    : QObject(parent), m_needs(std::move(needs)), m_kept(std::make_shared<Kept>()) {
    RefreshModels();
}

AiScoringPanel::~AiScoringPanel() = default;

void AiScoringPanel::RefreshModels() {
    QStringList models;
    std::error_code error;
    // The error_code overloads do not throw: a missing models folder gives an empty list, and an
    // error midway ends the loop with the names found so far.
    for (std::filesystem::directory_iterator entry(m_needs.ModelsFolder, error), end; !error && entry != end;
         entry.increment(error)) {
        // A separate error code, because one unreadable entry must not end the loop through its
        // `!error` condition.
        std::error_code ignored;
        if (std::filesystem::is_regular_file(entry->path() / ModelFile, ignored)) {
            models.append(QString::fromStdString(entry->path().filename().string()));
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true); // "v2" before "v10" where the platform's collation offers it
    std::sort(models.begin(), models.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    // Directory order is unspecified, so the comparison is made after sorting; otherwise the same
    // models found in another order would count as a change.
    if (models != m_models) {
        m_models = std::move(models);
        emit ModelsChanged();
        // CanScoreSelectedWithAi depends on the models too but notifies through this signal.
        emit ScoringChanged();
    }
}

// The fallback is not written to the settings: with "b" stored and "a" and "c" installed this
// gives "a", and "b" is chosen again once a refresh finds it.
QString AiScoringPanel::SelectedCnnModel() const {
    const QString stored = QString::fromStdString(m_needs.Settings.Settings().CnnModel);
    if (m_models.contains(stored)) {
        return stored;
    }
    return m_models.isEmpty() ? QString() : m_models.front();
}

void AiScoringPanel::SetSelectedCnnModel(const QString& name) {
    if (!m_models.contains(name) || name == SelectedCnnModel()) {
        return;
    }
    m_needs.Settings.Settings().CnnModel = name.toStdString();
    m_needs.Settings.Request();
    emit ModelsChanged();
    emit ScoringChanged();
}

QString AiScoringPanel::CnnModelPath() const {
    const QString selected = SelectedCnnModel();
    if (selected.isEmpty()) {
        return {};
    }
    return QString::fromStdString((m_needs.ModelsFolder / selected.toStdString() / ModelFile).string());
}

// Asks the disk on each call, since the model file may have gone after m_models was filled.
bool AiScoringPanel::IsCnnAvailable() const {
    const QString path = CnnModelPath();
    std::error_code ignored;
    return !path.isEmpty() && std::filesystem::is_regular_file(path.toStdString(), ignored);
}

bool AiScoringPanel::UseCnn() const {
    return m_needs.Settings.Settings().UseCnn;
}

void AiScoringPanel::SetUseCnn(bool on) {
    if (on == UseCnn()) {
        return;
    }
    m_needs.Settings.Settings().UseCnn = on;
    m_needs.Settings.Request();
    emit UseCnnChanged();
}

bool AiScoringPanel::CanScoreSelectedWithAi() const {
    const FrameRow* row = m_needs.State.SelectedRow();
    return !m_scoring && IsCnnAvailable() && row != nullptr && row->IsJudgeable();
}

std::optional<std::filesystem::path> AiScoringPanel::ScanModel() const {
    if (!UseCnn() || !IsCnnAvailable()) {
        return std::nullopt;
    }
    return std::filesystem::path(CnnModelPath().toStdString());
}

void AiScoringPanel::ScoreSelectedWithAiAsync() {
    FrameRow* row = m_needs.State.SelectedRow();
    if (row == nullptr) {
        return;
    }
    const QString name = row->ShortName();
    if (row->Result().Stars.empty()) {
        // Nothing is read: without the scan's stars there is nothing to cut patches around.
        m_needs.Status(name + ": the AI scores the stars the scan found - scan it with Metrics on first.", true);
        return;
    }
    m_scoring = true;
    emit ScoringChanged();
    m_needs.Status(name + ": scoring with the AI model…", false);
    const std::filesystem::path model = CnnModelPath().toStdString();
    // The job captures copies and the shared scorer but not the panel, so the pool touches no UI
    // state.
    m_needs.Runner.Start<FrameResult>(
        [kept = m_kept, model, frame = row->Result()](std::stop_token) {
            FrameResult scored = frame;
            const std::lock_guard lock(kept->Lock);
            // A model in another folder is another network; another file in the same folder keeps the scorer.
            if (kept->Scorer && kept->Scorer->ModelName() != model.parent_path().filename().string()) {
                kept->Scorer.reset();
            }
            if (!kept->Scorer) {
                // If the constructor throws, the scorer stays empty and the next call tries to
                // make it again.
                kept->Scorer = std::make_unique<CnnScorer>(model);
            }
            kept->Scorer->ScoreFrame(FitsReader::Read(frame.Path), scored);
            return scored;
        },
        [this, name, record = row->SharedResult(), shown = QPointer<FrameRow>(row)](Outcome<FrameResult> outcome) {
            // Cleared before the outcome is looked at, so that each return below leaves the panel
            // ready for another frame.
            m_scoring = false;
            emit ScoringChanged();
            if (outcome.IsFailed()) {
                m_needs.Status(name + ": the AI could not score it - " + QString::fromStdString(outcome.Error()), true);
                return;
            }
            // Neither failed nor with a value: the run ends without a message and the record stays
            // as it was.
            if (!outcome.HasValue()) {
                return;
            }
            TakeScore(*record, outcome.Value());
            // Comes before the check for patches, so a frame in which the network found nothing to
            // look at is stored as well.
            if (m_needs.StoreScored) {
                m_needs.StoreScored(*record);
            }
            if (shown) {
                shown->Refresh();
            }
            if (!record->CnnMeanBadProb || record->CnnPatches <= 0) {
                m_needs.Status(name + ": no stars clear of the edges for the AI to look at.", false);
                return;
            }
            if (!shown) {
                return; // the row left the list meanwhile: its record holds the score, nothing shows it
            }
            const FrameRow& scoredRow = *shown;
            // Turns the fraction back into a count. Rounding is needed before the cast: 0.29 * 100
            // is 28.999999999999996 in doubles, which the cast alone would cut to 28 instead of
            // 29.
            const double bad = std::nearbyint(record->CnnBadFraction.value_or(0) * record->CnnPatches);
            m_needs.Status(name + ": AI score " + scoredRow.Cnn() + " (" + scoredRow.AiModel() + ") - " +
                               QString::number(static_cast<int>(bad)) + " of " + QString::number(record->CnnPatches) +
                               " patches judged bad.",
                           false);
        });
}

} // namespace halvorn::app
