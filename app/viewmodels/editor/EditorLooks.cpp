#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/LookTexts.h"

#include <QPointF>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string_view>

namespace halvorn::app {

namespace {

constexpr double DegreesPerSixth = 60;
// Changes of one setting closer together than this are one history step.
constexpr std::chrono::milliseconds MergeWindow{2500};

// How each kind of property maps onto its look field (the conversions of the property list).
struct Plain {
    static double Load(const LayerLook&, double field, double) { return field; }
    static void Store(LayerLook&, double& field, double value) { field = value; }
    static std::optional<double> Default(double field) { return field; }
};
struct Held {
    static double Load(const LayerLook&, double field, double ceiling) { return std::clamp(field, 0.02, ceiling); }
    static void Store(LayerLook&, double& field, double value) { field = value; }
    static std::optional<double> Default(double field) { return field; }
};
struct Degrees {
    static double Load(const LayerLook&, double field, double) { return field * DegreesPerSixth; }
    static void Store(LayerLook&, double& field, double value) { field = value / DegreesPerSixth; }
    static std::optional<double> Default(double field) { return field * DegreesPerSixth; }
};
struct ModeIndex {
    static int Load(const LayerLook&, StretchMode field, double) { return field == StretchMode::Mtf ? 1 : 0; }
    static void Store(LayerLook&, StretchMode& field, int value) {
        field = value == 1 ? StretchMode::Mtf : StretchMode::Hypermetric;
    }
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
        return (look.ScnrMagenta ? 2 : 0) + (field == ScnrMethod::MaximumNeutral ? 1 : 0);
    }
    static void Store(LayerLook& look, ScnrMethod& field, int value) {
        field = value % 2 != 0 ? ScnrMethod::MaximumNeutral : ScnrMethod::AverageNeutral;
        look.ScnrMagenta = value >= 2;
    }
    static std::optional<double> Default(ScnrMethod) { return std::nullopt; }
};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

#define HALVORN_LOOK_SETTER(type, name, field, key, conversion)                                                        \
    void EditorViewModel::Set##name(type value) {                                                                      \
        if (!Assign(m_lookValues.name, value)) {                                                                       \
            return;                                                                                                    \
        }                                                                                                              \
        emit name##Changed();                                                                                          \
        ChangeLook(                                                                                                    \
            [value](LayerLook look) {                                                                                  \
                conversion::Store(look, look.field, value);                                                            \
                return look;                                                                                           \
            },                                                                                                         \
            std::nullopt, key);                                                                                        \
    }
HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_SETTER)
#undef HALVORN_LOOK_SETTER

void EditorViewModel::ChangeLook(const std::function<LayerLook(LayerLook)>& change, const std::optional<QString>& label,
                                 const std::string& key) {
    if (m_loadingLook) {
        return;
    }
    const int layer = ActiveLayerIndex();
    m_looks[layer] = change(m_looks[layer]);
    PushLooks();
    RequestRender();
    RecordLook(layer, label, key);
}

void EditorViewModel::RecordLook(int layer, const std::optional<QString>& label, const std::string& key) {
    const std::string stepKey = "look" + std::to_string(layer) + ":" + key;
    const int last = static_cast<int>(m_steps.size()) - 1;
    const EditState& newest = m_steps.back();
    const bool merging = m_stepIndex == last && m_stepIndex > 0 && newest.Key == stepKey &&
                         m_services.Services.Clock.Now() - newest.Taken < MergeWindow;
    const EditState& compared = merging ? m_steps[m_stepIndex - 1] : m_steps[m_stepIndex];
    const std::string text = Describe(compared.Looks[layer], m_looks[layer], layer);
    if (text.empty()) {
        if (merging) {
            m_steps.pop_back();
            --m_stepIndex;
            RefreshHistory();
        }
        return;
    }
    const QString stepText =
        label.value_or((layer == 1 ? QStringLiteral("Stars: ") : QStringLiteral("Picture: ")) + Q(text));
    if (!merging) {
        Record(stepText, stepKey);
        return;
    }
    EditState& step = m_steps.back();
    step.Looks = m_looks;
    step.Text = stepText.toStdString();
    step.Time = QDateTime::currentDateTime();
    step.Taken = m_services.Services.Clock.Now();
    // The merged step shows other looks than any saved before it.
    step.Serial = ++m_stepSerials;
    RefreshHistory();
}

