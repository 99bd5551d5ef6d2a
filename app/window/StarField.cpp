#include "window/StarField.h"

#include "services/NightVision.h"
#include "services/StarFieldPicture.h"

namespace halvorn::app {

StarField::StarField(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setAntialiasing(true);
}

void StarField::SetNightVisionOn(bool on) {
    if (m_night != on) {
        m_night = on;
        emit NightVisionChanged();
        update();
    }
}

void StarField::paint(QPainter* painter) {
    StarFieldPicture::Paint(*painter, size(), NightVision(m_night));
}

} // namespace halvorn::app
