/*
 * Renders star frames and calibration masters and writes them as FITS files, with the values
 * behind them in a truth.json. A single field and a session share one path: a star list goes into
 * a LightFrame, WriteLight renders and saves it, and FileTruth records the matching entry. Masters
 * compute their pixels from a level formula plus noise instead. Stars and transforms are worked
 * out on the generated grid and brightness in counts; binning to the data plane and the division
 * by 65535 come last. Random draws come from numbered streams of a seed, so the order of draws
 * within a stream is part of the result.
 */
#include "support/SyntheticSession.h"

#include "support/GeneratedSky.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"

#include "solve/StarDatabaseBuilder.h"

#include "registration/SimilarityTransform.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

namespace halvorn::testing {

namespace {

using Json = nlohmann::ordered_json;

// Wider than the default largest shift of 6 pixels plus the 6 or so that a half-degree turn adds
// at the far corner of a 512-pixel grid, so the field's stars stay on the grid in the other
// frames.
constexpr double StarMargin = 20;
constexpr double SatelliteSigma = 1.2; // grid pixels across the line
// An even step keeps whole 2 x 2 cells in a widened mosaic: 512 columns become 576.
constexpr int OtherSizeStep = 64;
constexpr double SkyScaleArcsec = 4;
constexpr double SkyRadiusDeg = 3; // wide enough for the frames' diagonal and the solver's search around it
constexpr int SkyCatalogueStars = 12000;

// Turns the generated grid's transform into the data plane's, which for a mosaic is binned 2 x 2: a grid point x
// stands at (x - 0.5) / 2 on the plane.
SimilarityTransform OnDataPlane(const SimilarityTransform& grid, bool mosaic) {
    if (!mosaic) {
        return grid;
    }
    const SimilarityTransform bin{.Ar = 0.5, .Br = -0.25, .Bi = -0.25};
    // Read from left to right: a plane point goes to the grid, through the transform, and back to
    // the plane. With a grid shift of 6, plane x = 10 becomes 20.5, then 26.5, then 13, so the
    // shift on the plane is 3, while turn and scale stay as they are.
    return bin.Inverse().Then(grid).Then(bin);
}

// The array carries no names, so this order is what readers of truth.json depend on.
Json TransformJson(const SimilarityTransform& t) {
    return Json::array({t.Ar, t.Ai, t.Br, t.Bi, t.Sx, t.Sy});
}

// The text goes to truth.json.part first, and the inner scope closes the stream before the rename.
// The final name therefore appears in one step, and a write error that throws here leaves an
// earlier truth.json as it was.
void WriteTruth(const std::filesystem::path& folder, const Json& truth) {
    const auto path = folder / "truth.json";
    auto part = path;
    part += ".part";
    {
        std::ofstream out(part);
        out << truth.dump(2) << '\n';
        if (!out) {
            throw std::runtime_error(fmt::format("Cannot write {}.", path.string()));
        }
    }
    std::filesystem::rename(part, path);
}

FitsSamples SamplesOf(bool isFloat) {
    return isFloat ? FitsSamples::Float : FitsSamples::UnsignedShort;
}

// What WriteLight needs for one frame: its own copy of the light settings, which a session may
// alter for this frame alone, and stars already placed on this frame's grid rather than on frame
// 0's.
struct LightFrame {
    SynthLight Light;
    std::vector<SyntheticStar> Stars;
    std::vector<SyntheticTrail> Trails{};
    std::uint64_t Seed = 1;
    double SatelliteLevel = 0;
};

// The satellite's line on the grid: from (0, 0.3 height) to (width, 0.7 height).
std::array<double, 4> SatelliteLine(const SynthLight& light) {
    return {0, 0.3 * light.Height, static_cast<double>(light.Width), 0.7 * light.Height};
}

// Adds a straight line of light across the grid, Gaussian across its width.
void DrawSatellite(FloatBuffer& grid, const SynthLight& light, double level) {
    const auto [x0, y0, x1, y1] = SatelliteLine(light);
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    for (int y = 0; y < light.Height; ++y) {
        for (int x = 0; x < light.Width; ++x) {
            // The cross product of the pixel's offset with the line's direction, divided by the
            // line's length, is the perpendicular distance. One sigma (1.2 pixels) off the line
            // the light is 0.61 of the level; at the cut of 6 sigma (7.2 pixels) it would be about
            // 1.5e-8 of it, so those pixels skip the exponential.
            const double distance = std::fabs((x - x0) * dy - (y - y0) * dx) / length;
            if (distance < 6 * SatelliteSigma) {
                grid[static_cast<std::size_t>(y) * static_cast<std::size_t>(light.Width) +
                     static_cast<std::size_t>(x)] +=
                    static_cast<float>(level *
                                       std::exp(-0.5 * distance * distance / (SatelliteSigma * SatelliteSigma)));
            }
        }
    }
}

// Writes one light; a float light holds 0 ... 1 (counts / 65535), as capture programs write float frames.
void WriteLight(const std::filesystem::path& path, const LightFrame& frame) {
    const SynthLight& light = frame.Light;
    SyntheticFrameSettings settings{.Width = light.Width,
                                    .Height = light.Height,
                                    .Seed = frame.Seed,
                                    .SkyLevel = light.Sky,
                                    .SkyGradientX = light.GradientX,
                                    .SkyGradientY = light.GradientY,
                                    .ReadNoise = light.Noise,
                                    .Stars = frame.Stars,
                                    .RoundToIntegers = !light.Float,
                                    .Trails = frame.Trails};
    if (light.Bayer) {
        settings.Bayer = SyntheticBayer{.Pattern = *light.Bayer};
    }
    SyntheticFrame made = MakeSyntheticFrame(settings);
    made.Image.Header["EXPTIME"] = fmt::format("{}", light.ExposureSec);
    // The line is added before the division below, so its level is in counts like the sky's. A
    // mosaic keeps its samples in Raw, a plain frame in Data, and both are Width x Height of the
    // grid here.
    if (frame.SatelliteLevel > 0) {
        DrawSatellite(light.Bayer ? made.Image.Raw : made.Image.Data, light, frame.SatelliteLevel);
    }
    if (light.Float) {
        // 1000 counts become about 0.0153; truth.json still gives counts, with SampleScale to
        // convert them.
        for (float& value : light.Bayer ? made.Image.Raw : made.Image.Data) {
            value /= 65535.0f;
        }
    }
    WriteSyntheticFits(path, made.Image, SamplesOf(light.Float));
}

// The spacing follows the star width: at a width of 3 pixels the stars are asked to be at least 12
// apart.
std::vector<SyntheticStar> FieldStars(const SynthLight& light) {
    return RandomStarField(StarFieldSettings{.Count = light.Stars,
                                             .Width = light.Width,
                                             .Height = light.Height,
                                             .Margin = StarMargin,
                                             .MinSeparation = 4 * light.Fwhm,
                                             .MinFlux = light.MinFlux,
                                             .MaxFlux = light.MaxFlux,
                                             .Fwhm = light.Fwhm,
                                             .Seed = light.Seed});
}

// The brightest stars of a generated catalogue around the sky's place as frame 0 sees them; the catalogue goes into
// the sky's star database.
std::vector<SyntheticStar> SkyStars(const SynthLight& light, const SynthSky& sky) {
    // The patch is 6 degrees across, while 512 pixels at 4 arcseconds cover only 0.57 degrees, so
    // most of the catalogue lies outside the frame.
    const std::vector<CatalogueStar> catalogue = RandomSkyRegion({.RaDeg = sky.RaDeg,
                                                                  .DecDeg = sky.DecDeg,
                                                                  .RadiusDeg = SkyRadiusDeg,
                                                                  .Count = SkyCatalogueStars,
                                                                  .Seed = light.Seed});
    // A bare file name has an empty parent path, and then there is no folder to make.
    if (!sky.Database.parent_path().empty()) {
        std::filesystem::create_directories(sky.Database.parent_path());
    }
    // The database gets the whole catalogue, though at most light.Stars of it are asked for in the
    // frame. MinFlux and MaxFlux play no part on this path.
    StarDatabaseBuilder::Build(catalogue, {}, sky.Database);
    const Wcs wcs = PictureWcs(sky.RaDeg, sky.DecDeg, SkyScaleArcsec, 0, false, light.Width, light.Height);
    return BrightestStarsToDraw(catalogue, wcs, light.Width, light.Height, light.Fwhm,
                                static_cast<std::size_t>(light.Stars));
}

Json FileTruth(const std::string& file, const SimilarityTransform& onto0, double fluxScale, const SynthLight& light,
               const std::string& odd) {
    Json truth;
    truth["File"] = file;
    truth["TransformOntoFrame0"] = TransformJson(onto0);
    truth["FluxScale"] = fluxScale;
    // Here the key holds the background level in counts; at the top level of a session's truth the
    // same key holds the place on the sky.
    truth["Sky"] = light.Sky;
    truth["Noise"] = light.Noise;
    truth["Fwhm"] = light.Fwhm;
    // A sound frame gets null, so a reader can tell it from an odd one without comparing texts.
    truth["Odd"] = odd.empty() ? Json(nullptr) : Json(odd);
    return truth;
}

// Seed sequences take 32-bit words, so the seed is split into two halves and both count. The
// stream number is the third word and is cut to 32 bits, so streams must differ in their low 32
// bits to give different draws.
std::mt19937_64 Generator(std::uint64_t seed, std::uint64_t stream) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32),
                           static_cast<std::uint32_t>(stream)};
    return std::mt19937_64(sequence);
}

} // namespace

