/*
 * Generates one star catalogue, builds its database and draws light frames from that same
 * catalogue, so that a frame shows stars the database was built from. Shared constructs the single
 * instance on first use, WriteFrame projects the catalogue through a picture's WCS and renders it,
 * and MeasuredFrame writes a frame into the instance's own folder and measures that.
 */
#include "support/SolvableSky.h"

#include "common/NumberCulture.h"
#include "pictures/FitsImage.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"
#include "workflow/FrameScan.h"

namespace halvorn::testing {

namespace {

constexpr double ScaleArcsec = 4;
constexpr double RotationDeg = 20;

} // namespace

const SolvableSky& SolvableSky::Shared() {
    static const SolvableSky sky;
    return sky;
}

SolvableSky::SolvableSky() {
    // Static because m_folder and m_database are used long after the constructor returns. It
    // finishes construction before the shared sky does, so it is destroyed after it.
    static const TempDir folder;
    m_folder = folder.Path();
    // A frame spans 1 x 0.67 degrees, 0.6 from centre to corner, so its centre can move about 2.4
    // degrees before a corner leaves the stars.
    m_catalogue = RandomSkyRegion(
        {.RaDeg = CentreRaDeg, .DecDeg = CentreDecDeg, .RadiusDeg = 3, .Count = 12000, .Seed = 94});
    m_database = m_folder / "sky.vddb";
    StarDatabaseBuilder::Build(m_catalogue, {}, m_database);
}

std::filesystem::path SolvableSky::WriteFrame(const std::filesystem::path& path,
                                              const std::optional<std::string>& object, double raDeg,
                                              double decDeg) const {
    const Wcs wcs = PictureWcs(raDeg, decDeg, ScaleArcsec, RotationDeg, false, Width, Height);
    SyntheticFrameSettings settings{.Width = Width,
                                    .Height = Height,
                                    .Seed = 5,
                                    .SkyLevel = 800,
                                    .ReadNoise = 8,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true};
    settings.Stars = BrightestStarsToDraw(m_catalogue, wcs, Width, Height, 3.0);
    SyntheticFrame frame = MakeSyntheticFrame(settings);
    frame.Image.Header["IMAGETYP"] = "Light Frame";
    if (object) {
        frame.Image.Header["OBJECT"] = *object;
    }
    WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);
    return path;
}

const FrameResult& SolvableSky::MeasuredFrame() const {
    // Concurrent callers wait here until the record is complete. If measuring throws, the flag
    // stays unset and the next call tries again.
    std::call_once(m_measuring, [this] {
        m_measured = FrameScan::MeasureFrame(WriteFrame(m_folder / "Light_001.fits", "M 94"), {},
                                             NumberCulture::Invariant());
    });
    return m_measured;
}

} // namespace halvorn::testing
