// The step panel of the workflow window's model: loading the chosen step under the guard, the three switches, the
// two shortcuts, the values a double-click goes back to and the value texts.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "viewmodels/common/ScopedFlag.h"

#include "common/NumberCulture.h"
#include "edit/CropOptions.h"
#include "edit/StarStretchOptions.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace halvorn::app {
namespace {

// Shows the selected step in the panel and writes the user's changes back to the workflow.
// LoadNodePanel copies the step into members under m_loading, and the change handlers test that
// flag so that a load is not taken for an edit. Handlers get the step to write from EditableNode
// and reload the panel when the change is refused. Settings go through StoreOptions, which also
// tells an open review. The shortcuts work on the whole chosen workflow, and the initial options
// are noted per node so they can be looked up later.
QString Text(const std::string& text) { return QString::fromStdString(text); }

// A step without a tool never matches, as an empty optional differs from one that holds a text.
bool IsTool(const WorkNode& node, const char* id) {
    return node.Tool == std::optional<std::string>(id);
}

} // namespace

void WorkflowViewModel::LoadNodePanel() {
    // The flag stays up until the method returns, so it also covers the signals below: a control
    // that writes its value back in a directly connected slot finds EditableNode null.
    const ScopedFlag loading(m_loading);
    const WorkNode* node = Node();
    if (!node) {
        m_nodeTitle = m_nodeKindText = m_nodeWhy = m_nodeStateText = m_nodeNote = QString();
        m_nodePauseAfter = m_nodeCanPauseAfter = m_nodePause = m_nodeHasReview = m_nodeOptional = false;
        m_nodeThumb = QImage();
        ForgetStepDefaults();
        ShowStepEditor({}, nullptr);
        emit NodePanelChanged();
        return;
    }
    // A step may have no view yet; its state text and note are then empty, while the rest of the
    // panel still loads from the node.
    const StepView* view = ViewOf(node->Id);
    m_nodeTitle = Text(node->Title);
    m_nodeKindText = Text(OriginText(*node, m_setup.Tools));
    m_nodeWhy = Text(node->Description);
    m_nodeStateText = view ? Text(view->Look.Text) : QString();
    // A failed step shows its error in place of its note, or nothing if no error text was kept.
    m_nodeNote = !view                                 ? QString()
                 : view->State == NodeState::Failed ? Text(view->Error.value_or(""))
                                                    : Text(view->Note);
    m_nodeThumb = ThumbnailOf(node->Id);
    m_nodeOptional = node->Optional;
    m_nodeEnabled = node->Enabled;
    m_nodeHasReview = node->Review.has_value();
    m_nodePause = node->PauseBefore;
    m_nodeCanPauseAfter = node->CanPauseAfter;
    m_nodePauseAfter = node->PauseAfter;
    LoadEditorValues(*node);
    emit NodePanelChanged();
}

WorkNode* WorkflowViewModel::EditableNode() {
    if (m_loading || !StepsReadable() || !m_selectedNodeId || !Chosen()) {
        return nullptr;
    }
    // Node() confirms that the selection still resolves; the writable node is then fetched by id
    // from the chosen workflow.
    return Node() ? &Chosen()->Node(*m_selectedNodeId) : nullptr;
}

void WorkflowViewModel::SetNodeEnabled(bool on) { SetPanelValue(m_nodeEnabled, on, &WorkflowViewModel::OnNodeEnabledChanged); }
void WorkflowViewModel::SetNodePause(bool on) { SetPanelValue(m_nodePause, on, &WorkflowViewModel::OnNodePauseChanged); }
void WorkflowViewModel::SetNodePauseAfter(bool on) {
    SetPanelValue(m_nodePauseAfter, on, &WorkflowViewModel::OnNodePauseAfterChanged);
}

void WorkflowViewModel::OnNodeEnabledChanged() {
    if (m_loading) {
        return;
    }
    // "Use this step" is refused while a run is busy: the panel goes back to the stored switch.
    WorkNode* node = m_busy ? nullptr : EditableNode();
    // Steps that are not optional cannot be switched off, so their panel is put back too.
    if (!node || !node->Optional) {
        LoadNodePanel();
        return;
    }
    SetNodeEnabledWithDependents(*node, m_nodeEnabled);
    Changed();
}

void WorkflowViewModel::OnNodePauseChanged() {
    if (m_loading) {
        return;
    }
    // Unlike the enable switch, this one does not test m_busy, so a pause can be set or cleared
    // while a run is going.
    WorkNode* node = EditableNode();
    if (!node || !node->Review) {
        LoadNodePanel();
        return;
    }
    node->PauseBefore = m_nodePause;
}

void WorkflowViewModel::OnNodePauseAfterChanged() {
    if (m_loading) {
        return;
    }
    WorkNode* node = EditableNode();
    if (!node || !node->CanPauseAfter) {
        LoadNodePanel();
        return;
    }
    node->PauseAfter = m_nodePauseAfter;
}

// The new record must be in the node before anyone is told: a live review starts its render from
// SettingsChanged and reads the node's options there.
void WorkflowViewModel::StoreOptions(WorkNode& node, StepOptions options, bool tellReview) {
    node.Options = std::move(options);
    ++m_writes;
    Changed();
    if (tellReview) {
        SettingsChanged();
    }
}

void WorkflowViewModel::ApplyFastMode() {
    Workflow* workflow = Chosen();
    if (m_busy || !workflow) {
        return;
    }
    for (WorkNode& node : workflow->Nodes) {
        // The star stretch is found by its record and the alignment by its id, the others by tool.
        // A step that is not optional stays on even if its tool matches.
        if (node.Optional && (IsTool(node, "bxt") || IsTool(node, "sxt") || IsTool(node, "nxt") ||
                              node.Options.As<StarStretchOptions>() || node.Id == "align")) {
            node.Enabled = false;
        }
    }
    Changed();
    SetStatus(QStringLiteral("Fast mode: heavy AI steps (sharpening, star removal, denoise) switched off. You can run "
                             "them selectively in the editor."),
              false);
}

void WorkflowViewModel::ApplyFullPipeline() {
    Workflow* workflow = Chosen();
    if (m_busy || !workflow) {
        return;
    }
    for (WorkNode& node : workflow->Nodes) {
        if (node.Optional) {
            node.Enabled = true;
        }
    }
    Changed();
    SetStatus(QStringLiteral("Full pipeline: all optional steps enabled."), false);
}

void WorkflowViewModel::NoteInitialOptions() {
    for (const WorkflowItem& item : m_items) {
        for (const WorkNode& node : item.Flow().Nodes) {
            // The key is the node's address, so an entry can be found only while the node stays
            // where it is. A second call overwrites the noted options with the current ones.
            m_initialOptions[&node] = node.Options;
        }
    }
}

const StepOptions* WorkflowViewModel::InitialOptions() const {
    const WorkNode* node = Node();
    // With no step selected the search result is set to end(), so one test covers both that case
    // and a node that was never noted.
    const auto found = node ? m_initialOptions.find(node) : m_initialOptions.end();
    return found == m_initialOptions.end() ? nullptr : &found->second;
}

// Only the exception for a bad pattern is caught. The fallback has Qt's six significant digits:
// 1234567 reads 1.23457e+06.
QString WorkflowViewModel::FormatLike(double value, const QString& pattern) const {
    try {
        return Text(Culture().Format(value, pattern.toStdString()));
    } catch (const std::invalid_argument&) {
        // A pattern the culture does not know: the number as it is rather than no text.
        return QString::number(value);
    }
}

} // namespace halvorn::app
