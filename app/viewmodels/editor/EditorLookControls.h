#pragma once

#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/editor/EditorLookProperties.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace halvorn::app {

class EditorViewModel;

// The Look tab's controls of the active layer as its cards bind them: the look values, the curve being edited and
// its channel, the by-colour page, the stretch card's labels and ranges and which rows the layer shows. The editor
// holds the looks and makes each change a step; this object gives them to the cards and announces what the editor
// announced. UI thread only.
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
    Q_PROPERTY(double BrightnessMin READ BrightnessMin NOTIFY BrightnessMinChanged)
    Q_PROPERTY(double BrightnessMax READ BrightnessMax NOTIFY BrightnessMaxChanged)
    Q_PROPERTY(QString HighlightCompressLabel READ HighlightCompressLabel NOTIFY HighlightCompressLabelChanged)
    Q_PROPERTY(QString HighlightCompressTip READ HighlightCompressTip NOTIFY HighlightCompressTipChanged)
    Q_PROPERTY(bool ShowLinearColorGrip READ ShowLinearColorGrip NOTIFY ShowLinearColorGripChanged)
    Q_PROPERTY(bool ShowUnlinkedChannels READ ShowUnlinkedChannels NOTIFY ShowUnlinkedChannelsChanged)
    Q_PROPERTY(bool ShowHaloMagenta READ ShowHaloMagenta NOTIFY ShowHaloMagentaChanged)

public:
    // Made by the editor, its parent.
    explicit EditorLookControls(EditorViewModel& editor);

#define HALVORN_LOOK_ACCESSORS(type, name, field, key, conversion)                                                     \
    type name() const;                                                                                                 \
    void Set##name(type value);
    HALVORN_EDITOR_LOOK_PROPERTIES(HALVORN_LOOK_ACCESSORS)
#undef HALVORN_LOOK_ACCESSORS
    int CurveChannel() const;
    void SetCurveChannel(int channel);
    QVariantList CurrentCurvePoints() const;
    void SetCurrentCurvePoints(const QVariantList& points);
    QColor CurveColor() const;
    int ByColorPage() const;
    void SetByColorPage(int page);
    bool HueShowsSaturation() const;
    bool HueShowsBrightness() const;
    bool HueShowsHue() const;
    QString StretchSectionTitle() const;
    QString BrightnessLabel() const;
    double BrightnessMin() const;
    double BrightnessMax() const;
    QString HighlightCompressLabel() const;
    QString HighlightCompressTip() const;
    bool ShowLinearColorGrip() const;
    bool ShowUnlinkedChannels() const;
    bool ShowHaloMagenta() const;
    // The editor's slider defaults: a look value's base for the active layer.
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
    void BrightnessMinChanged();
    void BrightnessMaxChanged();
    void HighlightCompressLabelChanged();
    void HighlightCompressTipChanged();
    void ShowLinearColorGripChanged();
    void ShowUnlinkedChannelsChanged();
    void ShowHaloMagentaChanged();

private:
    EditorViewModel& m_editor;
};

} // namespace halvorn::app
