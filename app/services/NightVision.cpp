/*
 * Turns colours and pictures into shades of red through one luma scale, and passes them on
 * unchanged with night vision off. The scale's table is built once and shared by copies; single
 * colours use its formula directly, without the table. Colours are also written as and read from
 * hexadecimal text here.
 */
#include "services/NightVision.h"

#include <algorithm>
#include <cctype>

namespace halvorn::app {
namespace {

QBrush SolidBrush(const QColor& colour) {
    return QBrush(colour, Qt::SolidPattern);
}

} // namespace

NightVision::NightVision(bool enabled)
    : m_enabled(enabled), m_scale(enabled ? std::make_shared<const NightRedScale>() : nullptr) {}

QColor NightVision::Map(const QColor& colour) const {
    const QRgb argb = colour.rgba();
    // Mapping a mapped colour again would darken it: red 209 has a luma sum of about 44.4, which
    // would come out as 52.
    if (!m_enabled || (qGreen(argb) == 0 && qBlue(argb) == 0)) {
        return colour;
    }
    const int red = NightRedScale::Red(0.2126 * qRed(argb) + 0.7152 * qGreen(argb) + 0.0722 * qBlue(argb));
    return QColor::fromRgba(qRgba(red, 0, 0, qAlpha(argb)));
}

NightVision::Bgra NightVision::MapBgra(const Bgra& pixels) const {
    if (!m_enabled || !pixels) {
        return pixels;
    }
    // The zero fill matters: the scale writes just red and alpha, leaving blue and green as they
    // are.
    auto out = std::make_shared<std::vector<std::uint8_t>>(pixels->size(), std::uint8_t{0});
    m_scale->MapBgra(*pixels, *out);
    return out;
}

void NightVision::MapBgra(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) const {
    if (m_enabled) {
        m_scale->MapBgra(in, out);
    } else {
        std::copy(in.begin(), in.end(), out.begin());
    }
}

QBrush NightVision::White() const {
    return SolidBrush(Map(QColor(0xFF, 0xFF, 0xFF)));
}

QBrush NightVision::Gray() const {
    // Grey 128 becomes red 120.
    return SolidBrush(Map(QColor(0x80, 0x80, 0x80)));
}

QString NightVision::Text(const QColor& colour) {
    const QRgb argb = colour.rgba();
    const auto hex = [](int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); };
    QString text = QStringLiteral("#");
    if (qAlpha(argb) != 255) {
        // Alpha goes first: half-transparent red 209 reads "#80D10000".
        text += hex(qAlpha(argb));
    }
    return text + hex(qRed(argb)) + hex(qGreen(argb)) + hex(qBlue(argb));
}

QColor NightVision::Parse(const QString& text) {
    const bool shapeOk = text.startsWith('#') && (text.size() == 7 || text.size() == 9);
    if (!shapeOk) {
        return {};
    }
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i].toLatin1())) || text[i].unicode() > 0x7F) {
            return {};
        }
    }
    const uint value = text.mid(1).toUInt(nullptr, 16);
    // Six digits carry no alpha, so full opacity is added; eight already have it on top.
    return QColor::fromRgba(text.size() == 7 ? (0xFF000000U | value) : value);
}

} // namespace halvorn::app
