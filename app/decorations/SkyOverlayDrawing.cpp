#include "decorations/SkyOverlayDrawing.h"

#include "decorations/PictureAnnotations.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace halvorn::app {

namespace {

const QColor GridColour(0x8F, 0xA3, 0xC7);
const QColor LinesColour(0x6F, 0x86, 0xC8);
const QColor LinesGlowColour(0x6F, 0x86, 0xC8, 40);
const QColor NamesColour(0xC9, 0xD4, 0xFF);
const QColor StarColour(0xFF, 0xD9, 0x8A);
const QColor DetectedColour(0x7C, 0xE3, 0x8B);
const QColor NorthColour(0xFF, 0x9A, 0x8A);
const QColor EastColour(0xDC, 0xE4, 0xF5);
const QColor ShadeColour(0x07, 0x09, 0x0D, 153);

// Whether a layer point lies inside the rectangle widened by `margin`, edges included.
bool Near(const QRectF& rect, const QPointF& point, double margin) {
    return point.x() >= rect.left() - margin && point.x() <= rect.right() + margin &&
           point.y() >= rect.top() - margin && point.y() <= rect.bottom() + margin;
}

// Touching edges do not overlap.
bool Overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

class Canvas {
public:
    Canvas(QPainter& painter, const SkyOverlayDrawing::View& view, const QRectF& visible)
        : m_painter(painter), m_view(view), m_visible(visible) {}

    QPointF Map(const PixelPoint& point) const { return SkyOverlayDrawing::Map(m_view, point.X, point.Y); }

