/*
 * Lays a picture's sky notes and a small signature over a copy of it, and saves finished images.
 * RenderAnnotated copies the picture pixel for pixel, then scales the painter so that everything
 * after it is placed in layout units. Write is a separate step that takes an image already
 * rendered, widens its samples to 16 bits and passes them to PictureFile. Nothing is kept between
 * calls.
 */
#include "decorations/PictureExport.h"

#include "common/AsciiCase.h"
#include "decorations/PictureAnnotations.h"
#include "decorations/SkyNotes.h"
#include "display/StretchedImage.h"
#include "export/PictureFile.h"
#include "services/NightVision.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace halvorn::app {

namespace {

// The signature's look, in layout units: italic serif, text block 14 from the right and 10 from the bottom, its
// shadow one unit further right and lower.
constexpr double SignatureSize = 17;
constexpr double TextRight = 14;
constexpr double TextBottom = 10;
constexpr double ShadowRight = 13;
constexpr double ShadowBottom = 9;
constexpr QRgb ShadowArgb = 0xC005070B;
constexpr QRgb TextArgb = 0xE6F2E4BE;
constexpr int BoldWeight = 700;
constexpr double ScreenDotsPerInch = 96;
constexpr double MetresPerInch = 0.0254;
constexpr int SampleScale = 257; // an 8-bit sample as 16 bits, so that the JPEG writer gives the same byte back

const QString SignatureLead = QStringLiteral("Annotated by ");
const QString ProgramName = QStringLiteral("Veldrin");

QFont SignatureFont() {
    QFont font;
    font.setFamilies({"Georgia", "Palatino Linotype", "Book Antiqua", "Times New Roman", "serif"});
    font.setStyleHint(QFont::Serif);
    font.setItalic(true);
    // A pixel size, not a point size, so the painter's scale alone decides how large the signature
    // comes out, whatever dots per metre the image carries.
    font.setPixelSize(static_cast<int>(SignatureSize));
    return font;
}

// One block of the signature, its right and bottom edges `right` and `bottom` units inside the layout.
void DrawSignature(QPainter& painter, const QSizeF& layout, double right, double bottom, const QColor& colour) {
    QFont lead = SignatureFont();
    QFont name = lead;
    name.setWeight(static_cast<QFont::Weight>(BoldWeight));
    const QFontMetricsF leadMetrics(lead);
    const QFontMetricsF nameMetrics(name);
    const double width = leadMetrics.horizontalAdvance(SignatureLead) + nameMetrics.horizontalAdvance(ProgramName);
    // Both weights share one baseline, and the deeper descent of the two sets it, so neither run
    // reaches below the bottom inset.
    const double baseline = layout.height() - bottom - std::max(leadMetrics.descent(), nameMetrics.descent());
    const double left = layout.width() - right - width;
    painter.setPen(colour);
    painter.setFont(lead);
    painter.drawText(QPointF(left, baseline), SignatureLead);
    painter.setFont(name);
    painter.drawText(QPointF(left + leadMetrics.horizontalAdvance(SignatureLead), baseline), ProgramName);
}

StretchedImage ToStretched(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    StretchedImage image{.Width = rgb.width(), .Height = rgb.height(), .Channels = 3};
    image.Pixels.resize(static_cast<std::size_t>(rgb.width()) * static_cast<std::size_t>(rgb.height()) * 3);
    const std::size_t rowSamples = static_cast<std::size_t>(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        // RGB888 scan lines are padded to a multiple of four bytes while the output is packed: 5
        // pixels are 15 samples in a 16-byte line. Each row is therefore looked up by itself.
        const uchar* line = rgb.constScanLine(y);
        std::uint16_t* out = image.Pixels.data() + static_cast<std::size_t>(y) * rowSamples;
        for (std::size_t i = 0; i < rowSamples; ++i) {
            // Times 257 repeats the byte in both halves: 0x80 becomes 0x8080, and 255 becomes
            // 65535, the most that 16 bits hold.
            out[i] = static_cast<std::uint16_t>(line[i] * SampleScale);
        }
    }
    return image;
}

} // namespace

int PictureExport::LayoutWidth(int width) {
    return std::min(width, MaximumLayoutWidth);
}

double PictureExport::PixelsPerUnit(int width) {
    // A width of 4000 gives 4000 / 1600 = 2.5 and one of 800 gives 1. The test for zero or less
    // keeps the division from being 0 / 0.
    return width <= 0 ? 1.0 : static_cast<double>(width) / LayoutWidth(width);
}

bool PictureExport::HasAnnotations(const SkyNotes* notes) {
    if (notes == nullptr) {
        return false;
    }
    const SkyAnnotations& sky = notes->Sky;
    return !sky.Objects.empty() || !sky.Stars.empty() || !sky.Constellations.empty() || !sky.Grid.empty();
}

QImage PictureExport::RenderAnnotated(const QImage& picture, const SkyNotes* notes, const NightVision& night) {
    if (picture.isNull()) {
        return {};
    }
    const int width = picture.width();
    const int height = picture.height();
    const double perUnit = PixelsPerUnit(width);
    const QSizeF layout(LayoutWidth(width), height / perUnit);
    QImage rendered(width, height, QImage::Format_RGB32);
    rendered.fill(Qt::black);
    // 96 dots per inch per layout unit: the grid fills the picture exactly, as the viewer's own layout would.
    const int dotsPerMetre = static_cast<int>(std::lround(ScreenDotsPerInch * perUnit / MetresPerInch));
    // With perUnit at 2.5 this is 240 dots per inch, rounded to 9449 per metre.
    rendered.setDotsPerMeterX(dotsPerMetre);
    rendered.setDotsPerMeterY(dotsPerMetre);
    QPainter painter(&rendered);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Drawn before the scale is set, so source and target pixels match one to one. Transparent
    // parts show the black fill.
    painter.drawImage(QRect(0, 0, width, height), picture);
    // Everything over the picture is placed in layout units, so a wide picture's labels scale up with it.
    painter.scale(perUnit, perUnit);
    if (notes != nullptr) {
        QFont typeface;
        if (!notes->Font.empty()) {
            typeface.setFamily(QString::fromStdString(notes->Font));
        }
        PictureAnnotations::Draw(painter, *notes, QRectF(QPointF(0, 0), layout), typeface);
    }
    // Notes can be present yet hold none of the four lists' entries, and then the picture stays
    // unsigned. A null pointer also gives false here.
    if (HasAnnotations(notes)) {
        // The shadow goes first so that the text covers it.
        DrawSignature(painter, layout, ShadowRight, ShadowBottom, night.Map(QColor::fromRgba(ShadowArgb)));
        DrawSignature(painter, layout, TextRight, TextBottom, night.Map(QColor::fromRgba(TextArgb)));
    }
    // Painting has to finish while the image is still in place, before it is returned.
    painter.end();
    return rendered;
}

bool PictureExport::IsWcs(const std::filesystem::path& path) {
    // The extension includes its dot, and a name without one gives an empty string, so false.
    return EqualsIgnoringCase(path.extension().string(), ".wcs");
}

void PictureExport::Write(const QImage& picture, const std::filesystem::path& path) {
    PictureFile::Save(ToStretched(picture), path, {.PngBits = PngWriter::ScreenBits});
}

} // namespace halvorn::app
