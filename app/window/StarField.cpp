/*
 * Paints the star picture at the item's current size through a night vision object kept between
 * paints.
 */
#include "window/StarField.h"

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
        // Changes together with m_night, so the property read back matches the colours painted.
        m_vision = NightVision(on);
        emit NightVisionChanged();
        update();
    }
}

void StarField::paint(QPainter* painter) {
    StarFieldPicture::Paint(*painter, size(), m_vision);
}

} // namespace halvorn::app
