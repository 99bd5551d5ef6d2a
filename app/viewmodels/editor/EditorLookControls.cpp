#include "viewmodels/editor/EditorLookControls.h"

#include "viewmodels/editor/EditorViewModel.h"

namespace halvorn::app {

EditorLookControls::EditorLookControls(EditorViewModel& editor) : QObject(&editor), m_editor(editor) {
#define HALVORN_LOOK_RELAY(type, name, field, key, conversion)                                                         \
    connect(&editor, &EditorViewModel::name##Changed, this, &EditorLookControls::name##Changed);
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_RELAY)
#undef HALVORN_LOOK_RELAY
    connect(&editor, &EditorViewModel::CurveChannelChanged, this, &EditorLookControls::CurveChannelChanged);
    connect(&editor, &EditorViewModel::CurrentCurveChanged, this, &EditorLookControls::CurrentCurveChanged);
    connect(&editor, &EditorViewModel::CurveColorChanged, this, &EditorLookControls::CurveColorChanged);
    connect(&editor, &EditorViewModel::ByColorPageChanged, this, &EditorLookControls::ByColorPageChanged);
    connect(&editor, &EditorViewModel::HueShowsSaturationChanged, this,
            &EditorLookControls::HueShowsSaturationChanged);
    connect(&editor, &EditorViewModel::HueShowsBrightnessChanged, this,
            &EditorLookControls::HueShowsBrightnessChanged);
    connect(&editor, &EditorViewModel::HueShowsHueChanged, this, &EditorLookControls::HueShowsHueChanged);
    connect(&editor, &EditorViewModel::StretchSectionTitleChanged, this,
            &EditorLookControls::StretchSectionTitleChanged);
    connect(&editor, &EditorViewModel::BrightnessLabelChanged, this, &EditorLookControls::BrightnessLabelChanged);
    connect(&editor, &EditorViewModel::BrightnessMinChanged, this, &EditorLookControls::BrightnessMinChanged);
    connect(&editor, &EditorViewModel::BrightnessMaxChanged, this, &EditorLookControls::BrightnessMaxChanged);
    connect(&editor, &EditorViewModel::HighlightCompressLabelChanged, this,
            &EditorLookControls::HighlightCompressLabelChanged);
    connect(&editor, &EditorViewModel::HighlightCompressTipChanged, this,
            &EditorLookControls::HighlightCompressTipChanged);
    connect(&editor, &EditorViewModel::ShowLinearColorGripChanged, this,
            &EditorLookControls::ShowLinearColorGripChanged);
    connect(&editor, &EditorViewModel::ShowUnlinkedChannelsChanged, this,
            &EditorLookControls::ShowUnlinkedChannelsChanged);
    connect(&editor, &EditorViewModel::ShowHaloMagentaChanged, this, &EditorLookControls::ShowHaloMagentaChanged);
}

#define HALVORN_LOOK_FORWARD(type, name, field, key, conversion)                                                       \
    type EditorLookControls::name() const {                                                                            \
        return m_editor.name();                                                                                        \
    }                                                                                                                  \
    void EditorLookControls::Set##name(type value) {                                                                   \
        m_editor.Set##name(value);                                                                                     \
    }
HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_FORWARD)
#undef HALVORN_LOOK_FORWARD

int EditorLookControls::CurveChannel() const {
    return m_editor.CurveChannel();
}

void EditorLookControls::SetCurveChannel(int channel) {
    m_editor.SetCurveChannel(channel);
}

QVariantList EditorLookControls::CurrentCurvePoints() const {
    return m_editor.CurrentCurvePoints();
}

void EditorLookControls::SetCurrentCurvePoints(const QVariantList& points) {
    m_editor.SetCurrentCurvePoints(points);
}

QColor EditorLookControls::CurveColor() const {
    return m_editor.CurveColor();
}

int EditorLookControls::ByColorPage() const {
    return m_editor.ByColorPage();
}

void EditorLookControls::SetByColorPage(int page) {
    m_editor.SetByColorPage(page);
}

bool EditorLookControls::HueShowsSaturation() const {
    return m_editor.HueShowsSaturation();
}

bool EditorLookControls::HueShowsBrightness() const {
    return m_editor.HueShowsBrightness();
}

bool EditorLookControls::HueShowsHue() const {
    return m_editor.HueShowsHue();
}

QString EditorLookControls::StretchSectionTitle() const {
    return m_editor.StretchSectionTitle();
}

QString EditorLookControls::BrightnessLabel() const {
    return m_editor.BrightnessLabel();
}

double EditorLookControls::BrightnessMin() const {
    return m_editor.BrightnessMin();
}

double EditorLookControls::BrightnessMax() const {
    return m_editor.BrightnessMax();
}

QString EditorLookControls::HighlightCompressLabel() const {
    return m_editor.HighlightCompressLabel();
}

QString EditorLookControls::HighlightCompressTip() const {
    return m_editor.HighlightCompressTip();
}

bool EditorLookControls::ShowLinearColorGrip() const {
    return m_editor.ShowLinearColorGrip();
}

bool EditorLookControls::ShowUnlinkedChannels() const {
    return m_editor.ShowUnlinkedChannels();
}

bool EditorLookControls::ShowHaloMagenta() const {
    return m_editor.ShowHaloMagenta();
}

std::optional<double> EditorLookControls::DefaultOf(const QString& name) const {
    return m_editor.DefaultOf(name);
}

} // namespace halvorn::app