Json WriteSynthField(const std::filesystem::path& folder, const SynthLight& light) {
    std::filesystem::create_directories(folder);
    WriteLight(folder / "field.fits", LightFrame{.Light = light, .Stars = FieldStars(light), .Seed = light.Seed});
    Json truth;
    truth["Kind"] = "field";
    truth["Seed"] = light.Seed;
    truth["Files"] = Json::array({FileTruth("field.fits", SimilarityTransform::Identity(), 1, light, "")});
    WriteTruth(folder, truth);
    return truth;
}

Json WriteSynthSession(const std::filesystem::path& folder, const SynthSession& session) {
    std::filesystem::create_directories(folder);
    const SynthLight& light = session.Light;
    const std::vector<SyntheticStar> stars = session.Sky ? SkyStars(light, *session.Sky) : FieldStars(light);
    std::mt19937_64 random = Generator(light.Seed, 1);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // The odd frames are the last ones, so that frame 0 stays a sound reference.
    int next = session.Frames - 1;
    // Each kind asked for takes the next frame from the end: with 8 frames and all four kinds,
    // they are 7, 6, 5 and 4; with the trail alone, it is 7. A kind not asked for stays -1, which
    // no index matches. With all four, 5 frames are needed to keep frame 0 sound and 6 to keep
    // frame 1 sound as well.
    const int dimmed = session.DimmedFrame ? next-- : -1;
    const int otherSize = session.OtherSizeFrame ? next-- : -1;
    const int unreadable = session.UnreadableFile ? next-- : -1;
    const int trailed = session.Trail ? next-- : -1;

    Json files = Json::array();
    for (int i = 0; i < session.Frames; ++i) {
        const std::string name = fmt::format("light_{:03d}.fits", i);
        SimilarityTransform onto0 = SimilarityTransform::Identity();
        double fluxScale = 1;
        if (i > 0) {
            // Every frame after the first takes five draws in a fixed order: turn, scale, two
            // shifts, flux. They are taken before the odd kinds are looked at, so asking for an
            // odd frame leaves the transforms of all frames unchanged. A new draw added here would
            // change every later frame.
            const double turn = unit(random) * session.RotationDeg * std::numbers::pi / 180;
            const double scale = 1 + unit(random) * session.ScaleJitter;
            // The shift is not corrected for the turn, which therefore pivots on grid point (0, 0)
            // and not on the centre. At 0.5 degrees the point (512, 512) moves by about 6.3 pixels
            // on top of the shift.
            onto0 = SimilarityTransform{.Ar = scale * std::cos(turn),
                                        .Ai = scale * std::sin(turn),
                                        .Br = unit(random) * session.ShiftPx,
                                        .Bi = unit(random) * session.ShiftPx};
            fluxScale = 1 + unit(random) * session.FluxJitter;
        }
        std::string odd;
        if (i == unreadable) {
            std::ofstream(folder / name) << "This is not a picture.\n";
            files.push_back(FileTruth(name, onto0, fluxScale, light, "unreadable: not a FITS file"));
            continue;
        }
        // Each frame gets a seed of its own, such as 1003 for frame 3 of seed 1. Seeds of
        // neighbouring sessions stay apart for up to 1000 frames.
        LightFrame frame{.Light = light, .Stars = {}, .Seed = light.Seed * 1000 + static_cast<std::uint64_t>(i)};
        if (i == dimmed) {
            // Dimming multiplies the jitter already drawn: 1.03 at a share of 0.2 gives 0.206, and
            // this product is what the truth records.
            fluxScale *= session.DimmedShare;
            odd = fmt::format("dimmed: stars at {} of their brightness", session.DimmedShare);
        }
        if (i == otherSize) {
            // Only this frame's copy is widened. The stars come from the narrower reference, so
            // the extra columns on the right gain none of their own.
            frame.Light.Width += OtherSizeStep;
            odd = "other size";
        }
        if (i == trailed) {
            frame.Trails.push_back(
                SyntheticTrail{.AngleDeg = 30, .Length = 8 * light.Fwhm, .RelativeFlux = 0.6, .TwoSided = true});
            odd = "trail: every star drawn out into a line";
        }
        // The streak does not make the frame odd: its Odd entry stays as it was, and the line is
        // recorded in the session's Satellite entry instead.
        if (i == 1 && session.SatelliteLevel > 0) {
            frame.SatelliteLevel = session.SatelliteLevel;
        }
        // Frame i's stars are the reference's carried back through the transform onto frame 0.
        const SimilarityTransform fromFrame0 = onto0.Inverse();
        for (const SyntheticStar& star : stars) {
            const PixelPoint at = fromFrame0.Apply(star.X, star.Y);
            SyntheticStar moved = star;
            moved.X = at.X;
            moved.Y = at.Y;
            moved.Flux = star.Flux * fluxScale;
            frame.Stars.push_back(moved);
        }
        WriteLight(folder / name, frame);
        files.push_back(FileTruth(name, OnDataPlane(onto0, light.Bayer.has_value()), fluxScale, light, odd));
    }
    Json truth;
    truth["Kind"] = "session";
    truth["Seed"] = light.Seed;
    truth["Bayer"] = light.Bayer ? Json(*light.Bayer) : Json(nullptr);
    // Transforms are in the pixels of the plane a reader gives (the 2 x 2-binned plane of a mosaic); sky and noise
    // in counts, which a float file holds divided by 65535.
    if (session.SatelliteLevel > 0) {
        const auto line = SatelliteLine(light);
        truth["Satellite"] =
            Json{{"File", "light_001.fits"}, {"Line", Json::array({line[0], line[1], line[2], line[3]})}};
    }
    if (session.Sky) {
        truth["Sky"] = Json{{"RaDeg", session.Sky->RaDeg},
                            {"DecDeg", session.Sky->DecDeg},
                            {"ScaleArcsec", SkyScaleArcsec},
                            {"Database", session.Sky->Database.string()}};
    }
    truth["TransformPlane"] = light.Bayer ? "binned mosaic" : "frame";
    // The factor from the counts in this truth to the samples in the file.
    truth["SampleScale"] = light.Float ? 1.0 / 65535 : 1.0;
    truth["Files"] = std::move(files);
    WriteTruth(folder, truth);
    return truth;
}

