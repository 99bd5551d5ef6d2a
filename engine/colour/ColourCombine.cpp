/*
 * Builds a colour picture from filter planes in one pass of ordered stages. Combine checks the
 * planes, measures each sky, brings the sources to sky 0 and one common noise, and mixes them into
 * three working planes. A mask marks the pixels where every source has data, and the later stages
 * share it. Broadband palettes are then balanced and LRGB gets its luminance, before the planes
 * are stretched for display and lifted by a pedestal for the linear result. The gains found on the
 * way also feed the noise estimates, so the order of the stages matters.
 */
#include "colour/ColourCombine.h"

#include "colour/ColourStretch.h"
#include "colour/LuminanceFold.h"
#include "colour/StarBalance.h"
#include "common/OperationErrors.h"
#include "common/StopBoundContext.h"
#include "process/PictureSolver.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace halvorn {

namespace {

constexpr double LargestBlackScale = 1.45;
constexpr double SmallestLuminanceNoise = 1e-6;

bool IsData(float value) {
    // NaN fails the first test and infinity the second; 0 stands for no data.
    return value > 0 && std::isfinite(value);
}

std::string RolesOf(ColourPalette palette) {
    std::string roles;
    for (const MixingEntry& entry : Palettes::Mixing(palette)) {
        roles.push_back(entry.Role);
    }
    // The luminance is not in the mixing table, so its role is added by hand and is checked and
    // measured like the others.
    if (palette == ColourPalette::Lrgb) {
        roles.push_back('L');
    }
    return roles;
}

double MiddleOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Needs at least one value. An even count gives the upper of the two middle values: 1, 2, 3, 4
    // gives 3. The list comes by value, so sorting leaves the caller's order alone.
    return values[values.size() / 2];
}

// A source of the mix: its plane, sky level and the factor that brings its noise to the common one.
struct Source {
    // A view of the caller's plane, which must stay alive while the mix runs.
    std::span<const float> Plane;
    double Level = 0;
    double Scale = 1;
    // The shares this source gives to red, green and blue. The luminance source leaves them at 0,
    // as it never joins the mixing sum.
    std::array<double, 3> Weights{};
};

} // namespace

std::string ColourCombineResult::ToString() const {
    return fmt::format("ColourCombineResult {{ Image = {}, Note = {}, Linear = {} planes, BlackScale = {} }}",
                       Image.ToString(), Note, Linear.size(), BlackScale);
}

std::map<char, ChannelSky> ColourCombine::Skies(ColourPalette palette, const Planes& planes, int width, int height) {
    std::map<char, ChannelSky> skies;
    for (const char role : RolesOf(palette)) {
        // A missing role is left out of the result here, whereas Combine refuses it.
        const auto found = planes.find(role);
        if (found != planes.end()) {
            skies[role] = ColourSky::MeasureSky(found->second, width, height);
        }
    }
    return skies;
}