    void Polyline(const std::vector<PixelPoint>& points, const QPen& pen, bool closed) {
        if (points.size() < 2) {
            return;
        }
        QPainterPath path(Map(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i) {
            path.lineTo(Map(points[i]));
        }
        if (closed) {
            path.closeSubpath();
        }
        m_painter.strokePath(path, pen);
    }

    void Ring(const QPointF& centre, double radius, const QColor& colour, double width) {
        m_painter.setPen(QPen(colour, width));
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawEllipse(centre, radius, radius);
    }

    // A label at its top-left point unless it would cover one already placed; with a box, on a shaded box.
    void Label(const QString& text, const QPointF& at, const QColor& colour, double size, bool box) {
        QFont font = m_painter.font();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
        const QFontMetricsF metrics(font);
        const QRectF rect(at, QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        const QRectF claimed = rect.adjusted(-2, -2, 2, 2);
        // A label off the visible picture takes no place a later one could use.
        if (!Overlaps(claimed, m_visible)) {
            return;
        }
        if (std::any_of(m_placed.begin(), m_placed.end(),
                        [&](const SkyOverlayDrawing::Placed& placed) { return Overlaps(placed.Box, claimed); })) {
            return;
        }
        m_placed.push_back({text, claimed});
        m_painter.setFont(font);
        if (box && m_view.LabelBackground > 0.02) {
            QColor shade = ShadeColour;
            shade.setAlphaF(std::clamp(m_view.LabelBackground, 0.0, 1.0));
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(shade);
            m_painter.drawRoundedRect(claimed, 3, 3);
        }
        m_painter.setPen(colour);
        m_painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
    }

    std::vector<SkyOverlayDrawing::Placed> TakePlaced() { return std::move(m_placed); }

private:
    QPainter& m_painter;
    const SkyOverlayDrawing::View& m_view;
    QRectF m_visible;
    std::vector<SkyOverlayDrawing::Placed> m_placed;
};

void Grid(Canvas& canvas, QPainter& painter, const SkyOverlayDrawing::View& view, const QRectF& visible) {
    QPen pen(GridColour, 1, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({2, 2});
    pen.setDashOffset(1);
    painter.save();
    painter.setOpacity(0.55);
    for (const GridLine& line : view.Annotations->Grid) {
        canvas.Polyline(line.Points, pen, false);
    }
    painter.restore();
    for (const GridLine& line : view.Annotations->Grid) {
        const QPointF anchor = SkyOverlayDrawing::Map(view, line.LabelX, line.LabelY);
        const QPointF at = line.IsRightAscension ? QPointF(anchor.x() + 3, std::max(anchor.y(), visible.top()) + 3)
                                                 : QPointF(std::max(anchor.x(), visible.left()) + 4, anchor.y() - 15);
        canvas.Label(QString::fromStdString(line.Label), at, GridColour, 11 * view.TextScale, false);
    }
}

void Constellations(Canvas& canvas, QPainter& painter, const SkyOverlayDrawing::View& view, const QRectF& visible) {
    const QPen glow(LinesGlowColour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen line(LinesColour, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto& figures = view.Annotations->Constellations;
    for (const ConstellationMark& figure : figures) {
        for (const auto& points : figure.Lines) {
            canvas.Polyline(points, glow, false);
            canvas.Polyline(points, line, false);
        }
    }
    for (const ConstellationMark& figure : figures) {
        for (const PixelPoint& star : figure.Stars) {
            const QPointF at = canvas.Map(star);
            if (!Near(visible, at, 8)) {
                continue;
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(at, 1.7, 1.7);
            canvas.Ring(at, 4.6, QColor(0xC9, 0xD4, 0xFF, 102), 1);
        }
    }
    std::vector<std::size_t> order(figures.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return figures[a].Visible > figures[b].Visible; });
    for (const std::size_t i : order) {
        const ConstellationMark& figure = figures[i];
        const QPointF anchor = canvas.Map(figure.LabelAt);
        if (!Near(visible, anchor, 0)) {
            continue;
        }
        const double size = std::nearbyint((std::min(1.0, 1.4 * figure.Visible) * 8 + 13) * view.TextScale);
        QFont font = painter.font();
        font.setItalic(true);
        font.setPixelSize(std::max(1, static_cast<int>(size)));
        const QString name = QString::fromStdString(figure.Name);
        const double width = QFontMetricsF(font).horizontalAdvance(name);
        painter.save();
        painter.setFont(font);
        painter.setOpacity(std::min(1.0, 2 * figure.Visible) * 0.3 + 0.7);
        canvas.Label(name, QPointF(anchor.x() - width / 2, anchor.y() - 0.7 * size), NamesColour, size, false);
        painter.restore();
    }
}

// North and east on the picture: two arms from the centre with their letters, on a shaded disc; nothing when the
// visible picture is too small to hold it.
void Compass(QPainter& painter, const CompassVectors& compass, const QPointF& centre, const QRectF& visible) {
    if (visible.width() < 160 || visible.height() < 160) {
        return;
    }
    painter.setPen(QPen(QColor(0xC9, 0xD4, 0xFF, 56), 1));
    painter.setBrush(QColor(0x08, 0x0B, 0x16, 153));
    painter.drawEllipse(centre, 43, 43);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    const auto arm = [&](double x, double y, const QColor& colour, const QString& letter) {
        // The vectors point up the sensor's rows; the layer's y runs down.
        const QPointF direction(x, -y);
        const QPointF end = centre + 22 * direction;
        painter.setPen(QPen(ShadeColour, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, end);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(centre, end);
        const QPointF at = centre + 31 * direction;
        painter.drawText(QRectF(at.x() - 10, at.y() - 10, 20, 20), Qt::AlignCenter, letter);
    };
    arm(compass.NorthX, compass.NorthY, NorthColour, QStringLiteral("N"));
    arm(compass.EastX, compass.EastY, EastColour, QStringLiteral("E"));
}

struct Sexagesimal {
    int Whole = 0;
    int Minutes = 0;
    double Seconds = 0;
};

// A positive value in whole units, minutes and seconds; seconds that would show as 60.0 carry into the minutes and
// on into the whole units.
Sexagesimal Split(double value) {
    Sexagesimal parts{.Whole = static_cast<int>(value)};
    const double minutes = (value - parts.Whole) * 60;
    parts.Minutes = static_cast<int>(minutes);
    parts.Seconds = (minutes - parts.Minutes) * 60;
    if (parts.Seconds >= 59.95) {
        parts.Seconds = 0;
        if (++parts.Minutes == 60) {
            parts.Minutes = 0;
            ++parts.Whole;
        }
    }
    return parts;
}

QString Padded(int value) {
    return QString::number(value).rightJustified(2, '0');
}

QString Seconds(double value) {
    return QString::number(value, 'f', 1).rightJustified(4, '0');
}

double Distance(const QPointF& a, const QPointF& b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QString Decimal(double value, int digits) {
    return QString::number(value, 'f', digits);
}

// "7.3′" or "1.5°": "0.#" arc minutes below a degree.
QString SizeText(double arcmin) {
    if (arcmin >= 60) {
        return Decimal(arcmin / 60, 1) + QStringLiteral("°");
    }
    QString text = Decimal(std::round(arcmin * 10) / 10, 1);
    if (text.endsWith(QStringLiteral(".0"))) {
        text.chop(2);
    }
    return text + QStringLiteral("′");
}

} // namespace

QString SkyOverlayDrawing::Hms(double degrees) {
    const Sexagesimal parts = Split(std::fmod(std::fmod(degrees / 15, 24) + 24, 24));
    return "RA " + Padded(parts.Whole % 24) + "h " + Padded(parts.Minutes) + "m " + Seconds(parts.Seconds) + "s";
}

QString SkyOverlayDrawing::Dms(double degrees) {
    const Sexagesimal parts = Split(std::abs(degrees));
    const QString sign = degrees < 0 ? QString(QChar(0x2212)) : QStringLiteral("+");
    return "Dec " + sign + Padded(parts.Whole) + QStringLiteral("° ") + Padded(parts.Minutes) + QStringLiteral("′ ") +
           Seconds(parts.Seconds) + QStringLiteral("″");
}

SkyOverlayDrawing::HoverFound SkyOverlayDrawing::FindHover(const View& view, const QPointF& hover) {
    HoverFound found;
    if (view.Annotations == nullptr) {
        return found;
    }
    const SkyAnnotations& sky = *view.Annotations;
    const double s = Scale(view);
    double best = std::numeric_limits<double>::max();
    if (view.ShowObjects) {
        const int shown = std::min(Shown(sky.Objects.size(), view.Density, true), static_cast<int>(sky.Objects.size()));
        for (int i = 0; i < shown; ++i) {
            const DsoMark& object = sky.Objects[static_cast<std::size_t>(i)];
            const QPointF at = Map(view, object.X, object.Y);
            const double d = Distance(at, hover);
            if (d <= std::max(12.0, s * object.SizePx * view.Zoom * 0.5) && d < best) {
                best = d;
                found.At = at;
                found.Title = QString::fromStdString(object.Label);
                QStringList parts{QString::fromStdString(object.TypeName())};
                if (object.Magnitude) {
                    parts << "mag " + Decimal(*object.Magnitude, 1);
                }
                if (std::isfinite(object.MajorArcmin) && object.MajorArcmin > 0) {
                    parts << SizeText(object.MajorArcmin);
                }
                found.Detail = parts.join(QStringLiteral(" · "));
            }
        }
    }
    if (view.ShowNamedStars) {
        const int shown = std::min(Shown(sky.Stars.size(), view.Density, false), static_cast<int>(sky.Stars.size()));
        for (int i = 0; i < shown; ++i) {
            const StarMark& star = sky.Stars[static_cast<std::size_t>(i)];
            const QPointF at = Map(view, star.X, star.Y);
            const double d = Distance(at, hover);
            if (d <= 12 && d < best) {
                best = d;
                found.At = at;
                found.Title = QString::fromStdString(star.Name);
                found.Detail = std::isfinite(star.Magnitude) ? "Star · V " + Decimal(star.Magnitude, 1)
                                                             : QStringLiteral("Star");
            }
        }
    }
    if (sky.Projection && s > 0 && view.Zoom > 0) {
        const double px = (hover.x() - view.OffsetX) / view.Zoom / s - 0.5;
        const double py = sky.SensorHeight - 0.5 - (hover.y() - view.OffsetY) / view.Zoom / s;
        if (px >= -0.5 && py >= -0.5 && px < sky.SensorWidth && py < sky.SensorHeight) {
            const SkyPoint point = sky.Projection->PixelToSky(px, py);
            constexpr double Degrees = 180 / 3.14159265358979323846;
            found.Strip = Hms(point.Ra * Degrees) + "   " + Dms(point.Dec * Degrees) + "   x " +
                          Decimal(px + 1, 0) + "  y " + Decimal(py + 1, 0);
        }
    }
    return found;
}

SkyOverlayDrawing::HoverFound SkyOverlayDrawing::PaintHover(QPainter& painter, const View& view,
                                                            const QRectF& visible) {
    if (!view.Hover || !Near(visible, *view.Hover, 0)) {
        return {};
    }
    const HoverFound found = FindHover(view, *view.Hover);
    const QColor detailColour(0xC9, 0xD1, 0xE6);
    QFont detailFont = painter.font();
    detailFont.setPixelSize(std::max(1, static_cast<int>(std::lround(11 * view.TextScale))));
    const QFontMetricsF detailMetrics(detailFont);
    if (!found.Strip.isEmpty()) {
        const double w = detailMetrics.horizontalAdvance(found.Strip);
        const double h = detailMetrics.height();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShadeColour);
        painter.drawRoundedRect(QRectF(visible.left() + 6, visible.bottom() - h - 10, w + 12, h + 6), 4, 4);
        painter.setFont(detailFont);
        painter.setPen(detailColour);
        painter.drawText(QRectF(visible.left() + 12, visible.bottom() - h - 7, w, h), Qt::AlignLeft | Qt::AlignTop,
                         found.Strip);
    }
    if (found.Title.isEmpty()) {
        return found;
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(found.At, 13, 13);
    QFont titleFont = painter.font();
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setPixelSize(std::max(1, static_cast<int>(std::lround(13 * view.TextScale))));
    const QFontMetricsF titleMetrics(titleFont);
    const double titleHeight = titleMetrics.height();
    const double detailHeight = found.Detail.isEmpty() ? 0 : detailMetrics.height();
    const double w = std::max(titleMetrics.horizontalAdvance(found.Title),
                              found.Detail.isEmpty() ? 0.0 : detailMetrics.horizontalAdvance(found.Detail)) +
                     14;
    const double h = titleHeight + detailHeight + 12;
    const double x = std::max(visible.left() + 4, std::min(view.Hover->x() + 16, visible.right() - w - 4));
    const double y = std::max(visible.top() + 4, std::min(view.Hover->y() + 16, visible.bottom() - h - 4));
    painter.setPen(QPen(QColor(0xC9, 0xD4, 0xFF, 102), 1));
    painter.setBrush(QColor(0x0B, 0x0E, 0x18, 238));
    painter.drawRoundedRect(QRectF(x, y, w, h), 6, 6);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(x + 7, y + 5, w, titleHeight), Qt::AlignLeft | Qt::AlignTop, found.Title);
    if (!found.Detail.isEmpty()) {
        painter.setFont(detailFont);
        painter.setPen(detailColour);
        painter.drawText(QRectF(x + 7, y + 6 + titleHeight, w, detailHeight), Qt::AlignLeft | Qt::AlignTop,
                         found.Detail);
    }
    return found;
}

double SkyOverlayDrawing::Scale(const View& view) {
    const double bin = std::max(1, view.Bin);
    const double sensorWidth = view.Annotations != nullptr ? view.Annotations->SensorWidth : 0;
    const double reduction =
        view.BitmapWidth > 0 ? std::max(1.0, std::nearbyint(sensorWidth / bin / view.BitmapWidth)) : 1.0;
    return 1 / (reduction * bin);
}

QPointF SkyOverlayDrawing::Map(const View& view, double x, double y) {
    const double s = Scale(view);
    const double height = view.Annotations != nullptr ? view.Annotations->SensorHeight : 0;
    return {view.OffsetX + (x + 0.5) * s * view.Zoom, view.OffsetY + (height - y - 0.5) * s * view.Zoom};
}

int SkyOverlayDrawing::Shown(std::size_t count, double fraction, bool squared) {
    const double f = std::pow(std::clamp(fraction, 0.0, 1.0), squared ? 2.0 : 1.2);
    const double shown = std::ceil(f * static_cast<double>(count) - 1e-9);
    return shown >= std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(shown);
}

std::vector<SkyOverlayDrawing::Placed> SkyOverlayDrawing::Paint(QPainter& painter, const View& view) {
    if (view.Annotations == nullptr || view.Annotations->SensorWidth <= 0 || view.BitmapWidth <= 0) {
        return {};
    }
    const SkyAnnotations& sky = *view.Annotations;
    const QRectF picture(view.OffsetX, view.OffsetY, view.BitmapWidth * view.Zoom, view.BitmapHeight * view.Zoom);
    const QRectF visible = picture.intersected(QRectF(QPointF(0, 0), view.Layer));
    if (visible.width() <= 0 || visible.height() <= 0) {
        return {};
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(visible, Qt::IntersectClip);
    if (!view.Font.isEmpty()) {
        QFont font = painter.font();
        font.setFamily(view.Font);
        painter.setFont(font);
    }
    Canvas canvas(painter, view, visible);
    if (view.ShowGrid) {
        Grid(canvas, painter, view, visible);
    }
    if (view.ShowConstellations && !sky.Constellations.empty()) {
        Constellations(canvas, painter, view, visible);
    }
    if (view.ShowDetected) {
        for (const PixelPoint& star : sky.Detected) {
            const QPointF at = canvas.Map(star);
            if (Near(visible, at, 4)) {
                canvas.Ring(at, 3.5, DetectedColour, 1);
            }
        }
    }
    struct Queued {
        QString Text;
        QPointF At;
        QColor Colour;
    };
    std::vector<Queued> labels;
    const double s = Scale(view);
    if (view.ShowObjects) {
        const int shown = std::min(Shown(sky.Objects.size(), view.Density, true), static_cast<int>(sky.Objects.size()));
        for (int i = 0; i < shown; ++i) {
            const DsoMark& object = sky.Objects[static_cast<std::size_t>(i)];
            const QColor colour = PictureAnnotations::KindColour(object.Family());
            const QPointF at = Map(view, object.X, object.Y);
            const double size = object.SizePx * s * view.Zoom;
            if (size < 10) {
                canvas.Ring(at, 9, colour, 1.6);
            } else if (object.Outline.size() > 2) {
                canvas.Polyline(object.Outline, QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin), true);
            }
            labels.push_back({QString::fromStdString(object.Label),
                              QPointF(at.x() + 6, at.y() + std::clamp(size / 2, 10.0, 14.0)), colour});
        }
    }
    if (view.ShowNamedStars) {
        const int shown = std::min(Shown(sky.Stars.size(), view.Density, false), static_cast<int>(sky.Stars.size()));
        for (int i = 0; i < shown; ++i) {
            const StarMark& star = sky.Stars[static_cast<std::size_t>(i)];
            const QPointF at = Map(view, star.X, star.Y);
            if (!Near(visible, at, 8)) {
                continue;
            }
            canvas.Ring(at, 8, StarColour, 1.6);
            labels.push_back({QString::fromStdString(star.Name), QPointF(at.x() + 11, at.y() - 7), StarColour});
        }
    }
    for (const Queued& label : labels) {
        canvas.Label(label.Text, label.At, label.Colour, 12 * view.TextScale, true);
    }
    const CompassVectors& compass = sky.Compass;
    if (view.ShowCompass && !(compass.NorthX == 0 && compass.NorthY == 0) &&
        (view.ShowGrid || view.ShowObjects || view.ShowConstellations)) {
        Compass(painter, compass, QPointF(visible.right() - 52, visible.top() + 52), visible);
    }
    PaintHover(painter, view, visible);
    painter.restore();
    return canvas.TakePlaced();
}

} // namespace halvorn::app
