#include "decoders/PictureFiles.h"

#include "common/ReaderErrors.h"
#include "display/Preview.h"
#include "display/Stretch.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/FrameAllocation.h"

#include <QFile>
#include <QImageReader>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace halvorn::app {

namespace {

// Every reader refuses frames of more samples than a 32-bit count holds.
constexpr std::int64_t MostSamples = std::numeric_limits<std::int32_t>::max();
// The widest pixel a Qt reader allocates: 16 bits for each of red, green, blue and alpha.
constexpr std::int64_t WidestPixelBytes = 8;
constexpr int MegaByte = 1 << 20;
// A picture's own samples before any plane is made from it: red, green and blue.
constexpr int ColourSamples = 3;
constexpr int PixelBytes = 4;
constexpr int ByteBits = 8;
constexpr int SampleStride = 3;
constexpr double ReadyLevel = 0.05;
constexpr double FullScale = 65535.0;
constexpr int ByteTo16Bit = 257;
// The preview curve of a picture that is not display-ready: sky level, black point in sigmas, white point.
constexpr double PreviewTarget = 0.1;
constexpr double PreviewBlackSigma = -2.8;
constexpr double PreviewWhite = 1.0;

// Qt refuses pictures larger than its default allocation limit (256 MB), which a 100-megapixel picture exceeds.
// The limit is taken from the readers' own rule instead: the largest frame any reader accepts, at the widest
// pixel a Qt reader decodes into. Set once: Qt holds it for the whole process.
void SetAllocationLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        QImageReader::setAllocationLimit(static_cast<int>((MostSamples * WidestPixelBytes + MegaByte - 1) / MegaByte));
    });
}

// Opens the file the way the system reports a missing or unreadable file: with the path and the system's reason.
void OpenForReading(QFile& file, const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw std::filesystem::filesystem_error("Cannot open the picture", path,
                                                std::error_code(errno, std::generic_category()));
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw std::filesystem::filesystem_error("Cannot open the picture", path,
                                                std::make_error_code(std::errc::io_error));
    }
}

void RefuseTooLarge(QSize size, int samplesPerPixel) {
    if (static_cast<std::int64_t>(size.width()) * size.height() * samplesPerPixel > MostSamples) {
        throw NotSupportedException("Frame too large");
    }
}

void MapPages(QImage& image) {
    constexpr std::size_t PageBytes = 4096;
    if (image.isNull()) {
        return;
    }
    std::uint8_t* const bits = image.bits();
    const auto bytes = static_cast<std::size_t>(image.sizeInBytes());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (bytes + PageBytes - 1) / PageBytes),
                      [&](const tbb::blocked_range<std::size_t>& pages) {
                          for (std::size_t page = pages.begin(); page != pages.end(); ++page) {
                              bits[page * PageBytes] = 0;
                          }
                      });
}

// Decodes upright into 32-bit pixels (QImage::Format_RGB32 or, with transparency, Format_ARGB32: colours not
// premultiplied either way), refusing a picture of more than MostSamples samples (samplesPerPixel each) from its
// declared size, before any pixel is decoded. JPEG decodes straight into RGB32, so most pictures need no further
// pass. `sized`, when given, learns the pixel count once it is known to be acceptable, just before decoding
// starts.
QImage DecodeUpright(const std::filesystem::path& path, int samplesPerPixel,
                     const std::function<void(std::size_t)>& sized = {}) {
    SetAllocationLimit();
    QFile file;
    OpenForReading(file, path);
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    if (!reader.canRead()) {
        throw InvalidDataException("This is not a picture Veldrin can decode.");
    }
    const QSize declared = reader.size();
    RefuseTooLarge(declared, samplesPerPixel);
    // The readers decode into an image of the right size and format when given one. Mapping its pages on many
    // threads first spares the one decoding thread tens of thousands of page faults.
    QImage decoded;
    if (declared.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
        decoded = QImage(declared, reader.imageFormat());
        MapPages(decoded);
    }
    if (sized && declared.isValid()) {
        sized(static_cast<std::size_t>(declared.width()) * static_cast<std::size_t>(declared.height()));
    }
    if (!reader.read(&decoded)) {
        throw InvalidDataException("The picture could not be decoded (" + reader.errorString().toStdString() + ").");
    }
    RefuseTooLarge(decoded.size(), samplesPerPixel);
    if (decoded.format() == QImage::Format_RGB32 || decoded.format() == QImage::Format_ARGB32) {
        return decoded;
    }
    return decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// A frame-sized plane with every page already mapped, so that filling it later costs no page faults.
FloatBuffer PrefaultedPlane(std::size_t samples) {
    constexpr std::size_t PageSamples = 4096 / sizeof(float);
    FloatBuffer plane = AllocateFrame(samples);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, (samples + PageSamples - 1) / PageSamples),
                      [&](const tbb::blocked_range<std::size_t>& pages) {
                          for (std::size_t page = pages.begin(); page != pages.end(); ++page) {
                              plane[page * PageSamples] = 0.0F;
                          }
                      });
    return plane;
}