ColourCombineResult ColourCombine::Combine(ColourPalette palette, const Planes& planes, int width, int height,
                                           std::span<const Star> stars, std::optional<PlateSolution> plate,
                                           const std::optional<SpccOptions>& options, std::stop_token stop) const {
    const std::string roles = RolesOf(palette);
    // The sides are widened before multiplying, so a large picture cannot overflow int. A side of
    // 0 or less gives 0 pixels, which the check below rejects.
    const std::size_t pixels =
        width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    for (const char role : roles) {
        const auto found = planes.find(role);
        if (pixels == 0 || found == planes.end() || found->second.size() != pixels) {
            throw InvalidOperation(fmt::format("The {} channel is missing or of another size.", role));
        }
    }
    std::map<char, ChannelSky> skies;
    for (const char role : roles) {
        ThrowIfStopped(stop);
        const ChannelSky sky = ColourSky::MeasureSky(planes.at(role), width, height);
        // Written as negated comparisons so that NaN fails too. Sigma must be above 0 because the
        // scales below divide by it.
        if (!(sky.Level > 0) || !(sky.Sigma > 0)) {
            throw InvalidOperation(fmt::format("The {} channel's sky could not be measured.", role));
        }
        skies[role] = sky;
    }
    std::vector<double> levels;
    std::vector<double> sigmas;
    for (const char role : roles) {
        levels.push_back(skies[role].Level);
        sigmas.push_back(skies[role].Sigma);
    }
    // Middle values keep one unusually bright or noisy channel from setting the common sky and
    // noise. For LRGB the luminance counts among them.
    const double pedestal = MiddleOf(levels);
    const double commonNoise = MiddleOf(sigmas);

    std::vector<Source> sources;
    for (const MixingEntry& entry : Palettes::Mixing(palette)) {
        const ChannelSky& sky = skies[entry.Role];
        // With sigmas 2, 4 and 8 the common noise is 4 and the scales are 2, 1 and 0.5, so each
        // source ends at noise 4.
        sources.push_back(Source{.Plane = planes.at(entry.Role),
                                 .Level = sky.Level,
                                 .Scale = commonNoise / sky.Sigma,
                                 .Weights = {entry.Red, entry.Green, entry.Blue}});
    }
    const bool withLuminance = palette == ColourPalette::Lrgb;
    const Source luminance = withLuminance ? Source{.Plane = planes.at('L'),
                                                    .Level = skies['L'].Level,
                                                    .Scale = commonNoise / skies['L'].Sigma}
                                           : Source{};

    std::array<std::vector<float>, 3> rgb{std::vector<float>(pixels), std::vector<float>(pixels),
                                          std::vector<float>(pixels)};
    std::vector<float> luminanceWork(withLuminance ? pixels : 0);
    std::vector<std::uint8_t> mask(pixels);
    // Each call writes only the pixels of its own row, so the rows do not depend on one another.
    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            // One source without data rules the pixel out, since a mix of the remaining ones would
            // have a false colour.
            bool valid = !withLuminance || IsData(luminance.Plane[i]);
            for (const Source& source : sources) {
                valid = valid && IsData(source.Plane[i]);
            }
            if (!valid) {
                mask[i] = 0;
                rgb[0][i] = rgb[1][i] = rgb[2][i] = 0;
                if (withLuminance) {
                    luminanceWork[i] = 0;
                }
                continue;
            }
            mask[i] = 1;
            std::array<double, 3> sums{};
            for (const Source& source : sources) {
                // Sky lands at 0, so values below it turn negative and are kept. A value of 110
                // over level 100 with scale 2 gives 20, and a weight of 0.5 adds 10 to that
                // channel.
                const double value = (source.Plane[i] - source.Level) * source.Scale;
                for (int c = 0; c < 3; ++c) {
                    sums[c] += value * source.Weights[c];
                }
            }
            for (int c = 0; c < 3; ++c) {
                rgb[c][i] = static_cast<float>(sums[c]);
            }
            if (withLuminance) {
                luminanceWork[i] = static_cast<float>((luminance.Plane[i] - luminance.Level) * luminance.Scale);
            }
        }
    });

    std::string note;
    std::array<double, 3> gains{1, 1, 1};
    if (palette == ColourPalette::Rgb || palette == ColourPalette::Lrgb) {
        // Without options even a plate the caller passed is dropped, so the balance runs without
        // one.
        if (!options) {
            plate.reset();
        } else if ((!plate || !plate->HasWcs()) && m_solver != nullptr && m_solver->IsAvailable()) {
            // The solver is not given the stop token, so a stop is looked for just before the
            // call.
            ThrowIfStopped(stop);
            plate = m_solver->SolvePicture({planes.at('G')}, width, height);
        }
        const StarBalance balance(m_catalogue, m_culture);
        const StarBalance::Gains found =
            balance.BalanceGains(rgb[0], rgb[1], rgb[2], width, height, stars, plate, options, stop);
        note = found.Note;
        // The note is kept even when no gains came back; the gains then stay at 1 and the planes
        // are left as mixed.
        if (found.Values) {
            gains = *found.Values;
            ForRowsUntilStopped(height, stop, [&](int y) {
                const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
                    for (int c = 0; c < 3; ++c) {
                        rgb[c][i] = static_cast<float>(rgb[c][i] * gains[c]);
                    }
                }
            });
        }
        // The tilt is evened out after the gains, on the balanced planes, and also when no gains
        // were found.
        ThrowIfStopped(stop);
        StarBalance::NeutralizeDifferentialSkyTilt(rgb[0], rgb[1], rgb[2], mask, width, height);
    }
    ThrowIfStopped(stop);
    // Measured before the luminance is folded in, so it describes the colour planes alone; the
    // black scale below rests on it.
    const double spread = ColourSky::Spread(rgb[0], rgb[1], rgb[2], mask, width, height);

    if (withLuminance) {
        // Each channel's noise is the common noise times its gain, and the weighted parts add as
        // independent noise does. With common noise 4 and gains of 1 the result is about 3.0.
        const double colourNoise = std::hypot(0.2126 * commonNoise * gains[0], 0.7152 * commonNoise * gains[1],
                                              0.0722 * commonNoise * gains[2]);
        if (colourNoise > 0) {
            // Sigma times Scale is the common noise again, as the gains never touch the luminance.
            // The floor keeps the value above 0.
            const double luminanceNoise = std::max(SmallestLuminanceNoise, skies['L'].Sigma * luminance.Scale);
            const double scale = LuminanceFold::MatchLuminanceScale(luminanceWork, rgb[0], rgb[1], rgb[2], mask,
                                                                    colourNoise, luminanceNoise);
            ThrowIfStopped(stop);
            LuminanceFold::FoldLuminanceSignal(rgb[0], rgb[1], rgb[2], luminanceWork, mask, width, height, scale,
                                               colourNoise);
        }
    }

    // Per channel the noise after scaling is Scale x Sigma x gain = the common noise x gain.
    double channelNoise = 0;
    for (const Source& source : sources) {
        for (int c = 0; c < 3; ++c) {
            // A channel that no source feeds is passed over, so its gain cannot raise the
            // estimate.
            if (source.Weights[c] != 0) {
                channelNoise = std::max(channelNoise, commonNoise * gains[c]);
            }
        }
    }
    // Noise 6 over spread 5 gives 1.2, while 10 over 5 would give 2 and is held at 1.45. A spread
    // of 0 or NaN gives 1.
    const double blackScale = spread > 0 ? std::clamp(channelNoise / spread, 1.0, LargestBlackScale) : 1.0;
    ThrowIfStopped(stop);
    // Render gets planes whose sky is at 0 and the pedestal as a separate argument, so the
    // pedestal may be added to the planes only afterwards.
    StretchedImage image = ColourStretch::Render(rgb[0], rgb[1], rgb[2], mask, width, height, pedestal, blackScale);

    ForRowsUntilStopped(height, stop, [&](int y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::size_t i = row; i < row + static_cast<std::size_t>(width); ++i) {
            if (mask[i] != 0) {
                for (auto& plane : rgb) {
                    plane[i] = static_cast<float>(plane[i] + pedestal);
                }
                continue;
            }
            // A pixel outside the mask becomes plain sky at the pedestal when at least one colour
            // source has data there, and 0, meaning no data, when none has. The luminance alone
            // does not count.
            bool anySource = false;
            for (const Source& source : sources) {
                anySource = anySource || IsData(source.Plane[i]);
            }
            for (auto& plane : rgb) {
                plane[i] = anySource ? static_cast<float>(pedestal) : 0.0F;
            }
        }
    });
    // The planes are moved out rather than copied, so nothing may read rgb after this.
    return ColourCombineResult{.Image = std::move(image),
                               .Note = std::move(note),
                               .Linear = {std::move(rgb[0]), std::move(rgb[1]), std::move(rgb[2])},
                               .BlackScale = blackScale};
}

} // namespace halvorn