std::string EditorViewModel::Describe(const LayerLook& before, const LayerLook& after, int layer) const {
    return DescribeLookChange(before, after, layer, m_services.Culture);
}

std::span<const EditorViewModel::Announcement> EditorViewModel::LoadLookAnnounces() {
    static constexpr Announcement list[] = {&EditorViewModel::IsColourChanged, &EditorViewModel::ShowHaloMagentaChanged,
                                            &EditorViewModel::ShowUnlinkedChannelsChanged};
    return list;
}

void EditorViewModel::LoadLook() {
    m_loadingLook = true;
    struct Guard {
        bool& Flag;
        ~Guard() { Flag = false; }
    } guard{m_loadingLook};
    const LayerLook& look = m_looks[ActiveLayerIndex()];
    const double ceiling = BrightnessMax();
#define HALVORN_LOOK_LOAD(type, name, field, key, conversion)                                                          \
    Set##name(static_cast<type>(conversion::Load(look, look.field, ceiling)));
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_LOAD)
#undef HALVORN_LOOK_LOAD
    SetCurrentCurve(CurveOf(look, m_curveChannel));
    Announce(LoadLookAnnounces());
}

void EditorViewModel::PushLooks() {
    m_pipeline->SetLook(m_looks[0]);
    m_pipeline->SetStarsLook(m_looks[1]);
}

LayerLook EditorViewModel::BaseLook(LayerKind kind) const {
    if (kind != LayerKind::Stars && m_looks[0].IsPreStretched) {
        return LayerLook::IdentityMerged();
    }
    return m_baseLooks[kind == LayerKind::Stars ? 1 : 0];
}

void EditorViewModel::ResetLook() {
    const int layer = ActiveLayerIndex();
    m_looks[layer] = BaseLook(layer == 1 ? LayerKind::Stars : LayerKind::Sky);
    PushLooks();
    LoadLook();
    RequestRender();
    if (m_steps[m_stepIndex].Looks[layer] == m_looks[layer]) {
        return;
    }
    Record(LayerName() + QStringLiteral(": reset stretch, curves and color"), std::nullopt);
}

void EditorViewModel::ResetStretch() {
    const LayerLook base = BaseLook(StarsActive() ? LayerKind::Stars : LayerKind::Sky);
    ChangeLook(
        [&base](LayerLook look) {
            look.Mode = base.Mode;
            look.Brightness = base.Brightness;
            look.BlackClip = base.BlackClip;
            look.White = base.White;
            look.HighlightCompress = base.HighlightCompress;
            look.ColorKeep = base.ColorKeep;
            look.CoreSoftness = base.CoreSoftness;
            look.ChannelStretch = base.ChannelStretch;
            return look;
        },
        LayerName() + QStringLiteral(": automatic stretch"), "auto");
    LoadLook();
}

void EditorViewModel::ResetColorSaturation() {
    struct Page {
        double LayerLook::*Fields[6];
        double Value;
        const char* Suffix;
        const char* Key;
    };
    static const Page Hue{{&LayerLook::HueRed, &LayerLook::HueYellow, &LayerLook::HueGreen, &LayerLook::HueCyan,
                           &LayerLook::HueBlue, &LayerLook::HueMagenta},
                          0,
                          ": reset color hue",
                          "hueReset"};
    static const Page Lum{{&LayerLook::LumRed, &LayerLook::LumYellow, &LayerLook::LumGreen, &LayerLook::LumCyan,
                           &LayerLook::LumBlue, &LayerLook::LumMagenta},
                          1,
                          ": reset color brightness",
                          "lumReset"};
    static const Page Sat{{&LayerLook::SatRed, &LayerLook::SatYellow, &LayerLook::SatGreen, &LayerLook::SatCyan,
                           &LayerLook::SatBlue, &LayerLook::SatMagenta},
                          1,
                          ": reset color saturation",
                          "satReset"};
    const Page& page = m_byColorPage == 2 ? Hue : m_byColorPage == 1 ? Lum : Sat;
    ChangeLook(
        [&page](LayerLook look) {
            for (double LayerLook::*field : page.Fields) {
                look.*field = page.Value;
            }
            return look;
        },
        LayerName() + QString::fromUtf8(page.Suffix), page.Key);
    LoadLook();
}

