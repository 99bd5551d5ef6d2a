/*
 * A frame is made in two stages. First each star, ghost, trail, halo and glow becomes a Profile,
 * which holds its shape, its peak and the box of pixels worth drawing. Then the rows are filled in
 * parallel: sky, plus the profiles whose box meets the row, times the colour gain, plus noise,
 * then clipping and rounding. The profiles are only read during that stage and each row writes
 * only its own samples, so no locking is needed. Random star fields are drawn separately and
 * serially, and can be passed in as the stars of a frame.
 */
#include "support/SyntheticFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <fmt/format.h>
#include <numbers>
#include <random>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace halvorn::testing {

namespace {

constexpr double FwhmPerSigma = 2.354820045030949; // 2 sqrt(2 ln 2)
constexpr double ProfileCut = 0.01;                // counts: a profile is drawn out to where it falls below this
constexpr int MaxBayerCells = 4;

// The SplitMix64 step, with unsigned arithmetic that wraps. It scatters neighbouring inputs, so
// seeds 1 and 2 or rows 7 and 8 start their generators in unrelated states.
std::uint64_t SplitMix(std::uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// What a profile draws: a star, a line from a star, a ring around one, or a patch of sky glow.
enum class ProfileKind {
    Star,
    Line,
    Ring,
    Patch,
};

// A star's profile prepared for evaluation: the quadratic form of its axes and its peak. Lines, rings and patches
// reuse it: a line's across-scale is InvMinor2, a ring's and a patch's radial scale InvMajor2.
struct Profile {
    double Cx = 0;
    double Cy = 0;
    double Cos = 1;
    double Sin = 0;
    double InvMajor2 = 1; // 1 / (major scale)^2
    double InvMinor2 = 1; // 1 / (minor scale)^2
    double Peak = 0;
    bool Moffat = false;
    double Beta = 3;
    int MinX = 0; // the drawn pixels, an inclusive box
    // A maximum below the minimum is an empty box, so a profile whose box was never set draws
    // nothing.
    int MaxX = -1;
    int MinY = 0;
    int MaxY = -1;
    ProfileKind Kind = ProfileKind::Star;
    double Length = 0;     // a line's reach from the star, pixels
    bool TwoSided = false; // a line drawn both ways
    double Radius = 0;     // a ring's crest, pixels

    // Turns the offset from the centre into u along the major axis (or the line) and v across it.
    // Rings and patches are round and use the plain distance instead. The box is not tested here;
    // the caller loops only over its pixels.
    double At(double x, double y) const {
        const double dx = x - Cx;
        const double dy = y - Cy;
        const double u = dx * Cos + dy * Sin;
        const double v = -dx * Sin + dy * Cos;
        switch (Kind) {
        case ProfileKind::Line: {
            // A one-sided line is zero behind its star. Both kinds stop abruptly at Length, while
            // the light fades smoothly across the line.
            const bool along = TwoSided ? std::abs(u) <= Length : u >= 0 && u <= Length;
            return along ? Peak * std::exp(-0.5 * v * v * InvMinor2) : 0.0;
        }
        case ProfileKind::Ring: {
            const double off = std::sqrt(dx * dx + dy * dy) - Radius;
            return Peak * std::exp(-0.5 * off * off * InvMajor2);
        }
        case ProfileKind::Patch:
            return Peak * std::exp(-0.5 * (dx * dx + dy * dy) * InvMajor2);
        case ProfileKind::Star:
            break;
        }
        // q is the squared distance in units of the axis scales. Half the FWHM out along the major
        // axis, a Gaussian has q = 1.386 and a Moffat q = 2^(1/Beta) - 1; both then give half the
        // peak.
        const double q = u * u * InvMajor2 + v * v * InvMinor2;
        return Moffat ? Peak * std::pow(1 + q, -Beta) : Peak * std::exp(-0.5 * q);
    }
};

// The axis scales: sigma for a Gaussian, alpha for a Moffat.
std::pair<double, double> AxisScales(const SyntheticStar& star) {
    // An elongation below 1 counts as 1, so the first scale returned is never the smaller one;
    // Prepare relies on that for its box. A Gaussian of FWHM 3 and elongation 2 gives 1.274 and
    // 0.637; a round Moffat of FWHM 3 and beta 3 gives 2.942 for both.
    const double elongation = std::max(1.0, star.Elongation);
    const double major = star.Shape == StarShape::Moffat ? star.Fwhm / (2 * std::sqrt(std::pow(2.0, 1 / star.Beta) - 1))
                                                         : star.Fwhm / FwhmPerSigma;
    return {major, major / elongation};
}

Profile Prepare(const SyntheticStar& star, int width, int height) {
    // The conditions are negated so that NaN is refused too. MakeSyntheticFrame prepares a star
    // before its trails, so PrepareTrail can count on a positive FWHM.
    if (!(star.Fwhm > 0) || (star.Shape == StarShape::Moffat && !(star.Beta > 1))) {
        throw std::invalid_argument("A synthetic star needs a positive FWHM and a Moffat beta above 1");
    }
    const auto [major, minor] = AxisScales(star);
    const double angle = star.AngleDeg * std::numbers::pi / 180;
    Profile profile;
    profile.Cx = star.X;
    profile.Cy = star.Y;
    profile.Cos = std::cos(angle);
    profile.Sin = std::sin(angle);
    profile.InvMajor2 = 1 / (major * major);
    profile.InvMinor2 = 1 / (minor * minor);
    profile.Peak = PeakOf(star);
    profile.Moffat = star.Shape == StarShape::Moffat;
    profile.Beta = star.Beta;
    // The absolute value lets a negative flux draw a dark star with a box of the same size.
    const double ratio = std::abs(profile.Peak) / ProfileCut;
    double radius = 1;
    // Solves the profile for the distance at which it falls to ProfileCut. A peak at or below the
    // cut has no such distance, so the radius stays at 1. Flux 10000 and FWHM 3 give a peak of
    // 980.6 and a radius of 6.1, 7.1 with the extra pixel; a star at column 100 is then drawn from
    // column 92 to 108. Using the major scale in both directions covers an ellipse at any angle.
    if (ratio > 1) {
        radius = profile.Moffat ? major * std::sqrt(std::pow(ratio, 1 / star.Beta) - 1)
                                : major * std::sqrt(2 * std::log(ratio));
    }
    // The wings of a Moffat with a beta near 1 fall so slowly that the radius could outgrow an
    // int; the cap bounds it before the casts below.
    radius = std::clamp(radius + 1, 1.0, 2.0 * std::max(width, height));
    // A star beyond the edge still adds the wing that reaches the grid. If nothing reaches it, the
    // minimum ends up above the maximum and the drawing loops skip the profile.
    profile.MinX = std::max(0, static_cast<int>(std::floor(star.X - radius)));
    profile.MaxX = std::min(width - 1, static_cast<int>(std::ceil(star.X + radius)));
    profile.MinY = std::max(0, static_cast<int>(std::floor(star.Y - radius)));
    profile.MaxY = std::min(height - 1, static_cast<int>(std::ceil(star.Y + radius)));
    return profile;
}

// How far a Gaussian of this peak and sigma reaches before it falls below the drawing cut, plus a pixel.
double GaussianReach(double peak, double sigma) {
    // A level of 100 with sigma 5 reaches 21.5 + 1 = 22.5 pixels. At or below the cut the
    // logarithm would not be positive, so only the extra pixel is left.
    const double ratio = std::abs(peak) / ProfileCut;
    return (ratio > 1 ? sigma * std::sqrt(2 * std::log(ratio)) : 0.0) + 1;
}

// Limits a profile's drawn box to [x0, x1] x [y0, y1], cut at the grid's edge.
void SetBox(Profile& profile, double x0, double x1, double y0, double y1, int width, int height) {
    // The bound is applied before the cast to int, so a very long trail or wide ring cannot
    // overflow it. It lies outside the grid, so no visible pixel is lost.
    const double limit = 2.0 * std::max(width, height);
    profile.MinX = std::max(0, static_cast<int>(std::floor(std::max(x0, -limit))));
    profile.MaxX = std::min(width - 1, static_cast<int>(std::ceil(std::min(x1, limit))));
    profile.MinY = std::max(0, static_cast<int>(std::floor(std::max(y0, -limit))));
    profile.MaxY = std::min(height - 1, static_cast<int>(std::ceil(std::min(y1, limit))));
}

// A line of light from a star; its flux is a share of the star's, spread evenly along its length.
Profile PrepareTrail(const SyntheticStar& star, const SyntheticTrail& trail, int width, int height) {
    // The width comes from the star's FWHM alone; its elongation and Moffat shape play no part.
    const double sigma = star.Fwhm / FwhmPerSigma;
    const double angle = trail.AngleDeg * std::numbers::pi / 180;
    const double sides = trail.TwoSided ? 2 : 1;
    Profile profile;
    profile.Kind = ProfileKind::Line;
    profile.Cx = star.X;
    profile.Cy = star.Y;
    profile.Cos = std::cos(angle);
    profile.Sin = std::sin(angle);
    profile.InvMinor2 = 1 / (sigma * sigma);
    profile.Length = trail.Length;
    profile.TwoSided = trail.TwoSided;
    // The flux of a line is peak * sqrt(2 pi) * sigma * length * sides, solved here for the peak.
    // A tenth of a flux of 10000 over 100 pixels at sigma 1.274 gives 3.13 counts one-sided and
    // 1.57 two-sided. Length must be above 0, which MakeSyntheticFrame checks before calling.
    profile.Peak = trail.RelativeFlux * star.Flux / (std::sqrt(2 * std::numbers::pi) * sigma * trail.Length * sides);
    const double reach = GaussianReach(profile.Peak, sigma);
    const double endX = trail.Length * profile.Cos;
    const double endY = trail.Length * profile.Sin;
    // The far end of a two-sided line mirrors the near one; otherwise the line starts at the star.
    // The box spans both ends, whichever way the angle points.
    const double backX = trail.TwoSided ? -endX : 0.0;
    const double backY = trail.TwoSided ? -endY : 0.0;
    SetBox(profile, star.X + std::min(endX, backX) - reach, star.X + std::max(endX, backX) + reach,
           star.Y + std::min(endY, backY) - reach, star.Y + std::max(endY, backY) + reach, width, height);
    return profile;
}

// A ring of a Gaussian cross-section (Width) around a star, or a Gaussian patch of glow (radius 0).
Profile PrepareRound(ProfileKind kind, double x, double y, double radius, double sigma, double level, int width,
                     int height) {
    if (!(sigma > 0)) {
        throw std::invalid_argument("A synthetic halo or glow needs a positive width");
    }
    Profile profile;
    profile.Kind = kind;
    profile.Cx = x;
    profile.Cy = y;
    profile.Radius = radius;
    profile.InvMajor2 = 1 / (sigma * sigma);
    profile.Peak = level;
    // The fade is counted from the crest outwards. The box also takes in the inside of a ring,
    // where At gives values near zero.
    const double reach = radius + GaussianReach(level, sigma);
    SetBox(profile, x - reach, x + reach, y - reach, y + reach, width, height);
    return profile;
}

// Gains of the four cell positions (row-major inside the 2x2 cell).
std::array<double, MaxBayerCells> CellGains(const SyntheticBayer& bayer) {
    if (bayer.Pattern.size() != MaxBayerCells) {
        throw std::invalid_argument("A Bayer pattern has four letters: " + bayer.Pattern);
    }
    // Entry 2 * row + column belongs to that cell position, the index the row loop uses. RGGB puts
    // red at 0, green at 1 and 2, and blue at 3.
    std::array<double, MaxBayerCells> gains{};
    for (int i = 0; i < MaxBayerCells; ++i) {
        switch (bayer.Pattern[static_cast<std::size_t>(i)]) {
        case 'R':
            gains[static_cast<std::size_t>(i)] = bayer.GainRed;
            break;
        case 'G':
            gains[static_cast<std::size_t>(i)] = bayer.GainGreen;
            break;
        case 'B':
            gains[static_cast<std::size_t>(i)] = bayer.GainBlue;
            break;
        default:
            throw std::invalid_argument("A Bayer pattern holds only R, G and B: " + bayer.Pattern);
        }
    }
    return gains;
}

// The 2x2 binning the readers apply to a mosaic: the four samples summed in single precision, times 0.25.
FloatBuffer Bin2x2(const FloatBuffer& mosaic, int width, int height) {
    // Integer division drops an odd last column or row: a 5 x 5 mosaic bins to 2 x 2.
    const int binnedWidth = width / 2;
    const int binnedHeight = height / 2;
    FloatBuffer binned(static_cast<std::size_t>(binnedWidth) * static_cast<std::size_t>(binnedHeight));
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < binnedHeight; ++y) {
        const float* top = mosaic.data() + static_cast<std::size_t>(2 * y) * w;
        const float* bottom = top + w;
        for (int x = 0; x < binnedWidth; ++x) {
            const float sum = top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
            binned[static_cast<std::size_t>(y) * static_cast<std::size_t>(binnedWidth) + static_cast<std::size_t>(x)] =
                sum * 0.25f;
        }
    }
    return binned;
}

} // namespace

