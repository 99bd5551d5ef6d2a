/*
 * Keeps a bindable copy of one layer's look and translates between the look's fields and the
 * controls' values. A control's setter updates the copy, signals, then hands the editor a function
 * that edits the look; loading runs through the same setters with m_loading raised, so nothing is
 * sent back. The per-property code is generated from the property list, with a small conversion
 * struct for each kind of value. SetLayer has to run before Load when the layer changes, because
 * the layer decides the brightness ceiling that Load applies.
 */
#include "viewmodels/editor/EditorLookControls.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/common/ScopedFlag.h"

#include <QPointF>

#include <algorithm>
#include <utility>
#include <vector>

namespace halvorn::app {

namespace {

// Six sixths of 60 degrees make the full turn of 360.
constexpr double DegreesPerSixth = 60;
// The brightness slider's range: wider on the stars layer and the merged picture, which start brighter.
constexpr double BrightnessFloor = 0.02;
constexpr double BrightnessCeilingWide = 0.9;
constexpr double BrightnessCeiling = 0.6;

// How each kind of property maps onto its look field (the conversions of the property list).
struct Plain {
    // The conversions share this shape so that the macros below can call any of them: Load gets
    // the whole look, the field and the brightness ceiling, and each ignores what it has no use
    // for.
    static double Load(const LayerLook&, double field, double) { return field; }
    static void Store(LayerLook&, double& field, double value) { field = value; }
    static std::optional<double> Default(double field) { return field; }
};
struct Held {
    static double Load(const LayerLook&, double field, double ceiling) {
        // Limits just the value shown. With a ceiling of 0.6, a field of 0.75 loads as 0.6 while
        // the look keeps 0.75, since loading makes no change of the look.
        return std::clamp(field, BrightnessFloor, ceiling);
    }
    static void Store(LayerLook&, double& field, double value) { field = value; }
    static std::optional<double> Default(double field) { return field; }
};
struct Degrees {
    // A field of 0.5 shows as 30 degrees, and 30 is stored back as 0.5.
    static double Load(const LayerLook&, double field, double) { return field * DegreesPerSixth; }
    static void Store(LayerLook&, double& field, double value) { field = value / DegreesPerSixth; }
    static std::optional<double> Default(double field) { return field * DegreesPerSixth; }
};
struct ModeIndex {
    static int Load(const LayerLook&, StretchMode field, double) { return field == StretchMode::Mtf ? 1 : 0; }
    static void Store(LayerLook&, StretchMode& field, int value) {
        field = value == 1 ? StretchMode::Mtf : StretchMode::Hypermetric;
    }
    // An index has no default to offer, so DefaultOf answers for it as it does for an unknown
    // name.
    static std::optional<double> Default(StretchMode) { return std::nullopt; }
};
struct StarIndex {
    static int Load(const LayerLook&, StarReduceMethod field, double) {
        return field == StarReduceMethod::Star ? 1 : 0;
    }
    static void Store(LayerLook&, StarReduceMethod& field, int value) {
        field = value == 1 ? StarReduceMethod::Star : StarReduceMethod::Halo;
    }
    static std::optional<double> Default(StarReduceMethod) { return std::nullopt; }
};
struct ScnrIndex {
    static int Load(const LayerLook& look, ScnrMethod field, double) {
        // Two settings packed in one index: magenta with the maximum neutral gives 2 + 1 = 3,
        // magenta with the average neutral gives 2.
        return (look.ScnrMagenta ? 2 : 0) + (field == ScnrMethod::MaximumNeutral ? 1 : 0);
    }
    static void Store(LayerLook& look, ScnrMethod& field, int value) {
        // The reverse of Load: 3 is odd and at least 2, so it stores the maximum neutral and
        // magenta; 1 stores the maximum neutral without magenta. This is why Store takes the look
        // as well as the field.
        field = value % 2 != 0 ? ScnrMethod::MaximumNeutral : ScnrMethod::AverageNeutral;
        look.ScnrMagenta = value >= 2;
    }
    static std::optional<double> Default(ScnrMethod) { return std::nullopt; }
};

} // namespace

// The callbacks are called without a check for being set, and an empty std::function throws when
// called, so the editor has to fill in each one.
EditorLookControls::EditorLookControls(Editor editor, QObject* parent) : QObject(parent), m_editor(std::move(editor)) {}

void EditorLookControls::SetLayer(const Layer& layer) {
    struct Shown {
        QString Title;
        QString Brightness;
        double Ceiling;
        QString Compress;
        QString CompressTip;
        bool Grip;
        bool Unlinked;
        bool Halo;
    };
    // Takes what the current m_layer makes visible, so that the same getters serve for both sides
    // of the comparison.
    const auto shown = [this] {
        return Shown{StretchSectionTitle(),  BrightnessLabel(),     BrightnessMax(),        HighlightCompressLabel(),
                     HighlightCompressTip(), ShowLinearColorGrip(), ShowUnlinkedChannels(), ShowHaloMagenta()};
    };
    const Shown before = shown();
    // Must stand between the two snapshots, and before the signals, so that handlers reading the
    // getters see the new layer. Going from a colour picture to its stars layer, for example, the
    // ceiling goes from 0.6 to 0.9 and the unlinked channels row gives way to the halo row, while
    // the title and the colour grip stay and are not announced.
    m_layer = layer;
    const Shown after = shown();
    if (after.Title != before.Title) {
        emit StretchSectionTitleChanged();
    }
    if (after.Brightness != before.Brightness) {
        emit BrightnessLabelChanged();
    }
    if (after.Ceiling != before.Ceiling) {
        emit BrightnessMaxChanged();
    }
    if (after.Compress != before.Compress) {
        emit HighlightCompressLabelChanged();
    }
    if (after.CompressTip != before.CompressTip) {
        emit HighlightCompressTipChanged();
    }
    if (after.Grip != before.Grip) {
        emit ShowLinearColorGripChanged();
    }
    if (after.Unlinked != before.Unlinked) {
        emit ShowUnlinkedChannelsChanged();
    }
    if (after.Halo != before.Halo) {
        emit ShowHaloMagentaChanged();
    }
}

void EditorLookControls::Change(const LookChange& change, const std::string& key) {
    // Setters run during a load too; without this test, showing a look would ask the editor to
    // change it.
    if (!m_loading) {
        m_editor.ChangeLook(change, std::nullopt, key);
    }
}

// Generates one setter per property. An unchanged value returns early, so a binding that writes
// back what it was just told ends there, with no signal and no change. The value is captured by
// copy and written into whichever look the editor passes in, leaving that look's other settings
// alone.
#define HALVORN_LOOK_SETTER(type, name, field, key, conversion)                                                        \
    void EditorLookControls::Set##name(type value) {                                                                   \
        if (!Assign(m_values.name, value)) {                                                                           \
            return;                                                                                                    \
        }                                                                                                              \
        emit name##Changed();                                                                                          \
        Change(                                                                                                        \
            [value](LayerLook look) {                                                                                  \
                conversion::Store(look, look.field, value);                                                            \
                return look;                                                                                           \
            },                                                                                                         \
            key);                                                                                                      \
    }
HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_SETTER)
#undef HALVORN_LOOK_SETTER

void EditorLookControls::Load(const LayerLook& look) {
    // Holds Change back for the rest of this function, including the curve set at the end.
    const ScopedFlag loading(m_loading);
    // Comes from m_layer, not from the look passed in.
    const double ceiling = BrightnessMax();
// Going through the setters means that just the properties whose value differs are announced.
#define HALVORN_LOOK_LOAD(type, name, field, key, conversion)                                                          \
    Set##name(static_cast<type>(conversion::Load(look, look.field, ceiling)));
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_LOAD)
#undef HALVORN_LOOK_LOAD
    SetCurrentCurve(CurveOf(look, m_curveChannel));
}

// Returns a reference into the look, valid as long as that look lives. Any channel outside 1-3
// gives the master curve.
const ToneCurve& EditorLookControls::CurveOf(const LayerLook& look, int channel) {
    switch (channel) {
    case 1:
        return look.Red;
    case 2:
        return look.Green;
    case 3:
        return look.Blue;
    default:
        return look.Master;
    }
}

void EditorLookControls::SetCurveChannel(int channel) {
    // The channel is stored before the curve is swapped, because SetCurrentCurve and CurveColor
    // read it.
    if (!Assign(m_curveChannel, channel)) {
        return;
    }
    emit CurveChannelChanged();
    emit CurveColorChanged();
    {
        // Showing another channel's curve is no edit. The inner block ends the flag before
        // ChannelChosen runs, so the editor is not called back in the loading state.
        const ScopedFlag loading(m_loading);
        SetCurrentCurve(CurveOf(m_editor.ActiveLook(), channel));
    }
    m_editor.ChannelChosen(m_curveChannel);
}

