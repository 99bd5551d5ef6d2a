/*
 * Edits a mosaic record through the values a view shows, such as percentages and list indices. A
 * setter goes through EditShown, which converts the record with Shown, changes one field and
 * rebuilds the whole record with Built before calling Edit. Shown and Built must therefore stay
 * inverses for the values the view offers: a field added to one needs its counterpart in the
 * other, and a record field without a shown value has to be copied from m_options in Built.
 */
#include "viewmodels/workflow/steps/MosaicStitchStep.h"

#include "common/RoundHalfEven.h"
#include "viewmodels/editor/EditorGradient.h"
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

double ClampedFinite(double value, double low, double high, double fallback) {
    // The finite test comes first because std::clamp would pass NaN through.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

int MethodIndexOf(GradientMethod method) {
    return method == GradientMethod::Ai ? 1 : method == GradientMethod::SampleFree ? 2 : 0;
}

} // namespace

QStringList MosaicStitchStep::MosaicProjections() {
    return MosaicViewModel::ProjectionChoices();
}
QStringList MosaicStitchStep::MosaicScales() {
    return MosaicViewModel::ScaleChoices();
}
QStringList MosaicStitchStep::GradientMethods() {
    return EditorGradient::GradientMethods();
}

MosaicStitchStep::ShownValues MosaicStitchStep::Shown(const MosaicOptions& mosaic) {
    // Stored scales need not be one of the offered three, so each goes to a nearby choice: 0.7
    // shows as index 1 and 0.5 as index 2. Feather is shown in whole percent (0.184 as 18) and the
    // edge crop in tenths of a percent (0.0254 as 2.5).
    return ShownValues{.ProjectionIndex = mosaic.Projection == MosaicProjection::Stereographic ? 1 : 0,
                       .ScaleIndex = mosaic.ScaleFactor <= 0.55   ? 2
                                     : mosaic.ScaleFactor <= 0.85 ? 1
                                                                  : 0,
                       .Feather = RoundHalfEven(mosaic.FeatherFraction * 100),
                       .EdgeCrop = RoundHalfEven(mosaic.EdgeCropFraction * 1000) / 10,
                       .FlattenPanels = mosaic.FlattenPanelsFirst,
                       .GradMethodIndex = MethodIndexOf(mosaic.PanelGradientMethod),
                       .GradDegree = static_cast<double>(mosaic.PanelGradientDegree),
                       .GradSmoothing = mosaic.PanelGradientSmoothing,
                       .GradDivide = mosaic.PanelGradientDivide,
                       .GradLocal = mosaic.PanelGradientLocal,
                       .Equalize = mosaic.EqualizeBackground,
                       .MultiBand = mosaic.MultiBandBlend,
                       .EqualizeFrames = mosaic.EqualizePanelFrameCounts};
}

MosaicOptions MosaicStitchStep::Built(const ShownValues& v) const {
    const int method = std::clamp(v.GradMethodIndex, 0, 2);
    // The highest degree depends on the method, 6 for index 2 and 4 for the others, so going from
    // method 2 at degree 6 to method 0 gives 4. Rounding after the limits cannot leave the range,
    // as both ends are whole numbers. A degree that is not finite becomes 2.
    const double degree = RoundHalfEven(ClampedFinite(v.GradDegree, 1, method == 2 ? 6 : 4, 2));
    // Percentages return to fractions and are limited here, not in the setters: a feather of 60 is
    // stored as 0.45 and an edge crop of 25 as 0.2. An unknown projection or scale index takes the
    // first choice. MaxOutputDimension and PanelTrims are not shown, so they are carried over;
    // leaving them out would reset them on each edit.
    return MosaicOptions{.Projection =
                             v.ProjectionIndex == 1 ? MosaicProjection::Stereographic : MosaicProjection::GnomonicTan,
                         .ScaleFactor = v.ScaleIndex == 1   ? 0.75
                                        : v.ScaleIndex == 2 ? 0.5
                                                            : 1.0,
                         .FeatherFraction = ClampedFinite(v.Feather / 100, 0.03, 0.45, 0.18),
                         .EqualizeBackground = v.Equalize,
                         .MultiBandBlend = v.MultiBand,
                         .MaxOutputDimension = m_options.MaxOutputDimension,
                         .FlattenPanelsFirst = v.FlattenPanels,
                         .EqualizePanelFrameCounts = v.EqualizeFrames,
                         .PanelTrims = m_options.PanelTrims,
                         .PanelGradientMethod = EditorGradient::MethodOf(method),
                         .PanelGradientDegree = static_cast<int>(degree),
                         .PanelGradientDivide = v.GradDivide,
                         .PanelGradientLocal = v.GradLocal,
                         .PanelGradientSmoothing = ClampedFinite(v.GradSmoothing, 0, 1, 0.3),
                         .EdgeCropFraction = ClampedFinite(v.EdgeCrop / 100, 0, 0.2, 0.025)};
}

