#pragma once

#include "ReportChartItems.h"
#include "viewmodels/report/paint/RibbonCanvas.h"
#include "viewmodels/report/paint/RibbonPainter.h"

#include <QString>

namespace halvorn::app {

// The night's timeline in QML (`NightRibbon`) over the report panel: it highlights the panel's chosen frame, and a
// click or ←/→ chooses another (and its row in the frame list); a double click or Enter opens it. The hover text
// names the bar under the pointer. It hit-tests the bars of its last paint, and keeps its pictures between paints so
// that a verdict pass or a click redraws only the bars that changed.
class NightRibbonItem : public ReportChartItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(NightRibbon)
    Q_PROPERTY(int selectedFrame READ SelectedFrame WRITE SetSelectedFrame NOTIFY ChosenFrameChanged)
    Q_PROPERTY(QString hoverText READ HoverText NOTIFY HoverTextChanged)

public:
    explicit NightRibbonItem(QQuickItem* parent = nullptr);

    int SelectedFrame() const;
    void SetSelectedFrame(int index);
    QString HoverText() const { return m_hoverText; }
    void paint(QPainter* painter) override;

signals:
    void HoverTextChanged();
    void frameOpened(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hoverMoveEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SetHoverText(const QString& text);
    const SessionReport* Shown() const; // none without a report

    RibbonCanvas m_canvas;
    RibbonPainter::Drawn m_drawn;
    QString m_hoverText;
};

} // namespace halvorn::app