void EditorLookControls::SetCurrentCurve(const ToneCurve& curve) {
    if (!Assign(m_currentCurve, curve)) {
        return;
    }
    emit CurrentCurveChanged();
    const int channel = m_curveChannel;
    // The key carries the channel, such as "curve2" for green, so edits of different channels do
    // not merge into one step.
    Change(
        [&curve, channel](LayerLook look) {
            switch (channel) {
            case 1:
                look.Red = curve;
                break;
            case 2:
                look.Green = curve;
                break;
            case 3:
                look.Blue = curve;
                break;
            default:
                look.Master = curve;
                break;
            }
            return look;
        },
        "curve" + std::to_string(channel));
}

QVariantList EditorLookControls::CurrentCurvePoints() const {
    QVariantList points;
    for (const CurvePoint& point : m_currentCurve.Points()) {
        points.push_back(QPointF(point.X, point.Y));
    }
    return points;
}

void EditorLookControls::SetCurrentCurvePoints(const QVariantList& points) {
    std::vector<CurvePoint> curve;
    for (const QVariant& point : points) {
        // An entry that cannot be converted to a point becomes (0, 0).
        const QPointF p = point.toPointF();
        curve.push_back(CurvePoint{p.x(), p.y()});
    }
    SetCurrentCurve(ToneCurve(curve));
}

QColor EditorLookControls::CurveColor() const {
    switch (m_curveChannel) {
    case 1:
        return QColor(0xF0, 0x6A, 0x6A);
    case 2:
        return QColor(0x5F, 0xD0, 0x6E);
    case 3:
        return QColor(0x6A, 0x9B, 0xF5);
    default:
        return QColor(0xE6, 0xED, 0xF3);
    }
}

void EditorLookControls::SetByColorPage(int page) {
    if (!Assign(m_byColorPage, page)) {
        return;
    }
    emit ByColorPageChanged();
    // The three flags are announced on each page change, though one of them keeps its value: from
    // page 0 to 1, HueShowsHue stays false.
    emit HueShowsSaturationChanged();
    emit HueShowsBrightnessChanged();
    emit HueShowsHueChanged();
}

QString EditorLookControls::StretchSectionTitle() const {
    return m_layer.IsMerged ? QStringLiteral("TONE & LEVELS (MERGED)") : QStringLiteral("STRETCH");
}

QString EditorLookControls::BrightnessLabel() const {
    // Tested first, so the stars wording wins over the merged one.
    if (m_layer.IsStars) {
        return QStringLiteral("Star brightness");
    }
    return m_layer.IsMerged ? QStringLiteral("Midtones") : QStringLiteral("Background");
}

double EditorLookControls::BrightnessMin() {
    return BrightnessFloor;
}

double EditorLookControls::BrightnessMax() const {
    return m_layer.IsStars || m_layer.IsMerged ? BrightnessCeilingWide : BrightnessCeiling;
}

QString EditorLookControls::HighlightCompressLabel() const {
    return m_layer.IsStars ? QStringLiteral("Star tightness") : QStringLiteral("Multiscale");
}

QString EditorLookControls::HighlightCompressTip() const {
    return m_layer.IsStars ? QStringLiteral("Tucks in faint star halos so stars stay small and sharp")
                           : QStringLiteral("Multiscale adaptive contrast (B3-spline wavelets): holds back bright "
                                            "galaxy and nebula cores while revealing fine spiral-arm and filament "
                                            "detail");
}

// The name must match the property's exactly, case included. The default is in the control's
// units: for "HueRed", a base field of 0.25 gives 15 degrees.
std::optional<double> EditorLookControls::DefaultOf(const QString& name) const {
    // The callback returns the look by value, so one copy is taken here and serves the whole chain
    // of comparisons.
    const LayerLook base = m_editor.BaseLook();
    const std::string property = name.toStdString();
#define HALVORN_LOOK_DEFAULT(type, name, field, key, conversion)                                                       \
    if (property == #name) {                                                                                           \
        return conversion::Default(base.field);                                                                        \
    }
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_DEFAULT)
#undef HALVORN_LOOK_DEFAULT
    return std::nullopt;
}

} // namespace halvorn::app
