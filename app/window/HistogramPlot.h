#pragma once

#include "services/HistogramPicture.h"
#include "services/NightVision.h"

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// The display panel's histogram (QML `HistogramPlot`): `counts` one number a bin, `channels` the red, green and
// blue bins of a colour picture, and the marks `black`, `mid`, `white` and `sky` as fractions of the level range
// (NaN: no line). A change of any of them redraws it.
class HistogramPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList counts READ counts WRITE setCounts NOTIFY plotChanged)
    Q_PROPERTY(QVariantList channels READ channels WRITE setChannels NOTIFY plotChanged)
    Q_PROPERTY(double black READ black WRITE setBlack NOTIFY plotChanged)
    Q_PROPERTY(double mid READ mid WRITE setMid NOTIFY plotChanged)
    Q_PROPERTY(double white READ white WRITE setWhite NOTIFY plotChanged)
    Q_PROPERTY(double sky READ sky WRITE setSky NOTIFY plotChanged)
    Q_PROPERTY(bool nightVision READ nightVision WRITE setNightVision NOTIFY plotChanged)

public:
    explicit HistogramPlot(QQuickItem* parent = nullptr);

    QVariantList counts() const { return m_counts; }
    void setCounts(const QVariantList& counts);
    QVariantList channels() const { return m_channels; }
    void setChannels(const QVariantList& channels);
    double black() const { return m_plot.Black; }
    void setBlack(double value) { SetMark(m_plot.Black, value); }
    double mid() const { return m_plot.Mid; }
    void setMid(double value) { SetMark(m_plot.Mid, value); }
    double white() const { return m_plot.White; }
    void setWhite(double value) { SetMark(m_plot.White, value); }
    double sky() const { return m_plot.Sky; }
    void setSky(double value) { SetMark(m_plot.Sky, value); }
    bool nightVision() const { return m_night; }
    void setNightVision(bool on);

    const HistogramPicture::Plot& Plot() const { return m_plot; }
    void paint(QPainter* painter) override;

    // Bins from a list of numbers; anything that is not a number counts 0.
    static std::vector<int> BinsOf(const QVariantList& values);

signals:
    void plotChanged();

private:
    void SetMark(double& mark, double value);

    QVariantList m_counts;
    QVariantList m_channels;
    HistogramPicture::Plot m_plot;
    bool m_night = false;
    // Made when the mode changes, not at each paint: night vision's table takes milliseconds to make.
    NightVision m_vision{false};
};

} // namespace halvorn::app
