/*
 * Holds one options record and lets it change only in settled form. A setter copies the record,
 * changes one field and passes the copy to Edit, which settles it, stores it when it differs and
 * raises the signals. The gradient values also live in a second model: its changes are read into
 * the record by TakeGradient, and the settled result is written back by ShowGradient. The
 * m_showing flag keeps that writing back from being taken as another edit.
 */
#include "viewmodels/mosaic/MosaicStitchSettings.h"

#include "common/RoundHalfEven.h"
#include "viewmodels/common/ScopedFlag.h"
#include "viewmodels/editor/EditorGradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvorn::app {
namespace {

// The stitcher's ranges, and what a value that is no number takes instead.
constexpr double FeatherLow = 0.03, FeatherHigh = 0.45, FeatherDefault = 0.18;
constexpr double EdgeCropHigh = 0.2, EdgeCropDefault = 0.025;
constexpr int SideLow = 2048, SideHigh = 20000;
constexpr double DegreeDefault = 2, SmoothingDefault = 0.3;
// The output scales of ScaleChoices, and where a stored factor falls between them.
constexpr double Scales[] = {1.0, 0.75, 0.5};
// Both limits are inclusive: 0.55 still counts as half scale and 0.85 still as three quarters.
constexpr double HalfScaleAtMost = 0.55, ThreeQuartersAtMost = 0.85;

// Infinities take the fallback as well, not the nearer bound. The check comes first because
// std::clamp hands a NaN through unchanged.
double ClampedFinite(double value, double low, double high, double fallback) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// These indices go back through EditorGradient::MethodOf in Settled, so both mappings must keep
// the same order. A method not named here counts as index 0.
int MethodIndexOf(GradientMethod method) {
    return method == GradientMethod::Ai ? 1 : method == GradientMethod::SampleFree ? 2 : 0;
}

// The highest complexity the method fits.
int DegreeMaxOf(GradientMethod method) {
    return method == GradientMethod::SampleFree ? 6 : 4;
}

int ScaleIndexOf(double factor) {
    return factor <= HalfScaleAtMost ? 2 : factor <= ThreeQuartersAtMost ? 1 : 0;
}

// The smoothness is a fixed default, as TakeGradient stores none in the record.
GradientValues GradientOf(const MosaicOptions& options) {
    return GradientValues{.MethodIndex = MethodIndexOf(options.PanelGradientMethod),
                          .Divide = options.PanelGradientDivide,
                          .Local = options.PanelGradientLocal,
                          .Smoothing = options.PanelGradientSmoothing,
                          .Degree = static_cast<double>(options.PanelGradientDegree),
                          .Smoothness = EditorGradient::DefaultSmoothness};
}

// Fields not named here keep the initial values of the options record itself.
MosaicOptions WindowDefaults() {
    return MosaicOptions{.MaxOutputDimension = MosaicStitchSettings::DefaultMaxDimension, .PanelTrims = {}};
}

} // namespace

MosaicStitchSettings::MosaicStitchSettings(std::function<bool()> findGraXpert, QObject* parent)
    : QObject(parent), m_options(WindowDefaults()), m_defaults(WindowDefaults()),
      m_gradient(new EditorGradient(std::move(findGraXpert), this, DegreeDefault)) {
    // The model is filled before its signal is connected, so the starting values don't count as an
    // edit.
    ShowGradient();
    // ShowGradient sets five values one after another; taking the model's values in between would
    // store a mix of old and new ones.
    connect(m_gradient, &EditorGradient::Changed, this, [this] {
        if (!m_showing) {
            TakeGradient();
        }
    });
}

QStringList MosaicStitchSettings::ProjectionChoices() {
    return {QStringLiteral("Gnomonic (TAN · standard sky projection)"),
            QStringLiteral("Stereographic (STG · wide Milky Way fields)")};
}

QStringList MosaicStitchSettings::ScaleChoices() {
    return {QStringLiteral("100% (Native resolution)"), QStringLiteral("75% (Fast wide-field)"),
            QStringLiteral("50% (2×2 binned mosaic)")};
}

