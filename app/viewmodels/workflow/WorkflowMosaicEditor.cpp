// The mosaic stitch steps' settings editor: one set of values shown from the selected stitch step and written into
// every stitch step of the workflow, since the filters' mosaics must share projection, scale and blending.
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "common/RoundHalfEven.h"
#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicResult.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicFineTune.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

double ClampedFinite(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

int MethodIndexOf(GradientMethod method) {
    return method == GradientMethod::Ai ? 1 : method == GradientMethod::SampleFree ? 2 : 0;
}

} // namespace

QStringList WorkflowViewModel::MosaicProjections() { return MosaicViewModel::ProjectionChoices(); }
QStringList WorkflowViewModel::MosaicScales() { return MosaicViewModel::ScaleChoices(); }
QStringList WorkflowViewModel::GradientMethods() {
    return EditorGradient::GradientMethods();
}

void WorkflowViewModel::LoadMosaicValues(const StepOptions& options) {
    const auto* mosaic = options.As<MosaicOptions>();
    if (!mosaic) {
        return;
    }
    MosaicValues& v = m_mosaic;
    v.ProjectionIndex = mosaic->Projection == MosaicProjection::Stereographic ? 1 : 0;
    v.ScaleIndex = mosaic->ScaleFactor <= 0.55 ? 2 : mosaic->ScaleFactor <= 0.85 ? 1 : 0;
    v.Feather = RoundHalfEven(mosaic->FeatherFraction * 100);
    v.EdgeCrop = RoundHalfEven(mosaic->EdgeCropFraction * 1000) / 10;
    v.FlattenPanels = mosaic->FlattenPanelsFirst;
    v.GradMethodIndex = MethodIndexOf(mosaic->PanelGradientMethod);
    v.GradDegree = mosaic->PanelGradientDegree;
    v.GradSmoothing = mosaic->PanelGradientSmoothing;
    v.GradDivide = mosaic->PanelGradientDivide;
    v.GradLocal = mosaic->PanelGradientLocal;
    v.Equalize = mosaic->EqualizeBackground;
    v.MultiBand = mosaic->MultiBandBlend;
    v.EqualizeFrames = mosaic->EqualizePanelFrameCounts;
}

void WorkflowViewModel::SetMosaicProjectionIndex(int value) {
    SetPanelValue(m_mosaic.ProjectionIndex, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicScaleIndex(int value) {
    SetPanelValue(m_mosaic.ScaleIndex, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicFeather(double value) {
    SetPanelValue(m_mosaic.Feather, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicEdgeCrop(double value) {
    SetPanelValue(m_mosaic.EdgeCrop, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicFlattenPanels(bool value) {
    SetPanelValue(m_mosaic.FlattenPanels, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicPanelGradMethodIndex(int value) {
    SetPanelValue(m_mosaic.GradMethodIndex, value, &WorkflowViewModel::OnMosaicPanelGradMethodIndexChanged);
}
void WorkflowViewModel::SetMosaicPanelGradDegree(double value) {
    SetPanelValue(m_mosaic.GradDegree, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicPanelGradSmoothing(double value) {
    SetPanelValue(m_mosaic.GradSmoothing, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicPanelGradDivide(bool value) {
    SetPanelValue(m_mosaic.GradDivide, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicPanelGradLocal(bool value) {
    SetPanelValue(m_mosaic.GradLocal, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicEqualize(bool value) {
    SetPanelValue(m_mosaic.Equalize, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicMultiBand(bool value) {
    SetPanelValue(m_mosaic.MultiBand, value, &WorkflowViewModel::ApplyMosaicStitch);
}
void WorkflowViewModel::SetMosaicEqualizeFrames(bool value) {
    SetPanelValue(m_mosaic.EqualizeFrames, value, &WorkflowViewModel::ApplyMosaicStitch);
}

void WorkflowViewModel::OnMosaicPanelGradMethodIndexChanged() {
    const double highest = MosaicPanelGradDegreeMax();
    if (m_mosaic.GradDegree > highest) {
        // Stores the lowered complexity along with the new method: one record.
        m_mosaic.GradDegree = highest;
    }
    ApplyMosaicStitch();
}

void WorkflowViewModel::ApplyMosaicStitch() {
    WorkNode* selected = EditableNode();
    Workflow* workflow = Chosen();
    if (!selected || !workflow || !selected->Options.As<MosaicOptions>()) {
        if (!m_loading) LoadNodePanel();
        return;
    }
    const MosaicValues& v = m_mosaic;
    const int method = std::clamp(v.GradMethodIndex, 0, 2);
    const double degree = RoundHalfEven(ClampedFinite(v.GradDegree, 1, method == 2 ? 6 : 4, 2));
    MosaicOptions edited{
        .Projection = v.ProjectionIndex == 1 ? MosaicProjection::Stereographic : MosaicProjection::GnomonicTan,
        .ScaleFactor = v.ScaleIndex == 1 ? 0.75 : v.ScaleIndex == 2 ? 0.5 : 1.0,
        .FeatherFraction = ClampedFinite(v.Feather / 100, 0.03, 0.45, 0.18),
        .EqualizeBackground = v.Equalize,
        .MultiBandBlend = v.MultiBand,
        .FlattenPanelsFirst = v.FlattenPanels,
        .EqualizePanelFrameCounts = v.EqualizeFrames,
        .PanelGradientMethod = EditorGradient::MethodOf(method),
        .PanelGradientDegree = static_cast<int>(degree),
        .PanelGradientDivide = v.GradDivide,
        .PanelGradientLocal = v.GradLocal,
        .PanelGradientSmoothing = ClampedFinite(v.GradSmoothing, 0, 1, 0.3),
        .EdgeCropFraction = ClampedFinite(v.EdgeCrop / 100, 0, 0.2, 0.025)};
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