Json WriteSynthMasters(const std::filesystem::path& folder, const SynthMasters& masters) {
    std::filesystem::create_directories(folder);
    const int width = masters.Width, height = masters.Height;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);

    // Hot pixels, away from each other's same-colour neighbours only by chance, as on a real sensor.
    std::mt19937_64 placing = Generator(masters.Seed, 2);
    std::vector<std::pair<int, int>> hot;
    for (int k = 0; k < masters.HotPixels; ++k) {
        hot.emplace_back(static_cast<int>(placing() % static_cast<std::uint64_t>(width)),
                         static_cast<int>(placing() % static_cast<std::uint64_t>(height)));
    }
    // Dust is drawn from the same generator after the hot pixels, so changing HotPixels also moves
    // the dust, while changing Dust leaves the hot pixels in place. Centres stay in the middle 60
    // % of each side; the radius is about 20 pixels at 512.
    std::vector<std::tuple<double, double, double>> dust;
    for (int k = 0; k < masters.Dust; ++k) {
        std::uniform_real_distribution<double> x(0.2 * width, 0.8 * width), y(0.2 * height, 0.8 * height);
        dust.emplace_back(x(placing), y(placing), 0.04 * std::min(width, height));
    }
    const auto flatShare = [&](int x, int y) {
        // Offsets are scaled to reach about 1 at the edges, so half the sum of their squares is
        // about 1 in a corner: with Vignetting 0.3 the share there is about 0.70.
        const double dx = (x - 0.5 * (width - 1)) / (0.5 * width), dy = (y - 0.5 * (height - 1)) / (0.5 * height);
        double share = 1 - masters.Vignetting * (dx * dx + dy * dy) / 2;
        for (const auto& [cx, cy, radius] : dust) {
            const double r = std::hypot(x - cx, y - cy);
            // The loss peaks at 15 % where the distance equals the radius and is almost nil at the
            // centre, which makes a ring and not a disc. Overlapping rings multiply.
            share *= 1 - 0.15 * std::exp(-std::pow((r - radius) / (0.3 * radius), 2));
        }
        return share;
    };

    const auto write = [&](const std::string& name, double exposureSec, const auto& level, std::uint64_t stream) {
        FitsImage image;
        image.Header = MakeCaseInsensitiveHeader();
        image.Header["EXPTIME"] = fmt::format("{}", exposureSec);
        FloatBuffer pixels(count);
        for (int y = 0; y < height; ++y) {
            // Every row of every master has a stream of its own: row 5 of stream 3 uses 3000014.
            // The rows of two masters cannot share a stream while the height is below 1,000,003.
            std::mt19937_64 random = Generator(masters.Seed, stream * 1'000'003 + static_cast<std::uint64_t>(y));
            std::normal_distribution<double> noise(0, masters.Noise);
            for (int x = 0; x < width; ++x) {
                double value = level(x, y) + noise(random);
                // Noise is added before rounding, so a fraction of a count survives in the average
                // over many pixels. Integer samples are clamped to the 16-bit range; float samples
                // are not, and noise may take them below 0.
                value = masters.Float ? value / 65535 : std::clamp(std::round(value), 0.0, 65535.0);
                pixels[static_cast<std::size_t>(y) * width + x] = static_cast<float>(value);
            }
        }
        if (masters.Bayer) {
            image.Header["BAYERPAT"] = *masters.Bayer;
            image.RawWidth = width;
            // Width and Height describe the binned plane while the samples stay at full size in
            // Raw; the halves are exact only for even sides.
            image.Width = width / 2;
            image.Height = height / 2;
            image.Raw = std::move(pixels);
        } else {
            image.Width = width;
            image.Height = height;
            image.Data = std::move(pixels);
        }
        WriteSyntheticFits(folder / name, image, SamplesOf(masters.Float));
    };
    // Searches the whole list for each pixel of the dark, so the cost grows with HotPixels times
    // the area.
    const auto isHot = [&](int x, int y) { return std::find(hot.begin(), hot.end(), std::pair{x, y}) != hot.end(); };
    const double thermal = masters.DarkCurrent * masters.DarkExposureSec;
    write(
        "bias.fits", 0, [&](int, int) { return masters.BiasLevel; }, 1);
    // By default an ordinary pixel is 100 + 0.2 * 300 = 160 counts. In a hot pixel HotLevel takes
    // the place of the thermal part, giving 20100.
    write(
        "dark.fits", masters.DarkExposureSec,
        [&](int x, int y) { return masters.BiasLevel + (isHot(x, y) ? masters.HotLevel : thermal); }, 2);
    // With the defaults this runs from about 20100 counts at the centre to about 14100 in the
    // corners, apart from the dust.
    write(
        "flat.fits", masters.FlatExposureSec,
        [&](int x, int y) { return masters.BiasLevel + masters.FlatLevel * flatShare(x, y); }, 3);
    write(
        "darkflat.fits", masters.FlatExposureSec,
        [&](int, int) { return masters.BiasLevel + masters.DarkCurrent * masters.FlatExposureSec; }, 4);

    // Positions are column and row on the full grid, for a mosaic too.
    Json hotJson = Json::array();
    for (const auto& [x, y] : hot) {
        hotJson.push_back(Json::array({x, y}));
    }
    const auto entry = [](const std::string& file, double exposure) {
        Json json;
        json["File"] = file;
        json["ExposureSec"] = exposure;
        return json;
    };
    Json files = Json::array();
    files.push_back(entry("bias.fits", 0));
    Json dark = entry("dark.fits", masters.DarkExposureSec);
    dark["HotPixels"] = std::move(hotJson);
    files.push_back(std::move(dark));
    files.push_back(entry("flat.fits", masters.FlatExposureSec));
    files.push_back(entry("darkflat.fits", masters.FlatExposureSec));
    Json truth;
    truth["Kind"] = "masters";
    truth["Seed"] = masters.Seed;
    truth["Bayer"] = masters.Bayer ? Json(*masters.Bayer) : Json(nullptr);
    truth["Files"] = std::move(files);
    WriteTruth(folder, truth);
    return truth;
}

} // namespace halvorn::testing
