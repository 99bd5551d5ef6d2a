#pragma once

#include "edit/LayerLook.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/editor/EditorLookProperties.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>

namespace halvorn::app {

// The Look tab's controls of the active layer as its cards bind them: the look values, the curve being edited and
// its channel, the by-colour page, the stretch card's labels and ranges and which rows the layer shows. The editor
// holds the layers' looks: it loads the active layer's look here and makes each change of a control a change of
// that look (one step, merged with the next change of the same control). UI thread only.
class EditorLookControls : public QObject, public IDefaultValues {
    Q_OBJECT
#define HALVORN_LOOK_QPROPERTY(type, name, field, key, conversion)                                                     \
    Q_PROPERTY(type name READ name WRITE Set##name NOTIFY name##Changed)
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_QPROPERTY)
#undef HALVORN_LOOK_QPROPERTY
    Q_PROPERTY(int CurveChannel READ CurveChannel WRITE SetCurveChannel NOTIFY CurveChannelChanged)
    Q_PROPERTY(QVariantList CurrentCurve READ CurrentCurvePoints WRITE SetCurrentCurvePoints NOTIFY CurrentCurveChanged)
    Q_PROPERTY(QColor CurveColor READ CurveColor NOTIFY CurveColorChanged)
    Q_PROPERTY(int ByColorPage READ ByColorPage WRITE SetByColorPage NOTIFY ByColorPageChanged)
    Q_PROPERTY(bool HueShowsSaturation READ HueShowsSaturation NOTIFY HueShowsSaturationChanged)
    Q_PROPERTY(bool HueShowsBrightness READ HueShowsBrightness NOTIFY HueShowsBrightnessChanged)
    Q_PROPERTY(bool HueShowsHue READ HueShowsHue NOTIFY HueShowsHueChanged)
    Q_PROPERTY(QString StretchSectionTitle READ StretchSectionTitle NOTIFY StretchSectionTitleChanged)
    Q_PROPERTY(QString BrightnessLabel READ BrightnessLabel NOTIFY BrightnessLabelChanged)
    Q_PROPERTY(double BrightnessMin READ BrightnessMin CONSTANT)
    Q_PROPERTY(double BrightnessMax READ BrightnessMax NOTIFY BrightnessMaxChanged)
    Q_PROPERTY(QString HighlightCompressLabel READ HighlightCompressLabel NOTIFY HighlightCompressLabelChanged)
    Q_PROPERTY(QString HighlightCompressTip READ HighlightCompressTip NOTIFY HighlightCompressTipChanged)
    Q_PROPERTY(bool ShowLinearColorGrip READ ShowLinearColorGrip NOTIFY ShowLinearColorGripChanged)
    Q_PROPERTY(bool ShowUnlinkedChannels READ ShowUnlinkedChannels NOTIFY ShowUnlinkedChannelsChanged)
    Q_PROPERTY(bool ShowHaloMagenta READ ShowHaloMagenta NOTIFY ShowHaloMagentaChanged)

public:
    // The layer whose look the controls show.
    struct Layer {
        bool IsColour = false;
        bool IsStars = false;  // the stars layer, not the picture
        bool IsMerged = false; // the merged picture: stretched already, no stars layer beside it
        bool operator==(const Layer&) const = default;
    };
    // A change of the active layer's look: how it changes the look, the step's text (none: the change described)
    // and the step's key, which merges changes of one control.
    using LookChange = std::function<LayerLook(LayerLook)>;
    // What the controls ask of the editor.
    struct Editor {
        std::function<void(const LookChange&, const std::optional<QString>&, const std::string&)> ChangeLook;
        // The active layer's look now, and the one its sliders go back to.
        std::function<const LayerLook&()> ActiveLook;
        std::function<LayerLook()> BaseLook;
        // The curve's channel was chosen: the histogram shows it.
        std::function<void(int)> ChannelChosen;
    };
    // Made by the editor, its parent.
    EditorLookControls(Editor editor, QObject* parent);

    // The layer shown changed; what it shows is announced where it differs.
    void SetLayer(const Layer& layer);
    // Shows the values of the active layer's look (held within the brightness slider's range) and the curve of the
    // channel chosen, without a change of the look.
    void Load(const LayerLook& look);

#define HALVORN_LOOK_ACCESSORS(type, name, field, key, conversion)                                                     \
    type name() const {                                                                                                \
        return m_values.name;                                                                                          \
    }                                                                                                                  \
    void Set##name(type value);
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_ACCESSORS)
#undef HALVORN_LOOK_ACCESSORS
    int CurveChannel() const { return m_curveChannel; }
    void SetCurveChannel(int channel);
    const ToneCurve& CurrentCurve() const { return m_currentCurve; }
    void SetCurrentCurve(const ToneCurve& curve);
    QVariantList CurrentCurvePoints() const;
    void SetCurrentCurvePoints(const QVariantList& points);
    QColor CurveColor() const;
    // The curve of a channel of a look: 0 the master, 1-3 red, green, blue.
    static const ToneCurve& CurveOf(const LayerLook& look, int channel);
    int ByColorPage() const { return m_byColorPage; }
    void SetByColorPage(int page);
    bool HueShowsSaturation() const { return m_byColorPage == 0; }
    bool HueShowsBrightness() const { return m_byColorPage == 1; }
    bool HueShowsHue() const { return m_byColorPage == 2; }
    QString StretchSectionTitle() const;
    QString BrightnessLabel() const;
    static double BrightnessMin();
    double BrightnessMax() const;
    QString HighlightCompressLabel() const;
    QString HighlightCompressTip() const;
    bool ShowLinearColorGrip() const { return m_layer.IsColour && !m_layer.IsMerged; }
    bool ShowUnlinkedChannels() const { return m_layer.IsColour && !m_layer.IsStars && !m_layer.IsMerged; }
    bool ShowHaloMagenta() const { return m_layer.IsColour && m_layer.IsStars; }
    // The sliders' defaults: a look value's in the active layer's base look; none for another name.
    std::optional<double> DefaultOf(const QString& name) const override;

signals:
#define HALVORN_LOOK_SIGNAL(type, name, field, key, conversion) void name##Changed();
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_SIGNAL)
#undef HALVORN_LOOK_SIGNAL
    void CurveChannelChanged();
    void CurrentCurveChanged();
    void CurveColorChanged();
    void ByColorPageChanged();
    void HueShowsSaturationChanged();
    void HueShowsBrightnessChanged();
    void HueShowsHueChanged();
    void StretchSectionTitleChanged();
    void BrightnessLabelChanged();
    void BrightnessMaxChanged();
    void HighlightCompressLabelChanged();
    void HighlightCompressTipChanged();
    void ShowLinearColorGripChanged();
    void ShowUnlinkedChannelsChanged();
    void ShowHaloMagentaChanged();

private:
    struct Values {
#define HALVORN_LOOK_VALUE(type, name, field, key, conversion) type name{};
        HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_VALUE)
#undef HALVORN_LOOK_VALUE
    };
    // A control's change made a change of the look, unless the look is being loaded.
    void Change(const LookChange& change, const std::string& key);

    Editor m_editor;
    Layer m_layer;
    Values m_values;
    bool m_loading = false;
    int m_curveChannel = 0;
    ToneCurve m_currentCurve;
    int m_byColorPage = 0;
};

} // namespace halvorn::app
