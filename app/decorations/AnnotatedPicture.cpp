/*
 * Reads a picture or a FITS frame into a display bitmap with its sample planes, and draws notes
 * and object insets over such a bitmap. ReadFile takes one of two paths: ordinary pictures are
 * decoded directly, while frames are repaired by RepairPlane, rendered through the edit pipeline
 * and turned into bytes by ToBitmap. Shrunk and Compose then work on bitmaps alone, and
 * ToStretched leads back from a bitmap to 16-bit samples.
 */
#include "decorations/AnnotatedPicture.h"

#include "decoders/PictureFiles.h"
#include "decorations/ObjectInsets.h"
#include "decorations/PictureAnnotations.h"
#include "decorations/PictureFrame.h"
#include "decorations/SoftShadow.h"
#include "edit/EditLayer.h"
#include "edit/EditPipeline.h"
#include "pictures/FitsReader.h"

#include <QPainter>

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace halvorn::app {
namespace {

constexpr int PreviewSize = 1600;
constexpr std::size_t RepairSample = 200'000;

// Zero counts as unusable too, along with negative values, NaN and infinities.
bool Usable(float value) {
    return std::isfinite(value) && value > 0;
}

// The pixels are left uninitialised, so a caller must write all of them: ToBitmap sets each one
// and Compose fills the canvas first.
QImage Blank(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(SoftShadow::PictureDotsPerMeter);
    image.setDotsPerMeterY(SoftShadow::PictureDotsPerMeter);
    return image;
}

std::vector<float> PlaneOf(const FloatBuffer& samples) {
    return {samples.begin(), samples.end()};
}

} // namespace

AnnotatedPicture::Read AnnotatedPicture::ReadFile(const std::filesystem::path& path, std::stop_token stop) {
    if (PictureFiles::IsPicture(path)) {
        QImage decoded = PictureFiles::Decode(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        decoded.setDotsPerMeterX(SoftShadow::PictureDotsPerMeter);
        decoded.setDotsPerMeterY(SoftShadow::PictureDotsPerMeter);
        // The file is decoded a second time for its luminance. These rows run bottom first, while
        // the bitmap's run from the top. No header is searched for a solution on this path, so
        // Solution stays empty and the plane is kept.
        FitsImage luminance = PictureFiles::LoadLuminance(path);
        Read read{.Bitmap = std::make_shared<const QImage>(std::move(decoded)),
                  .Planes = {},
                  .Width = luminance.Width,
                  .Height = luminance.Height,
                  .Solution = {}};
        read.Planes.push_back(PlaneOf(luminance.Data));
        return read;
    }
    const FitsImage image = FitsReader::Read(path);
    EditLayer::PlaneList planes;
    // Three planes mean colour; with any other number the single Data plane is used.
    if (image.Planes.size() == 3) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.push_back(PlaneOf(plane));
        }
    } else {
        planes.push_back(PlaneOf(image.Data));
    }
    // Done before the layer is built, so that both the pipeline and the planes returned below see
    // repaired samples.
    for (std::vector<float>& plane : planes) {
        RepairPlane(plane);
    }
    // Taken now, because planes may be moved from further down.
    const bool colour = planes.size() == 3;
    std::optional<PlateSolution> solution = PlateSolution::FromFitsHeader(image.Header, image.Width, image.Height);
    // The pipeline may correct its planes in place, so a picture still to be solved keeps a copy as repaired; one
    // placed by its header hands them over.
    auto layer = std::make_shared<EditLayer>(solution ? std::move(planes) : planes, image.Width, image.Height,
                                             PreviewSize, false);
    EditPipeline pipeline(layer);
    pipeline.SetFitFullResolution(colour);
    const StretchedImage rendered = pipeline.RenderFull({}, stop);
    return Read{.Bitmap = std::make_shared<const QImage>(ToBitmap(rendered)),
                .Planes = solution ? EditLayer::PlaneList{} : std::move(planes),
                .Width = image.Width,
                .Height = image.Height,
                .Solution = std::move(solution)};
}

// Replaces unusable samples with the plane's median, estimated from evenly spaced samples. With
// 24,000,000 samples the step is 120 and 200,000 are looked at; below 400,000 the step is 1 and
// all are.
void AnnotatedPicture::RepairPlane(std::span<float> plane) {
    const std::size_t step = std::max<std::size_t>(1, plane.size() / RepairSample);
    std::vector<float> sample;
    sample.reserve(plane.size() / step + 1);
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (Usable(plane[i])) {
            sample.push_back(plane[i]);
        }
    }
    // Without a usable sample there is no median, and the plane stays as it is.
    if (sample.empty()) {
        return;
    }
    // The upper median: of four values, the third smallest.
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    const float median = *middle;
    std::replace_if(plane.begin(), plane.end(), [](float value) { return !Usable(value); }, median);
}

