// The mosaic stitch steps' settings: the record edited over the selected stitch step written into every stitch step
// of the workflow, since the filters' mosaics must share projection, scale and blending; the fine-tune hand-off.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicResult.h"
#include "viewmodels/mosaic/MosaicFineTune.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QPointer>

namespace halvorn::app {
void WorkflowViewModel::ApplyMosaicStitch(const MosaicOptions& edited) {
    WorkNode* selected = EditableNode();
    Workflow* workflow = Chosen();
    if (!selected || !workflow || !selected->Options.As<MosaicOptions>()) {
        if (!m_loading) LoadNodePanel();
        return;
    }
    const auto rewritten = [&edited](const MosaicOptions& own) {
        MosaicOptions options = edited;
        options.MaxOutputDimension = own.MaxOutputDimension;
        options.PanelTrims = own.PanelTrims;
        return options;
    };
    for (WorkNode& node : workflow->Nodes) {
        const auto* own = node.Options.As<MosaicOptions>();
        if (own && &node != selected) {
            node.Options = StepOptions::Of(rewritten(*own), Culture());
        }
    }
    // The selected step last: its store refreshes the graph and the panel once for all of them.
    StoreOptions(*selected, StepOptions::Of(rewritten(*selected->Options.As<MosaicOptions>()), Culture()), true);
}

bool WorkflowViewModel::CanFineTuneMosaicStep() const {
    if (!StepsReadable()) {
        return false;
    }
    const WorkNode* node = Node();
    if (!node || !node->Options.As<MosaicOptions>() || !node->Outputs) {
        return false;
    }
    const auto main = node->Outputs->find("main");
    if (main == node->Outputs->end() || !main->second || !main->second->Mosaic()) {
        return false;
    }
    return !main->second->Mosaic()->WarpedPanels.empty();
}

std::optional<MosaicSetup> WorkflowViewModel::CreateMosaicFineTuneSetup(bool continueOnApply) {
    Workflow* workflow = Chosen();
    const WorkNode* node = Node();
    if (workflow == nullptr || node == nullptr) {
        return std::nullopt;
    }
    const QPointer<WorkflowViewModel> self(this);
    const QString title = QString::fromStdString(node->Title);
    std::optional<MosaicSetup> setup = MosaicFineTune::SetupFor(
        *workflow, node->Id, TemporaryDirectory(), Culture(), [self, title, continueOnApply](const std::string&) {
            if (!self) {
                return;
            }
            self->Changed();
            if (!self->m_paused || !self->m_pendingPause) {
                self->SetStatus(QStringLiteral("Updated ") + title +
                                    QStringLiteral(" with your per-panel adjustments (remembered for future runs). "
                                                   "Click 'Run all' to update the combined mosaic."),
                                false);
                return;
            }
            self->SetStatus(QStringLiteral("Applied per-panel adjustments to ") + title +
                                QStringLiteral(". Continuing workflow…"),
                            false);
            if (continueOnApply) {
                self->m_pendingFineTune = nullptr;
                self->Answer(true);
            }
        });
    if (setup) {
        // The stitcher may hand back after this window has gone (a recompose still ending): the workflow went with
        // it, so nothing is written.
        setup->Apply = [self, write = std::move(setup->Apply)](const std::vector<std::vector<float>>& planes,
                                                                const std::vector<MosaicPanelTrim>& trims) {
            if (self)
                write(planes, trims);
        };
    }
    return setup;
}

void WorkflowViewModel::FineTuneMosaicStep() {
    if (CanFineTuneMosaicStep()) {
        emit MosaicFineTuneRequested(m_paused);
    }
}

} // namespace halvorn::app