std::string SyntheticStar::ToString() const {
    return fmt::format("SyntheticStar(X={} Y={} Flux={} Fwhm={} Elongation={} AngleDeg={} Shape={} Beta={})", X, Y,
                       Flux, Fwhm, Elongation, AngleDeg, Shape == StarShape::Moffat ? "Moffat" : "Gaussian", Beta);
}

// Inverts the integral over the plane, which is 2 pi * major * minor times the peak for a Gaussian
// and pi * major * minor / (Beta - 1) times it for a Moffat. At flux 10000 and a round FWHM of 3
// the peaks are 980.6 and, with beta 3, 735.4. Nothing is checked here; Prepare validates the star
// before it calls this.
double PeakOf(const SyntheticStar& star) {
    const auto [major, minor] = AxisScales(star);
    if (star.Shape == StarShape::Moffat) {
        return star.Flux * (star.Beta - 1) / (std::numbers::pi * major * minor);
    }
    return star.Flux / (2 * std::numbers::pi * major * minor);
}

SyntheticFrame MakeSyntheticFrame(const SyntheticFrameSettings& settings) {
    const int width = settings.Width;
    const int height = settings.Height;
    if (width < 0 || height < 0) {
        throw std::invalid_argument("A synthetic frame cannot have a negative size");
    }
    // Gains of 1 let a frame without a mosaic go through the same formula as one with it.
    std::array<double, MaxBayerCells> gains{1, 1, 1, 1};
    if (settings.Bayer) {
        gains = CellGains(*settings.Bayer);
    }
    std::vector<Profile> profiles;
    profiles.reserve(settings.Stars.size());
    for (const SyntheticStar& star : settings.Stars) {
        profiles.push_back(Prepare(star, width, height));
        if (settings.Ghost && settings.Ghost->RelativeFlux > 0) {
            // The ghost keeps its star's shape and gets a profile of its own. Trails and halos are
            // built from the star only, so a ghost has none.
            SyntheticStar copy = star;
            copy.X += settings.Ghost->Dx;
            copy.Y += settings.Ghost->Dy;
            copy.Flux *= settings.Ghost->RelativeFlux;
            profiles.push_back(Prepare(copy, width, height));
        }
        for (const SyntheticTrail& trail : settings.Trails) {
            if (star.Flux >= trail.MinStarFlux && trail.RelativeFlux > 0 && trail.Length > 0) {
                profiles.push_back(PrepareTrail(star, trail, width, height));
            }
        }
        for (const SyntheticHalo& halo : settings.Halos) {
            // A negative level is allowed and draws a dark ring; only zero is skipped.
            if (star.Flux >= halo.MinStarFlux && halo.Level != 0) {
                profiles.push_back(PrepareRound(ProfileKind::Ring, star.X, star.Y, halo.Radius, halo.Width, halo.Level,
                                                width, height));
            }
        }
    }
    for (const SyntheticGlow& glow : settings.Glows) {
        profiles.push_back(PrepareRound(ProfileKind::Patch, glow.X, glow.Y, 0, glow.Sigma, glow.Level, width, height));
    }
    // Values below 1 count as 1, which samples just the pixel's centre. With 3, the points lie a
    // third of a pixel before the centre, on it and a third after it.
    const int subsamples = std::max(1, settings.Subsamples);
    const double subStep = 1.0 / subsamples;
    const double centreX = (width - 1) / 2.0;
    const double centreY = (height - 1) / 2.0;
    const auto w = static_cast<std::size_t>(width);

    FloatBuffer grid(w * static_cast<std::size_t>(height));
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        // One buffer serves all rows of a block; the sky loop overwrites every entry first, so
        // nothing carries over from the row before.
        std::vector<double> signal(w);
        for (int y = rows.begin(); y != rows.end(); ++y) {
            for (int x = 0; x < width; ++x) {
                signal[static_cast<std::size_t>(x)] =
                    settings.SkyLevel + settings.SkyGradientX * (x - centreX) + settings.SkyGradientY * (y - centreY);
            }
            // The order of the profiles is the same for every row, so the floating-point sums do
            // not depend on how TBB splits the work.
            for (const Profile& profile : profiles) {
                if (y < profile.MinY || y > profile.MaxY) {
                    continue;
                }
                for (int x = profile.MinX; x <= profile.MaxX; ++x) {
                    // A patch of glow is smooth: its value at the pixel's centre is its mean over the pixel.
                    if (profile.Kind == ProfileKind::Patch) {
                        signal[static_cast<std::size_t>(x)] += profile.At(x, y);
                        continue;
                    }
                    double sum = 0;
                    for (int j = 0; j < subsamples; ++j) {
                        const double sy = y - 0.5 + (j + 0.5) * subStep;
                        for (int i = 0; i < subsamples; ++i) {
                            sum += profile.At(x - 0.5 + (i + 0.5) * subStep, sy);
                        }
                    }
                    // The mean of the points stands for the profile's integral over a pixel of
                    // unit area.
                    signal[static_cast<std::size_t>(x)] += sum / (subsamples * subsamples);
                }
            }
            // Each row draws its noise from its own generator, so rows can be made in any order.
            std::mt19937_64 random(SplitMix(settings.Seed ^ SplitMix(static_cast<std::uint64_t>(y))));
            // A normal distribution may keep a spare value between calls, so it is made anew for
            // each row just like the generator.
            std::normal_distribution<double> normal;
            float* out = grid.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < width; ++x) {
                // The gain scales sky and stars before the noise is added, so shot noise follows
                // the coloured signal while read noise is the same for all colours.
                const double value =
                    signal[static_cast<std::size_t>(x)] * gains[static_cast<std::size_t>((y % 2) * 2 + x % 2)];
                // Variances add: a signal of 1000 with Gain 1 and ReadNoise 10 gives a deviation
                // of sqrt(100 + 1000) = 33.2 counts. A negative signal counts as 0 here, which
                // keeps the square root real.
                const double shotVariance = settings.ShotNoise ? std::max(0.0, value) / settings.Gain : 0.0;
                double sample =
                    value + normal(random) * std::sqrt(settings.ReadNoise * settings.ReadNoise + shotVariance);
                // Clipping comes after the noise, so saturated pixels are flat at exactly
                // ClipLevel. Rounding comes last and leaves a whole ClipLevel unchanged.
                sample = std::min(sample, settings.ClipLevel);
                if (settings.RoundToIntegers) {
                    sample = std::max(0.0, std::nearbyint(sample));
                }
                out[x] = static_cast<float>(sample);
            }
        }
    });

    SyntheticFrame frame;
    FitsImage& image = frame.Image;
    image.Header = MakeCaseInsensitiveHeader();
    image.Header["NAXIS"] = std::string("2"); // a literal here trips a false -Wrestrict in GCC 12
    // For a mosaic these stay the size of the full grid, while image.Width and image.Height below
    // are half of it.
    image.Header["NAXIS1"] = std::to_string(width);
    image.Header["NAXIS2"] = std::to_string(height);
    frame.Stars = settings.Stars;
    if (settings.Bayer) {
        image.Header["BAYERPAT"] = settings.Bayer->Pattern;
        // The binning has to read the grid before it is moved into Raw.
        image.Data = Bin2x2(grid, width, height);
        image.Raw = std::move(grid);
        image.RawWidth = width;
        image.Width = width / 2;
        image.Height = height / 2;
        // A binned pixel (x, y) covers mosaic columns 2x and 2x + 1, so its centre lies at mosaic column 2x + 0.5.
        for (SyntheticStar& star : frame.Stars) {
            // A star at mosaic column 100.5 lands at 50, and a FWHM of 4 becomes 2. Flux is left
            // as the total over the mosaic; the binned samples are means of four, not sums.
            star.X = (star.X - 0.5) / 2;
            star.Y = (star.Y - 0.5) / 2;
            star.Fwhm /= 2;
        }
    } else {
        image.Data = std::move(grid);
        image.Width = width;
        image.Height = height;
    }
    return frame;
}

