#pragma once

#include "edit/StampOptions.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVariant>

#include <optional>

namespace halvorn::app {

// The stamp tool's brush and source: radius, hardness, opacity, heal or clone, the source picked with Alt+click
// and the offset from the brush to it that the first stroke after the pick fixes. Every editor starts at 30 px,
// 0.5, 1 and heal. UI thread only.
class EditorStamp : public QObject {
    Q_OBJECT
    Q_PROPERTY(double StampRadius READ Radius WRITE SetRadius NOTIFY StampRadiusChanged)
    Q_PROPERTY(double StampHardness READ Hardness WRITE SetHardness NOTIFY StampHardnessChanged)
    Q_PROPERTY(double StampOpacity READ Opacity WRITE SetOpacity NOTIFY StampOpacityChanged)
    Q_PROPERTY(bool StampHeal READ Heal NOTIFY StampHealChanged)
    Q_PROPERTY(QString StampRadiusText READ RadiusText NOTIFY StampRadiusTextChanged)
    Q_PROPERTY(QString StampHardnessText READ HardnessText NOTIFY StampHardnessTextChanged)
    Q_PROPERTY(QString StampOpacityText READ OpacityText NOTIFY StampOpacityTextChanged)
    // A QPointF, or null before a source is picked.
    Q_PROPERTY(QVariant StampSource READ SourceValue NOTIFY StampSourceChanged)
    // A QPoint, or null until a stroke fixes it.
    Q_PROPERTY(QVariant StampOffset READ OffsetValue NOTIFY StampOffsetChanged)

public:
    static constexpr double SmallestRadius = 2;
    static constexpr double LargestRadius = 400;

    using QObject::QObject;

    double Radius() const { return m_radius; }
    void SetRadius(double radius);
    double Hardness() const { return m_hardness; }
    void SetHardness(double hardness);
    double Opacity() const { return m_opacity; }
    void SetOpacity(double opacity);
    bool Heal() const { return m_heal; }
    // Announces StampHeal even when it did not change, so that both buttons of the bar follow.
    void SetHeal(bool heal);
    QString RadiusText() const;
    QString HardnessText() const;
    QString OpacityText() const;
    const std::optional<QPointF>& Source() const { return m_source; }
    void SetSource(std::optional<QPointF> source);
    const std::optional<QPoint>& Offset() const { return m_offset; }
    void SetOffset(std::optional<QPoint> offset);
    QVariant SourceValue() const { return m_source ? QVariant(*m_source) : QVariant(); }
    QVariant OffsetValue() const { return m_offset ? QVariant(*m_offset) : QVariant(); }

    // The "]" key (bigger) and the "[" key: the radius times or divided by 1.15, one pixel further, rounded
    // (halves to even) and held within 2 .. 400.
    void Resize(bool bigger);
    // The offset a stroke starting at the point copies from: the one fixed, else fixed now from the source;
    // none without a source.
    std::optional<QPoint> OffsetFor(QPointF point);
    StampOptions ToOptions() const {
        return StampOptions{.Radius = m_radius, .Hardness = m_hardness, .Opacity = m_opacity, .Heal = m_heal};
    }

signals:
    void StampRadiusChanged();
    void StampHardnessChanged();
    void StampOpacityChanged();
    void StampHealChanged();
    void StampRadiusTextChanged();
    void StampHardnessTextChanged();
    void StampOpacityTextChanged();
    void StampSourceChanged();
    void StampOffsetChanged();

private:
    double m_radius = 30;
    double m_hardness = 0.5;
    double m_opacity = 1;
    bool m_heal = true;
    std::optional<QPointF> m_source;
    std::optional<QPoint> m_offset;
};

} // namespace halvorn::app
