#include "window/HeroPicture.h"

#include "display/Preview.h"
#include "measure/StarDetector.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "shell/NightVision.h"

#include <QMetaObject>
#include <QPointer>

#include <cmath>
#include <exception>
#include <memory>

namespace halvorn::app {

namespace {

// The automatic stretch of the viewer.
constexpr double StretchTarget = 0.1;
constexpr double StretchBlackSigma = -2.8;
constexpr double StretchWhite = 1.0;
// Whiskers above this ellipticity are drawn as trailed.
constexpr double TrailedEllipticity = 0.15;
constexpr int BytesPerPixel = 4;

// The scan keeps no stars for frames it took from the scan database: those are found again. Detection alone
// leaves the weighted ellipticity unmeasured, and only measured stars are drawn, so its own moment ellipticity
// stands in.
std::vector<Star> StarsOf(const FitsImage& frame, std::vector<Star> measured) {
    if (!measured.empty()) {
        return measured;
    }
    std::vector<Star> stars = StarDetector::DetectWithDefaults(frame);
    for (Star& star : stars) {
        if (std::isnan(star.WEllip)) {
            star.WEllip = star.Ellip;
        }
    }
    return stars;
}

QImage Render(const HeroPicture::Request& request, const NightVision& night) {
    const FitsImage frame = FitsReader::Read(request.Path.toStdString());
    const bool marks = request.ProfileStars || request.Whiskers;
    const std::vector<Star> stars = marks ? StarsOf(frame, request.Stars) : std::vector<Star>{};
    const Stretch::Curve curve =
        Preview::Curve(frame, HeroPicture::DisplayWidth, StretchTarget, StretchBlackSigma, StretchWhite);
    PreviewImage preview = Preview::Render(frame, stars, HeroPicture::DisplayWidth, TrailedEllipticity, StretchTarget,
                                           StretchBlackSigma, request.ProfileStars, request.Whiskers, curve);
    const auto pixels = night.MapBgra(std::make_shared<const std::vector<std::uint8_t>>(std::move(preview.Pixels)));
    // BGRA bytes are ARGB32 words on a little-endian machine; the copy detaches the picture from the buffer.
    return QImage(pixels->data(), preview.Width, preview.Height, preview.Width * BytesPerPixel, QImage::Format_ARGB32)
        .copy();
}

} // namespace

HeroPicture::HeroPicture(const NightVision& night, QObject* parent) : QObject(parent), m_night(night) {
    m_pool.setMaxThreadCount(1);
}

HeroPicture::~HeroPicture() {
    Shutdown();
}

void HeroPicture::Show(Request request) {
    const int serial = ++m_serial;
    m_loading = true;
    QPointer<HeroPicture> self(this);
    const NightVision& night = m_night;
    m_pool.start([self, serial, request = std::move(request), &night] {
        QImage picture;
        QString error;
        try {
            picture = Render(request, night);
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        QMetaObject::invokeMethod(
            self,
            [self, serial, picture = std::move(picture), error = std::move(error)]() mutable {
                if (self) {
                    self->Deliver(serial, std::move(picture), std::move(error));
                }
            },
            Qt::QueuedConnection);
    });
}

void HeroPicture::Clear() {
    ++m_serial;
    m_loading = false;
    m_picture = QImage();
    m_error.clear();
    emit Changed();
}

void HeroPicture::Shutdown() {
    ++m_serial;
    m_pool.clear();
    m_pool.waitForDone();
}

void HeroPicture::Deliver(int serial, QImage picture, QString error) {
    if (serial != m_serial) {
        return;
    }
    m_loading = false;
    m_picture = std::move(picture);
    m_error = std::move(error);
    emit Changed();
}

} // namespace halvorn::app