// The frame of a decoded picture: rows turned bottom first, the luminance and, with colour, the three planes.
// `planes` holds the data plane and the colour planes made ready beforehand, or nothing.
FitsImage ToFrame(const QImage& bitmap, bool colour, std::vector<FloatBuffer> planes) {
    FitsImage frame;
    frame.Width = bitmap.width();
    frame.Height = bitmap.height();
    const auto width = static_cast<std::size_t>(frame.Width);
    const auto samples = width * static_cast<std::size_t>(frame.Height);
    const std::size_t planeCount = colour ? 1 + ColourSamples : 1;
    if (planes.size() != planeCount || planes[0].size() != samples) {
        planes.clear();
        for (std::size_t plane = 0; plane < planeCount; ++plane) {
            planes.push_back(AllocateFrame(samples));
        }
    }
    frame.Data = std::move(planes[0]);
    for (std::size_t plane = 1; plane < planeCount; ++plane) {
        frame.Planes.push_back(std::move(planes[plane]));
    }
    const int height = frame.Height;
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int row = rows.begin(); row != rows.end(); ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(row));
            const std::size_t start = static_cast<std::size_t>(height - 1 - row) * width;
            float* data = frame.Data.data() + start;
            for (std::size_t x = 0; x < width; ++x) {
                // In integers, so that white gives exactly 65535.
                const int sum = qRed(line[x]) + qGreen(line[x]) + qBlue(line[x]);
                data[x] = static_cast<float>((sum * ByteTo16Bit + 1) / ColourSamples);
            }
            if (colour) {
                float* red = frame.Planes[0].data() + start;
                float* green = frame.Planes[1].data() + start;
                float* blue = frame.Planes[2].data() + start;
                for (std::size_t x = 0; x < width; ++x) {
                    red[x] = static_cast<float>(qRed(line[x]) * ByteTo16Bit);
                    green[x] = static_cast<float>(qGreen(line[x]) * ByteTo16Bit);
                    blue[x] = static_cast<float>(qBlue(line[x]) * ByteTo16Bit);
                }
            }
        }
    });
    frame.Header = MakeExactHeader();
    frame.Header["IMAGETYP"] = "LIGHT";
    frame.Header["NAXIS1"] = std::to_string(frame.Width);
    frame.Header["NAXIS2"] = std::to_string(frame.Height);
    return frame;
}

// 16-bit and floating-point pictures may hold linear data; 8-bit ones are made to be shown as they are.
bool HasDeepChannels(QImage::Format format) {
    const QPixelFormat pixel = QImage::toPixelFormat(format);
    if (pixel.colorModel() == QPixelFormat::Grayscale) {
        return pixel.bitsPerPixel() > ByteBits;
    }
    return pixel.colorModel() == QPixelFormat::RGB && pixel.redSize() > ByteBits;
}

std::uint8_t RoundedByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// Decodes the picture into a frame. The frame's planes are mapped on other threads while the picture decodes on
// this one, which decoding keeps busy on its own.
FitsImage LoadFrame(const std::filesystem::path& path, bool colour) {
    std::vector<FloatBuffer> planes;
    tbb::task_group preparing;
    QImage bitmap;
    try {
        bitmap = DecodeUpright(path, colour ? ColourSamples : 1, [&](std::size_t pixels) {
            preparing.run([&planes, pixels, colour] {
                for (int plane = 0; plane < (colour ? 1 + ColourSamples : 1); ++plane) {
                    planes.push_back(PrefaultedPlane(pixels));
                }
            });
        });
    } catch (const std::exception&) {
        preparing.wait();
        throw;
    }
    preparing.wait();
    return ToFrame(bitmap, colour, std::move(planes));
}

} // namespace