// Works on its own copy, so callers can compare what they passed in with what came out, as Edit
// does.
MosaicOptions MosaicStitchSettings::Settled(MosaicOptions options) {
    // Any stored value other than stereographic becomes gnomonic, even one outside the enum.
    if (options.Projection != MosaicProjection::Stereographic) {
        options.Projection = MosaicProjection::GnomonicTan;
    }
    options.ScaleFactor = Scales[ScaleIndexOf(options.ScaleFactor)];
    // Clamped first, then rounded: 0.184 becomes 18.4, then 18, then 0.18. Both bounds are whole
    // percents, so rounding can't leave the range.
    options.FeatherFraction =
        RoundHalfEven(ClampedFinite(options.FeatherFraction, FeatherLow, FeatherHigh, FeatherDefault) * 100) / 100;
    // Steps of a thousandth are tenths of a percent: 0.0254 becomes 25.4, then 25, then 0.025,
    // shown as 2.5.
    options.EdgeCropFraction =
        RoundHalfEven(ClampedFinite(options.EdgeCropFraction, 0, EdgeCropHigh, EdgeCropDefault) * 1000) / 1000;
    options.MaxOutputDimension = std::clamp(options.MaxOutputDimension, SideLow, SideHigh);
    // The method has to be settled before the complexity, whose upper limit depends on it: a
    // stored 6 stays 6 for the sample-free method and becomes 4 for the others.
    options.PanelGradientMethod = EditorGradient::MethodOf(MethodIndexOf(options.PanelGradientMethod));
    options.PanelGradientDegree = std::clamp(options.PanelGradientDegree, 1, DegreeMaxOf(options.PanelGradientMethod));
    options.PanelGradientSmoothing = ClampedFinite(options.PanelGradientSmoothing, 0, 1, SmoothingDefault);
    return options;
}

void MosaicStitchSettings::Load(const MosaicOptions& options) {
    // Stored before ShowGradient, which reads the held record.
    m_options = Settled(options);
    ShowGradient();
    emit ValuesChanged();
}

// Replaces only what a reset goes back to; the values held now stay as they are. The gradient
// model gets its share, since it answers for its own sliders.
void MosaicStitchSettings::SetDefaults(std::optional<MosaicOptions> defaults) {
    m_defaults = defaults ? std::optional(Settled(*defaults)) : std::nullopt;
    m_gradient->SetDefaults(m_defaults ? std::optional(GradientOf(*m_defaults)) : std::nullopt);
}

// Uses the same rounding as the percent getters, so a reset lands on a value the slider can show.
// Names other than the two here have no default.
std::optional<double> MosaicStitchSettings::DefaultOf(const QString& name) const {
    if (!m_defaults) {
        return std::nullopt;
    }
    if (name == QLatin1String("FeatherPercent")) {
        return RoundHalfEven(m_defaults->FeatherFraction * 100);
    }
    if (name == QLatin1String("EdgeCropPercent")) {
        return RoundHalfEven(m_defaults->EdgeCropFraction * 1000) / 10;
    }
    return std::nullopt;
}

// Every user edit ends here. The comparison uses the settled values, so setting what is already
// held raises nothing, which also stops a binding that writes its own value back.
void MosaicStitchSettings::Edit(const MosaicOptions& edited) {
    const MosaicOptions settled = Settled(edited);
    if (settled == m_options) {
        // A value that settles to the one held (18.4 % to 18 %) shows the held one again.
        if (!(edited == settled)) {
            emit ValuesChanged();
        }
        return;
    }
    // Stored before the signals, because listeners read the new values through the getters.
    m_options = settled;
    emit ValuesChanged();
    emit Changed();
}

// The member pointer picks the field, and the rest of the record goes along unchanged. The
// template can be defined here because it is private and used only by the setters below.
template <typename Field> void MosaicStitchSettings::EditField(Field MosaicOptions::*field, Field value) {
    MosaicOptions edited = m_options;
    edited.*field = value;
    Edit(edited);
}

