#include "viewmodels/editor/EditorViewModel.h"


#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace halvorn::app {

namespace {

// Besides the opening step and the step on screen, the newest distinct layer pairs whose pixels stay.
constexpr int NewestPairsKept = 2;

// A step's two layers by their identity numbers (0 for none).
using LayerPair = std::pair<std::uint64_t, std::uint64_t>;

LayerPair PairOf(const EditState& step) {
    return {step.Picture ? step.Picture->Id() : 0, step.Stars ? step.Stars->Id() : 0};
}

bool IsStamp(const EditState& step) {
    return step.Patch.has_value();
}

// The step's pixels are in its scratch files or its project's.
bool HasFiles(const EditState& step) {
    return step.Kept != nullptr || (step.Spilled && HistorySpill::Holds(*step.Spilled));
}

// The step's pixels are in memory or in files.
bool HasPixels(const EditState& step) {
    return step.Picture != nullptr || HasFiles(step);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void EditorViewModel::AppendOpeningStep() {
    const QString opened = m_source.Recovered  ? QStringLiteral("Restored unsaved work \u00b7 ")
                           : m_source.Project ? QStringLiteral("Opened the project \u00b7 ")
                                              : QStringLiteral("Opened \u00b7 ");
    m_steps.push_back(Capture(opened + Title(), std::nullopt));
    m_stepIndex = m_openingIndex = static_cast<int>(m_steps.size()) - 1;
    // Restored work was never saved: no step of it is the saved one.
    m_saving->SetSavedStep(m_source.Recovered ? 0 : m_steps.back().Serial);
    RefreshHistory();
}

EditState EditorViewModel::Capture(const QString& text, std::optional<std::string> key) const {
    return EditState{.Text = text.toStdString(),
                     .Key = std::move(key),
                     .Picture = m_pipeline->Layer(),
                     .Stars = m_pipeline->Stars(),
                     .StarsFrom = m_starsFrom.toStdString(),
                     .StarsFromThis = m_starsFromThis,
                     .Looks = m_looks,
                     .Time = QDateTime::currentDateTime(),
                     .Taken = m_services.Services.Clock.Now(),
                     .Serial = ++m_stepSerials};
}

void EditorViewModel::Record(const QString& text, std::optional<std::string> key) {
    // A new step on the picture shown: a step still being read back is not gone to.
    DropStepRead();
    if (m_stepIndex < static_cast<int>(m_steps.size()) - 1) {
        m_steps.erase(m_steps.begin() + m_stepIndex + 1, m_steps.end());
        // A reopened project's past steps lie before its opening step: a change made after undoing back to one of
        // them ends the opening step too, and the step it was made after stands for it.
        m_openingIndex = std::min(m_openingIndex, m_stepIndex);
    }
    EditState step = Capture(text, std::move(key));
    step.SameLayers = !m_steps.empty() && PairOf(m_steps.back()) == PairOf(step);
    m_steps.push_back(std::move(step));
    m_stepIndex = static_cast<int>(m_steps.size()) - 1;
    ReleaseOldPictures();
    RefreshHistory();
}

void EditorViewModel::RecordStamp(const QString& text, StampPatch patch, bool onStars) {
    Record(text, std::nullopt);
    EditState& step = m_steps[m_stepIndex];
    step.Patch = std::move(patch);
    step.StampedStars = onStars;
    step.SameLayers = false;
    RefreshHistory();
}

void EditorViewModel::LetGoOfPainted(const std::shared_ptr<EditLayer>& painted) {
    for (int i = 0; i < static_cast<int>(m_steps.size()); ++i) {
        EditState& step = m_steps[i];
        if (i != m_stepIndex && i != m_openingIndex && (step.Picture == painted || step.Stars == painted)) {
            step.Picture.reset();
            step.Stars.reset();
        }
    }
    RefreshHistory();
}

void EditorViewModel::ReleaseOldPictures(bool keepUnspilled) {
    std::set<LayerPair> keep{PairOf(m_steps[m_openingIndex]), PairOf(m_steps[m_stepIndex])};
    int added = 0;
    for (int i = static_cast<int>(m_steps.size()) - 1; i > m_openingIndex && added < NewestPairsKept; --i) {
        const EditState& step = m_steps[i];
        if (!step.Picture || IsStamp(step)) {
            continue;
        }
        if (keep.insert(PairOf(step)).second) {
            ++added;
        }
    }
    // A layer strokes paint in place may already hold a later stroke's pixels: it is let go, not spilled (the
    // stamp patches rebuild its steps). Stamp steps are rebuilt from their patches too.
    const auto painted = [&](const std::shared_ptr<EditLayer>& layer) {
        return layer && std::find(m_stampCopies.begin(), m_stampCopies.end(), layer) != m_stampCopies.end();
    };
    std::map<LayerPair, std::shared_ptr<HistorySpill::Spilled>> spilled;
    for (EditState& step : m_steps) {
        if (!step.Picture || keep.contains(PairOf(step))) {
            continue;
        }
        if (!HasFiles(step) && !IsStamp(step) && !painted(step.Picture) && !painted(step.Stars)) {
            std::shared_ptr<HistorySpill::Spilled>& pair = spilled[PairOf(step)];
            if (!pair) {
                pair = m_spill.Spill(step.Picture, step.Stars);
            }
            step.Spilled = pair;
        }
        if (keepUnspilled && !HasFiles(step)) {
            continue;
        }
        step.Picture.reset();
        step.Stars.reset();
    }
}

int EditorViewModel::KeptPixelPairs() const {
    std::set<LayerPair> held;
    for (const EditState& step : m_steps) {
        if (step.Picture) {
            held.insert(PairOf(step));
        }
    }
    return static_cast<int>(held.size());
}

void EditorViewModel::RefreshHistory() {
    std::vector<HistoryItem> rows;
    for (int i = static_cast<int>(m_steps.size()) - 1; i >= 0; --i) {
        rows.push_back(HistoryItem{.Index = i,
                                   .Text = Q(m_steps[i].Text),
                                   .Time = m_steps[i].Time.toString(QStringLiteral("HH:mm:ss")),
                                   .IsCurrent = i == m_stepIndex,
                                   .IsFuture = i > m_stepIndex,
                                   .Restorable = Available(i)});
    }
    m_historyColumn->Show(std::move(rows), m_stepIndex, AimedStep(), m_openingIndex);
    if (!m_steps.empty()) {
        m_saving->SetCurrentStep(m_steps[m_stepIndex].Serial);
    }
}

bool EditorViewModel::Available(int index) const {
    return HasPixels(m_steps[index]) || Chain(index).Found;
}

EditorViewModel::ChainStart EditorViewModel::Chain(int index) const {
    return ChainOf(m_steps, index);
}

EditorViewModel::ChainStart EditorViewModel::ChainOf(const std::vector<EditState>& steps, int index) {
    for (int i = index; i >= 0; --i) {
        const EditState& step = steps[i];
        if (HasPixels(step)) {
            return {true, i, true};
        }
        if (!IsStamp(step) && !step.SameLayers) {
            break;
        }
    }
    for (int a = index + 1; a < static_cast<int>(steps.size()); ++a) {
        const EditState& step = steps[a];
        if (!IsStamp(step) && !step.SameLayers) {
            return {};
        }
        if (HasPixels(step)) {
            return {true, a, false};
        }
    }
    return {};
}

EditorViewModel::Rebuilt EditorViewModel::Rebuild(int index) const {
    return RebuildOf(m_steps, index);
}

EditorViewModel::Rebuilt EditorViewModel::RebuildOf(const std::vector<EditState>& steps, int index) {
    const ChainStart chain = ChainOf(steps, index);
    if (!chain.Found) {
        return {};
    }
    EditState from = steps[chain.Start];
    if (!from.Picture) {
        const std::optional<HistorySpill::Layers> restored =
            from.Kept ? from.Kept->Restore(PreviewSize) : HistorySpill::Restore(*from.Spilled, PreviewSize);
        if (!restored) {
            return {};
        }
        std::tie(from.Picture, from.Stars) = *restored;
    }
    // Copies of the kept layers' planes, made when a patch first needs them; the kept layers stay as they are.
    std::optional<EditLayer::PlaneList> picture;
    std::optional<EditLayer::PlaneList> stars;
    const auto apply = [&](const EditState& step, bool forward) {
        if (!step.Patch) {
            return;
        }
        const std::shared_ptr<EditLayer>& layer = step.StampedStars ? from.Stars : from.Picture;
        if (!layer) {
            return;
        }
        std::optional<EditLayer::PlaneList>& planes = step.StampedStars ? stars : picture;
        if (!planes) {
            planes = layer->Planes();
        }
        step.Patch->Apply(*planes, layer->Width(), forward ? *step.Patch->After : *step.Patch->Before);
    };
    try {
        if (chain.Forward) {
            for (int i = chain.Start + 1; i <= index; ++i) {
                apply(steps[i], true);
            }
        } else {
            for (int i = chain.Start; i > index; --i) {
                apply(steps[i], false);
            }
        }
    } catch (const std::invalid_argument&) {
        // A stroke read back from a project that does not fit the layers it applies to: the step is out of reach.
        return {};
    }
    const auto made = [](const std::shared_ptr<EditLayer>& source, EditLayer::PlaneList planes) {
        auto layer = std::make_shared<EditLayer>(std::move(planes), source->Width(), source->Height(),
                                                 EditorViewModel::PreviewSize, source->IsStars());
        layer->PreserveSkyFrom(*source);
        return layer;
    };
    Rebuilt rebuilt{.Found = true, .Picture = from.Picture, .Stars = from.Stars};
    if (picture) {
        rebuilt.Picture = made(from.Picture, std::move(*picture));
    }
    if (stars && from.Stars) {
        rebuilt.Stars = made(from.Stars, std::move(*stars));
    }
    return rebuilt;
}

bool EditorViewModel::GoTo(int index) {
    // A stroke being painted holds its layer: moving away would leave it painting a step's pixels.
    if (m_busy || m_currentStroke || index < 0 || index >= static_cast<int>(m_steps.size()) ||
        index == AimedStep() || !Available(index)) {
        return false;
    }
    if (index == m_stepIndex) {
        // Back to the step on screen before the read of another ended: that read is not wanted any more.
        DropStepRead();
        RefreshHistory();
        SetStatus(QStringLiteral("At step ") + QString::number(index + 1) + QStringLiteral(": ") +
                      Q(m_steps[index].Text),
                  false);
        return true;
    }
    if (ReadsFiles(index)) {
        // The step's files are read on the pool; the step shows once they are, unless another move came since.
        m_aimedStep = index;
        if (!m_readingStep) {
            ReadStepAsync(index);
        }
        RefreshHistory();
        SetStatus(QStringLiteral("Reading step ") + QString::number(index + 1) + QStringLiteral(" back\u2026"),
                  false);
        return true;
    }
    DropStepRead();
    EditState& step = m_steps[index];
    if (!step.Picture) {
        Rebuilt rebuilt = Rebuild(index);
        if (!rebuilt.Found) {
            // The files could not be read back: the step is not kept after all.
            step.Spilled.reset();
            step.Kept.reset();
            RefreshHistory();
            return false;
        }
        HoldRebuilt(index, std::move(rebuilt));
    }
    ShowStep(index);
    return true;
}

int EditorViewModel::AimedStep() const {
    return m_aimedStep.value_or(m_stepIndex);
}

bool EditorViewModel::ReadsFiles(int index) const {
    if (m_steps[index].Picture) {
        return false;
    }
    const ChainStart chain = Chain(index);
    return chain.Found && !m_steps[chain.Start].Picture && HasFiles(m_steps[chain.Start]);
}

void EditorViewModel::DropStepRead() {
    m_aimedStep.reset();
    ++m_stepReadSerial;
}

void EditorViewModel::ReadStepAsync(int index) {
    m_readingStep = true;
    const std::uint64_t read = ++m_stepReadSerial;
    const std::uint64_t serial = m_steps[index].Serial;
    m_stepReadStart = Chain(index).Start;
    UiDispatcher& dispatcher = m_services.Services.Dispatcher;
    const std::weak_ptr<Alive> alive = m_alive;
    // The steps are copied: they share their layers and files, not their pixels.
    m_services.Services.Pool.RunShort([this, alive, &dispatcher, steps = m_steps, index, read, serial] {
        auto rebuilt = std::make_shared<Rebuilt>(RebuildOf(steps, index));
        dispatcher.Post([this, alive, rebuilt, index, read, serial] {
            if (!alive.expired()) {
                StepRead(index, read, serial, std::move(*rebuilt));
            }
        });
    });
}

void EditorViewModel::StepRead(int index, std::uint64_t read, std::uint64_t serial, Rebuilt rebuilt) {
    m_readingStep = false;
    const bool current =
        read == m_stepReadSerial && index < static_cast<int>(m_steps.size()) && m_steps[index].Serial == serial;
    if (!current || m_aimedStep != index) {
        // Undo or Redo was pressed again meanwhile: the layers read are kept for the step they belong to, and the
        // step aimed at now, if any, is gone to from here.
        if (current && rebuilt.Found) {
            HoldRebuilt(index, std::move(rebuilt));
        }
        if (const std::optional<int> aimed = std::exchange(m_aimedStep, std::nullopt)) {
            GoTo(*aimed);
        }
        return;
    }
    m_aimedStep.reset();
    if (!rebuilt.Found) {
        // The files went or were damaged since they were written: the picture stays as it is, and no step reaches
        // for those files again.
        const std::shared_ptr<ProjectStepLayers> kept = m_steps[m_stepReadStart].Kept;
        const std::shared_ptr<HistorySpill::Spilled> spilled = m_steps[m_stepReadStart].Spilled;
        for (EditState& step : m_steps) {
            if (kept && step.Kept == kept) {
                step.Kept.reset();
            }
            if (spilled && step.Spilled == spilled) {
                step.Spilled.reset();
            }
        }
        RefreshHistory();
        SetStatus(QStringLiteral("Could not read step ") + QString::number(index + 1) +
                      (kept ? QStringLiteral(" back: its files in the project are missing or damaged.")
                            : QStringLiteral(" back: its files in the scratch folder are missing or damaged.")) +
                      QStringLiteral(" The picture stays at step ") + QString::number(m_stepIndex + 1) +
                      QStringLiteral("."),
                  true);
        return;
    }
    HoldRebuilt(index, std::move(rebuilt));
    ShowStep(index);
}

void EditorViewModel::HoldRebuilt(int index, Rebuilt rebuilt) {
    EditState& step = m_steps[index];
    const bool fromFiles = HasFiles(step);
    step.Picture = std::move(rebuilt.Picture);
    step.Stars = std::move(rebuilt.Stars);
    // The steps whose files hold the same layers hold them again too, so that they still share them.
    for (EditState& other : m_steps) {
        if (fromFiles && !other.Picture &&
            ((step.Spilled && other.Spilled == step.Spilled) || (step.Kept && other.Kept == step.Kept))) {
            other.Picture = step.Picture;
            other.Stars = step.Stars;
        }
    }
}

void EditorViewModel::ShowStep(int index) {
    const EditState& step = m_steps[index];
    m_stepIndex = index;
    m_looks = step.Looks;
    SetLayers(step.Picture, step.Stars, step.StarsFromThis, Q(step.StarsFrom));
    // The steps left go back to their scratch files, so that going far back holds no more pixels than recording;
    // the others stay, a chain may start from them.
    ReleaseOldPictures(/*keepUnspilled=*/true);
    RefreshHistory();
    SetStatus(QStringLiteral("At step ") + QString::number(index + 1) + QStringLiteral(": ") + Q(step.Text), false);
}

// While a step is read back, Undo and Redo go on from the step aimed at.
bool EditorViewModel::Undo() {
    return m_historyColumn->CanUndo() && GoTo(AimedStep() - 1);
}

bool EditorViewModel::Redo() {
    return m_historyColumn->CanRedo() && GoTo(AimedStep() + 1);
}

} // namespace halvorn::app
