/*
 * Applies changes to the looks of the two layers and keeps the history in step with them. A change
 * goes through ChangeLook, which edits the active layer's entry in m_looks, hands both looks to
 * the pipeline, asks for a render and then records the step. The resets take the same path or
 * record directly, and reload the controls afterwards because ChangeLook leaves those alone. Index
 * 0 is the picture and index 1 the stars, in m_looks as in each step's saved looks.
 */
#include "viewmodels/editor/EditorViewModel.h"

#include "viewmodels/editor/LookTexts.h"

#include <chrono>
#include <map>

namespace halvorn::app {

namespace {

// Changes of one setting closer together than this are one history step.
constexpr std::chrono::milliseconds MergeWindow{2500};

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void EditorViewModel::ChangeLook(const std::function<LayerLook(LayerLook)>& change, const std::optional<QString>& label,
                                 const std::string& key) {
    // Read once, so the edit and the history step go to the same layer. RecordLook compares
    // m_looks with the saved steps and so has to run after the assignment.
    const int layer = ActiveLayerIndex();
    m_looks[layer] = change(m_looks[layer]);
    PushLooks();
    RequestRender();
    RecordLook(layer, label, key);
}

// Adds a step, folds the change into the newest one, or removes that one. m_steps must not be
// empty and m_stepIndex must point into it, as neither is checked.
void EditorViewModel::RecordLook(int layer, const std::optional<QString>& label, const std::string& key) {
    // The layer is part of the key, so "auto" on the picture ("look0:auto") never merges with
    // "auto" on the stars ("look1:auto").
    const std::string stepKey = "look" + std::to_string(layer) + ":" + key;
    const int last = static_cast<int>(m_steps.size()) - 1;
    const EditState& newest = m_steps.back();
    // The first step is never merged into, since it has none before it to compare with. Each merge
    // renews Taken, so the window slides: changes at 0, 2 and 4 seconds make one step, while a gap
    // of exactly 2.5 seconds starts another.
    const bool merging = m_stepIndex == last && m_stepIndex > 0 && newest.Key == stepKey &&
                         m_services.Services.Clock.Now() - newest.Taken < MergeWindow;
    // A merged step describes the whole move, so it is measured from the step before it: 1.0 to
    // 1.2 to 1.5 is compared as 1.0 to 1.5.
    const EditState& compared = merging ? m_steps[m_stepIndex - 1] : m_steps[m_stepIndex];
    const std::string text = Describe(compared.Looks[layer], m_looks[layer], layer);
    if (text.empty()) {
        // The setting is back where the merged step began, so that step goes: with step 3 current,
        // it is popped and step 2 becomes current.
        if (merging) {
            m_steps.pop_back();
            --m_stepIndex;
            RefreshHistory();
        }
        return;
    }
    // A label replaces only the wording; the description above has already decided whether there
    // is a step.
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

void EditorViewModel::LoadLook() {
    RefreshLookLayer();
    m_lookControls->Load(m_looks[ActiveLayerIndex()]);
    emit IsColourChanged();
}

void EditorViewModel::RefreshLookLayer() {
    m_lookControls->SetLayer(EditorLookControls::Layer{
        .IsColour = IsColour(), .IsStars = StarsActive(), .IsMerged = IsMergedLayer()});
}

void EditorViewModel::PushLooks() {
    m_pipeline->SetLook(m_looks[0]);
    m_pipeline->SetStarsLook(m_looks[1]);
}

// The stars keep their own base even when the picture is marked as already stretched. The mark is
// read from the current picture look, so the base must be taken before m_looks[0] is overwritten.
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
    // The current step already holds this look, so a second reset in a row adds nothing to the
    // history.
    if (m_steps[m_stepIndex].Looks[layer] == m_looks[layer]) {
        return;
    }
    Record(LayerName() + QStringLiteral(": reset stretch, curves and color"), std::nullopt);
}

void EditorViewModel::ResetStretch() {
    // Only the stretch fields are copied from the base, so the current curves and colors survive.
    // The lambda may refer to this local because ChangeLook calls it before returning.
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
    // Whichever page is shown gets reset, not just saturation: 2 sets the six hues to 0, 1 the
    // brightnesses to 1, anything else the saturations to 1. Each page has its own key, so quick
    // resets of two pages stay separate steps.
    const int shown = m_lookControls->ByColorPage();
    const Page& page = shown == 2 ? Hue : shown == 1 ? Lum : Sat;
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

// The first source that knows the name wins, and the table comes last. An empty result means an
// unknown name, which differs from a default of 0 such as that of BlurHalos.
std::optional<double> EditorViewModel::DefaultOf(const QString& name) const {
    if (const std::optional<double> look = m_lookControls->DefaultOf(name)) {
        return look;
    }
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
    const auto found = ToolDefaults.find(name.toStdString());
    if (found == ToolDefaults.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace halvorn::app