const ToneCurve& EditorViewModel::CurveOf(const LayerLook& look, int channel) {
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

std::span<const EditorViewModel::Announcement> EditorViewModel::CurveChannelAnnounces() {
    static constexpr Announcement list[] = {&EditorViewModel::CurveColorChanged};
    return list;
}

void EditorViewModel::SetCurveChannel(int channel) {
    if (!Assign(m_curveChannel, channel)) {
        return;
    }
    emit CurveChannelChanged();
    Announce(CurveChannelAnnounces());
    m_loadingLook = true;
    struct Guard {
        bool& Flag;
        ~Guard() { Flag = false; }
    } guard{m_loadingLook};
    SetCurrentCurve(CurveOf(m_looks[ActiveLayerIndex()], channel));
    m_view->ShowChannel(m_curveChannel);
}

void EditorViewModel::SetCurrentCurve(const ToneCurve& curve) {
    if (!Assign(m_currentCurve, curve)) {
        return;
    }
    emit CurrentCurveChanged();
    const int channel = m_curveChannel;
    ChangeLook(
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
        std::nullopt, "curve" + std::to_string(channel));
}

QVariantList EditorViewModel::CurrentCurvePoints() const {
    QVariantList points;
    for (const CurvePoint& point : m_currentCurve.Points()) {
        points.push_back(QPointF(point.X, point.Y));
    }
    return points;
}

void EditorViewModel::SetCurrentCurvePoints(const QVariantList& points) {
    std::vector<CurvePoint> curve;
    for (const QVariant& point : points) {
        const QPointF p = point.toPointF();
        curve.push_back(CurvePoint{p.x(), p.y()});
    }
    SetCurrentCurve(ToneCurve(curve));
}

QColor EditorViewModel::CurveColor() const {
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

std::span<const EditorViewModel::Announcement> EditorViewModel::ByColorPageAnnounces() {
    static constexpr Announcement list[] = {&EditorViewModel::HueShowsSaturationChanged,
                                            &EditorViewModel::HueShowsBrightnessChanged,
                                            &EditorViewModel::HueShowsHueChanged};
    return list;
}

void EditorViewModel::SetByColorPage(int page) {
    if (!Assign(m_byColorPage, page)) {
        return;
    }
    emit ByColorPageChanged();
    Announce(ByColorPageAnnounces());
}

std::optional<double> EditorViewModel::DefaultOf(const QString& name) const {
    const LayerLook base = BaseLook(StarsActive() ? LayerKind::Stars : LayerKind::Sky);
    const std::string property = name.toStdString();
#define HALVORN_LOOK_DEFAULT(type, name, field, key, conversion)                                                       \
    if (property == #name) {                                                                                           \
        return conversion::Default(base.field);                                                                        \
    }
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_DEFAULT)
#undef HALVORN_LOOK_DEFAULT
    if (const std::optional<double> turn = m_canvasTools->DefaultOf(name)) {
        return turn;
    }
    // The sliders of the tools, the frame and the notes.
    static const std::map<std::string, double, std::less<>> ToolDefaults{
        {"GradientSmoothness", 1.0}, {"GradientSmoothing", 0.3}, {"GradientDegree", 1.0}, {"BlurStars", 0.5},
        {"BlurNonstellar", 0.5},     {"BlurHalos", 0},           {"BlurPsf", 3.0},        {"FrameTextSize", 1.0},
        {"FrameBorder", 1.0},        {"LogoSize", 10.0},         {"LogoOpacity", 0.9},    {"NotesDensity", 0.7},
        {"NotesTextSize", 1.0},
    };
    const auto found = ToolDefaults.find(property);
    if (found == ToolDefaults.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace halvorn::app