PictureDecoder PictureFiles::Decoder() {
    return [](const std::filesystem::path& path) -> std::optional<FitsImage> { return LoadLuminance(path); };
}

FitsImage PictureFiles::Read(const std::filesystem::path& path) {
    return FitsReader::Read(path, {.Pictures = Decoder()});
}

bool PictureFiles::IsPicture(const std::filesystem::path& path) {
    return FitsReader::IsPicture(path);
}

QImage PictureFiles::Decode(const std::filesystem::path& path) {
    return DecodeUpright(path, ColourSamples).convertToFormat(QImage::Format_RGBA8888);
}

FitsImage PictureFiles::LoadLuminance(const std::filesystem::path& path) {
    return LoadFrame(path, false);
}

FitsImage PictureFiles::LoadColour(const std::filesystem::path& path) {
    return LoadFrame(path, true);
}

bool PictureFiles::IsDisplayReady(const std::filesystem::path& path, const FitsImage& image) {
    QFile file;
    try {
        OpenForReading(file, path);
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    }
    QImageReader reader(&file);
    if (!reader.canRead()) {
        return true;
    }
    // The format the reader would decode into, learned from the file's header.
    if (!HasDeepChannels(reader.imageFormat())) {
        return true;
    }
    std::vector<float> sample;
    for (int row = 0; row < image.Height; row += SampleStride) {
        for (int column = 0; column < image.Width; column += SampleStride) {
            const auto at = static_cast<std::size_t>(row) * static_cast<std::size_t>(image.Width) +
                            static_cast<std::size_t>(column);
            if (at < image.Data.size()) {
                sample.push_back(image.Data[at]);
            }
        }
    }
    if (sample.empty()) {
        return true;
    }
    // The upper median: the element at half the count of the sorted values.
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    return *middle / FullScale > ReadyLevel;
}

std::pair<PreviewImage, bool> PictureFiles::ColourPreview(const std::filesystem::path& path, int displayWidth,
                                                          const FitsImage& image) {
    if (displayWidth < 1) {
        throw std::invalid_argument("The display width must be at least one pixel.");
    }
    std::optional<Stretch::Curve> curve;
    if (!IsDisplayReady(path, image)) {
        curve = Preview::Curve(image, displayWidth, PreviewTarget, PreviewBlackSigma, PreviewWhite);
    }
    const QImage bitmap = DecodeUpright(path, ColourSamples);
    const int bin = std::max(1, (bitmap.width() + displayWidth - 1) / displayWidth);
    PreviewImage preview;
    preview.Width = bitmap.width() / bin;
    preview.Height = bitmap.height() / bin;
    preview.Pixels.resize(static_cast<std::size_t>(preview.Width) * static_cast<std::size_t>(preview.Height) *
                          PixelBytes);
    const double scale = 1.0 / (static_cast<double>(bin) * bin);
    tbb::parallel_for(tbb::blocked_range<int>(0, preview.Height), [&](const tbb::blocked_range<int>& rows) {
        for (int outRow = rows.begin(); outRow != rows.end(); ++outRow) {
            std::uint8_t* out = preview.Pixels.data() + static_cast<std::size_t>(outRow) * preview.Width * PixelBytes;
            for (int outColumn = 0; outColumn < preview.Width; ++outColumn) {
                double red = 0;
                double green = 0;
                double blue = 0;
                for (int dy = 0; dy < bin; ++dy) {
                    const auto* line = reinterpret_cast<const QRgb*>(bitmap.constScanLine(outRow * bin + dy));
                    for (int dx = 0; dx < bin; ++dx) {
                        const QRgb pixel = line[outColumn * bin + dx];
                        red += qRed(pixel);
                        green += qGreen(pixel);
                        blue += qBlue(pixel);
                    }
                }
                red *= scale;
                green *= scale;
                blue *= scale;
                std::uint8_t* target = out + static_cast<std::size_t>(outColumn) * PixelBytes;
                if (curve) {
                    target[0] = Stretch::Map(*curve, blue * ByteTo16Bit);
                    target[1] = Stretch::Map(*curve, green * ByteTo16Bit);
                    target[2] = Stretch::Map(*curve, red * ByteTo16Bit);
                } else {
                    target[0] = RoundedByte(blue);
                    target[1] = RoundedByte(green);
                    target[2] = RoundedByte(red);
                }
                target[3] = 255;
            }
        }
    });
    return {std::move(preview), curve.has_value()};
}

} // namespace halvorn::app
