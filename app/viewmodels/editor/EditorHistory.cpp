#include "viewmodels/editor/EditorViewModel.h"

#include <QVariantMap>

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

std::span<const EditorViewModel::Announcement> EditorViewModel::HistoryAnnounces() {
    static constexpr Announcement list[] = {&EditorViewModel::CanUndoChanged, &EditorViewModel::CanRedoChanged,
                                            &EditorViewModel::UndoTipChanged, &EditorViewModel::RedoTipChanged};
    return list;
}

void EditorViewModel::RefreshHistory() {
    m_history.clear();
    for (int i = static_cast<int>(m_steps.size()) - 1; i >= 0; --i) {
        m_history.push_back(HistoryItem{.Index = i,
                                        .Text = Q(m_steps[i].Text),
                                        .Time = m_steps[i].Time.toString(QStringLiteral("HH:mm:ss")),
                                        .IsCurrent = i == m_stepIndex,
                                        .IsFuture = i > m_stepIndex,
                                        .Restorable = Available(i)});
    }
    Announce(HistoryAnnounces());
    emit HistoryChanged();
    if (!m_steps.empty()) {
        m_saving->SetCurrentStep(m_steps[m_stepIndex].Serial);
    }
}

QVariantList EditorViewModel::HistoryRows() const {
    QVariantList rows;
    for (const HistoryItem& item : m_history) {
        rows.push_back(QVariantMap{{"Index", item.Index},
                                   {"Number", item.Number()},
                                   {"Text", item.Text},
                                   {"Time", item.Time},
                                   {"IsCurrent", item.IsCurrent},
                                   {"IsFuture", item.IsFuture},
                                   {"Restorable", item.Restorable},
                                   {"RowOpacity", item.RowOpacity()},
                                   {"Tip", item.Tip()}});
    }
    return rows;
}

bool EditorViewModel::Available(int index) const {
    return HasPixels(m_steps[index]) || Chain(index).Found;
}

EditorViewModel::ChainStart EditorViewModel::Chain(int index) const {
    for (int i = index; i >= 0; --i) {
        const EditState& step = m_steps[i];
        if (HasPixels(step)) {
            return {true, i, true};
        }
        if (!IsStamp(step) && !step.SameLayers) {
            break;
        }
    }
    for (int a = index + 1; a < static_cast<int>(m_steps.size()); ++a) {
        const EditState& step = m_steps[a];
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
    const ChainStart chain = Chain(index);
    if (!chain.Found) {
        return {};
    }
    EditState from = m_steps[chain.Start];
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
                apply(m_steps[i], true);
            }
        } else {
            for (int i = chain.Start; i > index; --i) {
                apply(m_steps[i], false);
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
    if (m_busy || m_currentStroke || index < 0 || index >= static_cast<int>(m_steps.size()) || index == m_stepIndex || !Available(index)) {
        return false;
    }
    EditState& step = m_steps[index];
    if (!step.Picture) {
        const bool fromFiles = HasFiles(step);
        Rebuilt rebuilt = Rebuild(index);
        if (!rebuilt.Found) {
            // The files could not be read back: the step is not kept after all.
            step.Spilled.reset();
            step.Kept.reset();
            RefreshHistory();
            return false;
        }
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
    m_stepIndex = index;
    m_looks = step.Looks;
    SetLayers(step.Picture, step.Stars, step.StarsFromThis, Q(step.StarsFrom));
    // The steps left go back to their scratch files, so that going far back holds no more pixels than recording;
    // the others stay, a chain may start from them.
    ReleaseOldPictures(/*keepUnspilled=*/true);
    RefreshHistory();
    SetStatus(QStringLiteral("At step ") + QString::number(index + 1) + QStringLiteral(": ") + Q(step.Text), false);
    return true;
}

bool EditorViewModel::CanUndo() const {
    return !m_busy && m_stepIndex > 0 && Available(m_stepIndex - 1);
}

bool EditorViewModel::CanRedo() const {
    return !m_busy && m_stepIndex < static_cast<int>(m_steps.size()) - 1 && Available(m_stepIndex + 1);
}

bool EditorViewModel::Undo() {
    return CanUndo() && GoTo(m_stepIndex - 1);
}

bool EditorViewModel::Redo() {
    return CanRedo() && GoTo(m_stepIndex + 1);
}

// A tip names the step only while the button acts; a greyed button says why it does nothing.
QString EditorViewModel::UndoTip() const {
    if (m_stepIndex <= 0) {
        return QStringLiteral("Nothing to undo");
    }
    if (m_busy) {
        return QStringLiteral("Undo waits until the step that runs has finished");
    }
    if (!Available(m_stepIndex - 1)) {
        return QStringLiteral("Nothing to undo: the data of older tool steps is let go to save memory");
    }
    return QStringLiteral("Undo: ") + Q(m_steps[m_stepIndex].Text);
}

QString EditorViewModel::RedoTip() const {
    if (m_stepIndex >= static_cast<int>(m_steps.size()) - 1) {
        return QStringLiteral("Nothing to redo");
    }
    if (m_busy) {
        return QStringLiteral("Redo waits until the step that runs has finished");
    }
    if (!Available(m_stepIndex + 1)) {
        return QStringLiteral("Nothing to redo: the data of that tool step is let go to save memory");
    }
    return QStringLiteral("Redo: ") + Q(m_steps[m_stepIndex + 1].Text);
}

} // namespace halvorn::app