template <typename Field> void MosaicStitchStep::EditShown(Field ShownValues::*field, Field value) {
    ShownValues shown = Shown(m_options);
    // Compared in shown units, so a view writing back what it displays does not alter the record.
    // Otherwise a stored scale of 0.7, shown as index 1, would be rewritten as 0.75 without an
    // edit. NaN equals nothing, so it passes on to Built and its fallback there.
    if (shown.*field == value) {
        return;
    }
    shown.*field = value;
    Edit(m_options, Built(shown));
}

void MosaicStitchStep::SetMosaicProjectionIndex(int value) {
    EditShown(&ShownValues::ProjectionIndex, value);
}
void MosaicStitchStep::SetMosaicScaleIndex(int value) {
    EditShown(&ShownValues::ScaleIndex, value);
}
void MosaicStitchStep::SetMosaicFeather(double value) {
    EditShown(&ShownValues::Feather, value);
}
void MosaicStitchStep::SetMosaicEdgeCrop(double value) {
    EditShown(&ShownValues::EdgeCrop, value);
}
void MosaicStitchStep::SetMosaicFlattenPanels(bool value) {
    EditShown(&ShownValues::FlattenPanels, value);
}
// A complexity above the new method's highest is lowered with it: one record.
void MosaicStitchStep::SetMosaicPanelGradMethodIndex(int value) {
    EditShown(&ShownValues::GradMethodIndex, value);
}
void MosaicStitchStep::SetMosaicPanelGradDegree(double value) {
    EditShown(&ShownValues::GradDegree, value);
}
void MosaicStitchStep::SetMosaicPanelGradSmoothing(double value) {
    EditShown(&ShownValues::GradSmoothing, value);
}
void MosaicStitchStep::SetMosaicPanelGradDivide(bool value) {
    EditShown(&ShownValues::GradDivide, value);
}
void MosaicStitchStep::SetMosaicPanelGradLocal(bool value) {
    EditShown(&ShownValues::GradLocal, value);
}
void MosaicStitchStep::SetMosaicEqualize(bool value) {
    EditShown(&ShownValues::Equalize, value);
}
void MosaicStitchStep::SetMosaicMultiBand(bool value) {
    EditShown(&ShownValues::MultiBand, value);
}
void MosaicStitchStep::SetMosaicEqualizeFrames(bool value) {
    EditShown(&ShownValues::EqualizeFrames, value);
}

std::optional<double> MosaicStitchStep::DefaultOf(const QString& name) const {
    if (!m_defaults) {
        return std::nullopt;
    }
    // Defaults pass through Shown to get the units the setters take: a stored feather of 0.18 is
    // returned as 18.
    const ShownValues shown = Shown(*m_defaults);
    const std::pair<const char*, double> values[] = {{"MosaicFeather", shown.Feather},
                                                     {"MosaicEdgeCrop", shown.EdgeCrop},
                                                     {"MosaicPanelGradDegree", shown.GradDegree},
                                                     {"MosaicPanelGradSmoothing", shown.GradSmoothing}};
    for (const auto& [key, value] : values) {
        if (name == QLatin1String(key)) {
            return value;
        }
    }
    // Indices and switches have no default here, so their names end up with none, as does an
    // unknown name.
    return std::nullopt;
}

} // namespace halvorn::app