std::vector<SyntheticStar> RandomStarField(const StarFieldSettings& settings) {
    constexpr int TriesPerStar = 1000;
    // Room of exactly zero is accepted and puts every star on the same column or row. The positive
    // minimum flux is needed for the logarithm below.
    if (settings.Width - 1 - 2 * settings.Margin < 0 || settings.Height - 1 - 2 * settings.Margin < 0 ||
        !(settings.MinFlux > 0) || settings.MaxFlux < settings.MinFlux) {
        throw std::invalid_argument("A star field needs room inside its margin and fluxes 0 < MinFlux <= MaxFlux");
    }
    std::mt19937_64 random(SplitMix(settings.Seed));
    std::uniform_real_distribution<double> columns(settings.Margin, settings.Width - 1 - settings.Margin);
    std::uniform_real_distribution<double> rows(settings.Margin, settings.Height - 1 - settings.Margin);
    // Drawing the logarithm evenly favours faint stars: between 2000 and 20000, about half fall
    // below 6325.
    std::uniform_real_distribution<double> logFlux(std::log(settings.MinFlux), std::log(settings.MaxFlux));
    std::uniform_real_distribution<double> angles(0, 180);
    std::vector<SyntheticStar> stars;
    // With a separation of 0 no squared distance is below it, so no position counts as crowded.
    const double separation2 = settings.MinSeparation * settings.MinSeparation;
    for (int n = 0; n < settings.Count; ++n) {
        for (int attempt = 0; attempt < TriesPerStar; ++attempt) {
            // Each try uses up two draws, and flux and angle are drawn only for an accepted star.
            // A new or reordered draw would therefore change every later star of a given seed.
            const double x = columns(random);
            const double y = rows(random);
            const bool crowded = std::any_of(stars.begin(), stars.end(), [&](const SyntheticStar& other) {
                return (other.X - x) * (other.X - x) + (other.Y - y) * (other.Y - y) < separation2;
            });
            if (crowded) {
                continue;
            }
            // Braced initialisers are evaluated left to right, so the flux is drawn before the
            // angle.
            stars.push_back({.X = x,
                             .Y = y,
                             .Flux = std::exp(logFlux(random)),
                             .Fwhm = settings.Fwhm,
                             .Elongation = settings.Elongation,
                             .AngleDeg = angles(random),
                             .Shape = settings.Shape,
                             .Beta = settings.Beta});
            // Ends the tries for this star. When all 1000 are crowded the star is left out and the
            // loop goes on to the next one.
            break;
        }
    }
    return stars;
}

} // namespace halvorn::testing
