/*
 * Draws the report's frames as bars and turns clicks and keys into a choice of frame. The choice
 * lives in the report panel: SetSelectedFrame passes it there, and ChosenFrameChanged brings the
 * repaint. Each paint leaves the bars' places in m_drawn, which the mouse handlers search.
 */
#include "NightRibbonItem.h"

#include "viewmodels/report/ReportPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace halvorn::app {

NightRibbonItem::NightRibbonItem(QQuickItem* parent) : ReportChartItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptHoverEvents(true);
    setActiveFocusOnTab(true);
    connect(this, &NightRibbonItem::ChosenFrameChanged, this, [this] { update(); });
}

// The pointer leads into what the panel holds, so callers fetch it anew for each event and don't
// keep it.
const SessionReport* NightRibbonItem::Shown() const {
    return Report() != nullptr && Report()->NightReport() ? &*Report()->NightReport() : nullptr;
}

int NightRibbonItem::SelectedFrame() const {
    return Report() && Report()->HasNightReport() ? Report()->ReportFrameIndex() : -1;
}

void NightRibbonItem::SetSelectedFrame(int index) {
    if (Report() && index != SelectedFrame()) {
        Report()->SelectReportFrame(index);
    }
}

void NightRibbonItem::paint(QPainter* painter) {
    if (!Report()) {
        return;
    }
    m_drawn = m_canvas.Paint(*painter, size(), Shown(), SelectedFrame(), Report()->Ink());
}

void NightRibbonItem::mousePressEvent(QMouseEvent* event) {
    const int frame = m_drawn.FrameAt(event->position());
    if (frame < 0) {
        event->ignore();
        return;
    }
    SetSelectedFrame(frame);
    forceActiveFocus(Qt::MouseFocusReason);
    event->accept();
}

void NightRibbonItem::mouseDoubleClickEvent(QMouseEvent* event) {
    const int frame = m_drawn.FrameAt(event->position());
    if (frame < 0 || !Report()) {
        event->ignore();
        return;
    }
    // Chosen first, because OpenReportFrame takes no index.
    SetSelectedFrame(frame);
    emit frameOpened(frame);
    Report()->OpenReportFrame();
    event->accept();
}

void NightRibbonItem::hoverMoveEvent(QHoverEvent* event) {
    const int frame = m_drawn.FrameAt(event->position());
    const SessionReport* report = Shown();
    // The last picture may be older than the report: if bar 9 was drawn and only 8 frames remain,
    // the index would run past the end.
    if (frame < 0 || report == nullptr || frame >= static_cast<int>(report->Frames.size())) {
        SetHoverText({});
        return;
    }
    SetHoverText(RibbonPainter::HoverText(report->Frames[static_cast<std::size_t>(frame)], Report()->Ink()));
}

void NightRibbonItem::hoverLeaveEvent(QHoverEvent*) {
    SetHoverText({});
}

void NightRibbonItem::keyPressEvent(QKeyEvent* event) {
    const SessionReport* report = Shown();
    if (report == nullptr || report->Frames.empty()) {
        event->ignore();
        return;
    }
    const int count = static_cast<int>(report->Frames.size());
    const int current = SelectedFrame();
    switch (event->key()) {
    case Qt::Key_Right:
        // With nothing chosen (-1), Right gives min(0, count - 1) = 0 and Left gives max(-2, 0) =
        // 0, so both start at the first frame. At either end the index stays put.
        SetSelectedFrame(std::min(current + 1, count - 1));
        break;
    case Qt::Key_Left:
        SetSelectedFrame(std::max(current - 1, 0));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current < 0) {
            event->ignore();
            return;
        }
        emit frameOpened(current);
        Report()->OpenReportFrame();
        break;
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void NightRibbonItem::SetHoverText(const QString& text) {
    // Pointer moves within one bar give the same text, so they notify nobody.
    if (text != m_hoverText) {
        m_hoverText = text;
        emit HoverTextChanged();
    }
}

} // namespace halvorn::app
