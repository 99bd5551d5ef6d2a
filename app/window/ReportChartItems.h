#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>

namespace halvorn::app {

class ReportPanel;

// The night report's drawn charts in QML, each over the report panel it is given: they repaint when the report is
// rebuilt and draw through the painters the command line and the share card use too.
class ReportChartItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
    // The report panel (its model); anything else draws nothing.
    Q_PROPERTY(QObject* report READ ReportObject WRITE SetReport NOTIFY ReportChanged)

public:
    explicit ReportChartItem(QQuickItem* parent = nullptr);
    ReportPanel* Report() const;
    QObject* ReportObject() const;
    void SetReport(QObject* report);

signals:
    void ReportChanged();
    // The report's chosen frame changed; the charts that mark it follow.
    void ChosenFrameChanged();

private:
    QPointer<ReportPanel> m_report;
};

// A tile's spark: `series` "kept" (a bar per frame) or "fwhm" (each frame's star size), `mode` "bars" or "line",
// `stroke` the line's "#RRGGBB" colour (empty for the grey).
class SparklineItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sparkline)
    Q_PROPERTY(QString series MEMBER m_series NOTIFY LookChanged)
    Q_PROPERTY(QString mode MEMBER m_mode NOTIFY LookChanged)
    Q_PROPERTY(QString stroke MEMBER m_stroke NOTIFY LookChanged)
    // More than one point: a tile shows its spark only then.
    Q_PROPERTY(bool hasPoints READ HasPoints NOTIFY ReportChanged)

public:
    explicit SparklineItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    bool HasPoints() const;

signals:
    void LookChanged();

private:
    QString m_series = QStringLiteral("kept");
    QString m_mode = QStringLiteral("bars");
    QString m_stroke;
};

// One filter's kept and lost time (`item` the filter's index in the report), to the night's common scale.
class SegmentBarItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SegmentBar)
    Q_PROPERTY(int item MEMBER m_item NOTIFY ItemChanged)

public:
    explicit SegmentBarItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void ItemChanged();

private:
    int m_item = -1;
};

// The star sampling gauge of the night's frames.
class SamplingGaugeItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SamplingGauge)

public:
    using ReportChartItem::ReportChartItem;
    void paint(QPainter* painter) override;
};

// The stretch of the stars in the nine regions of the field, from the rig's optics.
class FieldSticksItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FieldSticks)

public:
    using ReportChartItem::ReportChartItem;
    void paint(QPainter* painter) override;
};

} // namespace halvorn::app