void MosaicStitchSettings::ShowGradient() {
    // Raised for the whole function, so the handler connected in the constructor ignores the
    // model's changes.
    const ScopedFlag showing(m_showing);
    const GradientValues values = GradientOf(m_options);
    // The method first: it may lower the complexity, which the record's then replaces.
    m_gradient->SetMethodIndex(values.MethodIndex);
    m_gradient->SetDivide(values.Divide);
    m_gradient->SetLocal(values.Local);
    m_gradient->SetSmoothing(values.Smoothing);
    m_gradient->SetDegree(values.Degree);
}

void MosaicStitchSettings::TakeGradient() {
    const GradientValues shown = m_gradient->Values();
    MosaicOptions edited = m_options;
    edited.PanelGradientMethod = EditorGradient::MethodOf(shown.MethodIndex);
    const int degreeMax = DegreeMaxOf(edited.PanelGradientMethod);
    // Clamped before the cast, as converting a NaN or an out-of-range double to int is undefined.
    // With a limit of 4, a shown 6 becomes 4; half-even rounding takes 2.5 to 2 and 3.5 to 4.
    edited.PanelGradientDegree =
        static_cast<int>(RoundHalfEven(ClampedFinite(shown.Degree, 1, degreeMax, DegreeDefault)));
    edited.PanelGradientSmoothing = shown.Smoothing;
    edited.PanelGradientDivide = shown.Divide;
    edited.PanelGradientLocal = shown.Local;
    // The model is shown again even when Edit stored nothing, since it may still hold the
    // unsettled value.
    Edit(edited);
    // A complexity of 2.5 shows as the 2 it stitches with, a method beyond the list as the built-in fit.
    ShowGradient();
}

QObject* MosaicStitchSettings::PanelGradientObject() const {
    return m_gradient;
}

int MosaicStitchSettings::ProjectionIndex() const {
    return m_options.Projection == MosaicProjection::Stereographic ? 1 : 0;
}

// Any index but 1 means gnomonic, including the -1 of a list with nothing selected.
void MosaicStitchSettings::SetProjectionIndex(int index) {
    EditField(&MosaicOptions::Projection, index == 1 ? MosaicProjection::Stereographic : MosaicProjection::GnomonicTan);
}

int MosaicStitchSettings::ScaleIndex() const {
    return ScaleIndexOf(m_options.ScaleFactor);
}

void MosaicStitchSettings::SetScaleIndex(int index) {
    // The index is checked before it reaches the array: -1 or 3 gives the full scale.
    EditField(&MosaicOptions::ScaleFactor, index == 1 || index == 2 ? Scales[index] : Scales[0]);
}

double MosaicStitchSettings::FeatherPercent() const {
    // Rounding removes the binary remainder of the product: 0.07 * 100 comes out slightly above 7.
    return RoundHalfEven(m_options.FeatherFraction * 100);
}

void MosaicStitchSettings::SetFeatherPercent(double value) {
    EditField(&MosaicOptions::FeatherFraction, value / 100);
}

double MosaicStitchSettings::EdgeCropPercent() const {
    // 0.025 becomes 25, then 2.5, which keeps one decimal.
    return RoundHalfEven(m_options.EdgeCropFraction * 1000) / 10;
}

void MosaicStitchSettings::SetEdgeCropPercent(double value) {
    EditField(&MosaicOptions::EdgeCropFraction, value / 100);
}

void MosaicStitchSettings::SetFlattenPanelsFirst(bool value) {
    EditField(&MosaicOptions::FlattenPanelsFirst, value);
}

void MosaicStitchSettings::SetEqualizeBackground(bool value) {
    EditField(&MosaicOptions::EqualizeBackground, value);
}

void MosaicStitchSettings::SetMultiBandBlend(bool value) {
    EditField(&MosaicOptions::MultiBandBlend, value);
}

void MosaicStitchSettings::SetEqualizePanelFrameCounts(bool value) {
    EditField(&MosaicOptions::EqualizePanelFrameCounts, value);
}

void MosaicStitchSettings::SetMaxDimension(int value) {
    // Out-of-range sides are held in Settled: 1000 becomes 2048 and 30000 becomes 20000.
    EditField(&MosaicOptions::MaxOutputDimension, value);
}

} // namespace halvorn::app
