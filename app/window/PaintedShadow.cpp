/*
 * Paints a rounded box into an alpha mask, blurs the mask and cuts a flat colour to it, giving a
 * soft shadow. Setters and size changes end in Changed, which empties the cached picture and asks
 * for a repaint; paint then has Make build a new one and draws it until it is emptied again.
 */
#include "window/PaintedShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvorn::app {
namespace {

// One running-sum pass of a box blur over a line of alpha values spaced `step` apart.
void BoxLine(std::uint8_t* line, int count, int step, int radius, std::vector<int>& scratch) {
    // Results go to scratch first, because the running sum still has to subtract original values
    // behind the current one.
    scratch.assign(static_cast<std::size_t>(count), 0);
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        sum += (i >= 0 && i < count) ? line[i * step] : 0;
    }
    for (int i = 0; i < count; ++i) {
        scratch[static_cast<std::size_t>(i)] = sum / window;
        const int leaving = i - radius;
        const int entering = i + radius + 1;
        sum -= (leaving >= 0) ? line[leaving * step] : 0;
        sum += (entering < count) ? line[entering * step] : 0;
    }
    for (int i = 0; i < count; ++i) {
        line[i * step] = static_cast<std::uint8_t>(scratch[static_cast<std::size_t>(i)]);
    }
}

} // namespace

PaintedShadow::PaintedShadow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    connect(this, &QQuickItem::widthChanged, this, &PaintedShadow::Changed);
    connect(this, &QQuickItem::heightChanged, this, &PaintedShadow::Changed);
}

void PaintedShadow::SetBlur(qreal blur) {
    if (m_blur != blur) {
        m_blur = blur;
        Changed();
    }
}

void PaintedShadow::SetOffsetY(qreal offset) {
    if (m_offsetY != offset) {
        m_offsetY = offset;
        Changed();
    }
}

void PaintedShadow::SetRadius(qreal radius) {
    if (m_radius != radius) {
        m_radius = radius;
        Changed();
    }
}

void PaintedShadow::SetColour(const QColor& colour) {
    if (m_colour != colour) {
        m_colour = colour;
        Changed();
    }
}

void PaintedShadow::Changed() {
    m_cache = QImage();
    emit ShapeChanged();
    update();
}

QImage PaintedShadow::Make(QSize size, qreal blur, qreal offsetY, qreal radius, const QColor& colour) {
    if (size.isEmpty()) {
        return {};
    }
    // The box's coverage as alpha, blurred by three box passes (close to a Gaussian of the blur's third).
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 255));
        // A 100 by 60 picture with blur 12 and offsetY 4 gets a box from (12, 16) to (88, 52).
        const QRectF box = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(blur, blur + offsetY, -blur, -blur + offsetY);
        painter.drawRoundedRect(box, radius, radius);
    }
    // Blur 12 gives radius 4, and three passes of 4 spread the edge by 12, the margin left around
    // the box. A blur below 1.5 rounds to 0 and leaves the edge sharp.
    const int boxRadius = std::max(0, static_cast<int>(std::lround(blur / 3)));
    if (boxRadius > 0) {
        std::vector<int> scratch;
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < alpha.height(); ++y) {
                BoxLine(alpha.scanLine(y), alpha.width(), 1, boxRadius, scratch);
            }
            // Columns step by bytes per line, not by width, since rows are padded to 4 bytes.
            const int stride = static_cast<int>(alpha.bytesPerLine());
            for (int x = 0; x < alpha.width(); ++x) {
                BoxLine(alpha.bits() + x, alpha.height(), stride, boxRadius, scratch);
            }
        }
    }
    QImage shadow(size, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(colour);
    QPainter painter(&shadow);
    // DestinationIn scales the colour by the mask: colour alpha 160 under mask 128 leaves about
    // 80.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(0, 0, alpha);
    return shadow;
}

void PaintedShadow::paint(QPainter* painter) {
    const QSize wanted = size().toSize();
    // An emptied cache measures 0 by 0, so this one test catches a changed property as well as a
    // changed size.
    if (m_cache.size() != wanted) {
        m_cache = Make(wanted, m_blur, m_offsetY, m_radius, m_colour);
    }
    if (!m_cache.isNull()) {
        painter->drawImage(0, 0, m_cache);
    }
}

} // namespace halvorn::app
