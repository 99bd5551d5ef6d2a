#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halvorn::app {

// A slider that goes back to its default on a double click, written on the slider in QML:
//     Slider { SliderReset.property: "StretchStrength"; SliderReset.values: viewModel }
// `property` names the property of `values` (an IDefaultValues view model) the slider edits. A left double click
// on the slider, its handle included, asks `values` for that property's default, brings it into the slider's
// range, and sets both the slider and the property; without a default it does nothing more than the slider's own
// handling. A slider without a tip of its own gets "Double-click to go back to the default".
class SliderReset : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("SliderReset is set on a slider: SliderReset.property")
    QML_ATTACHED(SliderReset)
    Q_PROPERTY(QString property READ Property WRITE SetProperty NOTIFY PropertyChanged)
    Q_PROPERTY(QObject* values READ Values WRITE SetValues NOTIFY ValuesChanged)

public:
    static constexpr const char* Tip = "Double-click to go back to the default";

    explicit SliderReset(QObject* slider);
    static SliderReset* qmlAttachedProperties(QObject* slider);

    const QString& Property() const { return m_property; }
    void SetProperty(const QString& name);
    QObject* Values() const { return m_values; }
    void SetValues(QObject* values);

    // Where a double click puts a slider from `from` to `to`: the default in that range (either way round); none
    // without a default.
    static std::optional<double> ValueFor(std::optional<double> fallback, double from, double to);

signals:
    void PropertyChanged();
    void ValuesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the slider and the property back to the default, when there is one.
    void Reset();
    void OfferTip();

    QObject* m_slider;
    QString m_property;
    QPointer<QObject> m_values;
    bool m_resetOnRelease = false; // a double click came; its release puts the slider back
    bool m_ownTip = false;         // the tip is this behaviour's: it shows while the pointer is over the slider
};

} // namespace halvorn::app