QImage AnnotatedPicture::ToBitmap(const StretchedImage& stretched) {
    QImage bitmap = Blank(stretched.Width, stretched.Height);
    const int channels = stretched.Channels;
    // Rounds to the nearest byte instead of taking the high one: 200 gives 1, 128 gives 0 and
    // 65535 gives 255. The largest product, 65535 * 255, fits in 32 bits.
    const auto byte = [](std::uint16_t value) { return static_cast<unsigned>((value * 255U + 32767U) / 65535U); };
    tbb::parallel_for(0, stretched.Height, [&](int y) {
        auto* row = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        const std::uint16_t* samples =
            stretched.Pixels.data() + static_cast<std::size_t>(y) * stretched.Width * channels;
        for (int x = 0; x < stretched.Width; ++x) {
            const std::uint16_t* pixel = samples + static_cast<std::size_t>(x) * channels;
            const unsigned red = byte(pixel[0]);
            // qRgb sets alpha to 255, and for an opaque pixel the premultiplied colours equal the
            // plain ones.
            row[x] = channels == 3 ? qRgb(static_cast<int>(red), static_cast<int>(byte(pixel[1])),
                                          static_cast<int>(byte(pixel[2])))
                                   : qRgb(static_cast<int>(red), static_cast<int>(red), static_cast<int>(red));
        }
    });
    return bitmap;
}

QImage AnnotatedPicture::Shrunk(const QImage& bitmap) {
    const int longer = std::max(bitmap.width(), bitmap.height());
    if (longer <= DisplaySide) {
        // A deep copy, so the result shares no pixels with the argument on either path.
        return bitmap.copy();
    }
    const double factor = static_cast<double>(DisplaySide) / longer;
    // Each side is rounded by itself and kept at 1 or more; scaled() is therefore told to ignore
    // the aspect ratio and use these sizes.
    const auto side = [factor](int length) { return std::max(1, static_cast<int>(std::nearbyint(length * factor))); };
    QImage shrunk = bitmap.scaled(side(bitmap.width()), side(bitmap.height()), Qt::IgnoreAspectRatio,
                                  Qt::SmoothTransformation);
    shrunk.setDotsPerMeterX(SoftShadow::PictureDotsPerMeter);
    shrunk.setDotsPerMeterY(SoftShadow::PictureDotsPerMeter);
    return shrunk;
}

// The canvas has the picture's size unless there are marks to show; then ObjectInsets::Layout
// decides its size and where the picture sits on it. Notes are drawn relative to that place, so
// they follow the picture when it is shifted.
QImage AnnotatedPicture::Compose(const QImage& picture, const std::optional<SkyNotes>& notes,
                                 const std::optional<Insets>& insets) {
    std::optional<InsetLayout> layout;
    if (insets && !insets->Marks.empty()) {
        layout = ObjectInsets::Layout(picture.width(), picture.height(), insets->Marks, insets->Style);
    }
    const QRectF place = layout ? layout->Picture.ToRectF() : QRectF(0, 0, picture.width(), picture.height());
    QImage canvas = Blank(layout ? layout->Width : picture.width(), layout ? layout->Height : picture.height());
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(place.topLeft(), picture);
    if (notes) {
        PictureAnnotations::Draw(painter, *notes, place,
                                 PictureFrame::TypefaceOf(QString::fromStdString(notes->Font), false));
    }
    if (layout) {
        // Drawn after the notes, so insets cover them where the two overlap. The source handed
        // over is the picture itself, not the canvas with the notes on it.
        ObjectInsets::Draw(painter, picture, *layout, insets->Sky, insets->Marks, insets->Style);
    }
    // Ended before the canvas is returned, since an image must not leave while a painter is still
    // active on it.
    painter.end();
    return canvas;
}

StretchedImage AnnotatedPicture::ToStretched(const QImage& bitmap) {
    StretchedImage stretched{.Width = bitmap.width(), .Height = bitmap.height(), .Channels = 3};
    stretched.Pixels.resize(static_cast<std::size_t>(bitmap.width()) * bitmap.height() * 3);
    // The loop reads rows as QRgb, which these two formats allow directly. Premultiplied colours
    // are taken as stored, so a transparent pixel comes out as if laid over black: white at alpha
    // 128 gives 128 * 257 = 32896.
    const QImage opaque = bitmap.format() == QImage::Format_ARGB32_Premultiplied || bitmap.format() == QImage::Format_RGB32
                              ? bitmap
                              : bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    tbb::parallel_for(0, opaque.height(), [&](int y) {
        const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
        std::uint16_t* out = stretched.Pixels.data() + static_cast<std::size_t>(y) * opaque.width() * 3;
        for (int x = 0; x < opaque.width(); ++x) {
            // 257 maps 255 exactly to 65535, and ToBitmap's rounding turns each such value back
            // into the same byte.
            out[3 * x] = static_cast<std::uint16_t>(qRed(row[x]) * 257);
            out[3 * x + 1] = static_cast<std::uint16_t>(qGreen(row[x]) * 257);
            out[3 * x + 2] = static_cast<std::uint16_t>(qBlue(row[x]) * 257);
        }
    });
    return stretched;
}

} // namespace halvorn::app
