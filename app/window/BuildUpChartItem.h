#pragma once

#include "services/NightVision.h"

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace halvorn::app {

// What the build-up panel's charts share: `points` (one map a step), `current` the shown step (-1: none) and
// `nightVision`; a change of any of them redraws the chart.
class BuildUpChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY chartChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY chartChanged)
    Q_PROPERTY(bool nightVision READ nightVision WRITE setNightVision NOTIFY chartChanged)

public:
    explicit BuildUpChartItem(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}

    QVariantList points() const { return m_points; }
    void setPoints(const QVariantList& points);
    int current() const { return m_current; }
    void setCurrent(int current);
    bool nightVision() const { return m_night; }
    void setNightVision(bool on);
    // The colours the chart paints in.
    const NightVision& Vision() const { return m_vision; }

signals:
    void chartChanged();

protected:
    // The new points read into the chart's own form.
    virtual void ReadPoints(const QVariantList& points) = 0;

private:
    QVariantList m_points;
    int m_current = -1;
    bool m_night = false;
    // Made when the mode changes, not at each paint: night vision's table takes milliseconds to make.
    NightVision m_vision{false};
};

} // namespace halvorn::app
