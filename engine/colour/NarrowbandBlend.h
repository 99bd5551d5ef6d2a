#pragma once

#include "colour/ColourPalette.h"
#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandSmoothPlan.h"

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

// Narrowband emission blended into a colour picture: Ha into red (with small Balmer shares into blue and green)
// and, when given, OIII into green and blue. Prepare measures the pictures once (skies, noise, how bright each line
// is against the broadband picture, how much star continuum it carries) and smooths every plane the blend needs;
// the plan then applies any number of settings in one pass over the pixels each, so that they can be tuned live.
// Planes are width x height floats; 0 and NaN are no data.
class NarrowbandBlend {
public:
    using Plane = std::vector<float>;
    using SharedPlane = std::shared_ptr<const Plane>;

    // One line prepared for the blend: its emission above the sky (times the matching scale) at full resolution
    // and smoothed at three growing radii, the continuum reference smoothed alike, its noise figures and
    // continuum share; the last four figures are measured again by each Apply.
    struct Line {
        SharedPlane E, E1, E2, E3;
        SharedPlane C1, C2, C3;
        double Noise = 0;        // n
        double Floor1 = 0;       // f1
        double Floor2 = 0;       // f2
        double Share = 0;        // k
        double Continuum = 0;    // kc, set by Apply
        double Background = 0;   // u
        double Noise1 = 0;       // N1
        double Noise2 = 0;       // N2

        // The emission background and noises left after the continuum factor kc is taken out.
        void MeasureBackground(int width, int height);
        // The emission at one pixel, gated by signal-to-noise when threshold is above 0.0001.
        double Emission(std::size_t pixel, double threshold, double smoothing, double mediumWeight,
                        double largeWeight) const;
    };

    class Plan {
    public:
        // Three new planes (red, green, blue) on the middle sky level of the picture. Two calls must not overlap:
        // both write the lines' measured figures.
        std::vector<Plane> Apply(const HaBlendOptions& options);

        const std::string& Note() const { return m_note; }
        int Width() const { return m_width; }
        int Height() const { return m_height; }
        double HaShare() const { return m_haShare; }
        bool HasOiii() const { return m_oiii.has_value(); }

    private:
        friend class NarrowbandBlend;

        std::vector<Plane> m_rgb;
        int m_width = 0;
        int m_height = 0;
        double m_skyRed = 0, m_skyGreen = 0, m_skyBlue = 0;
        Line m_ha;
        SharedPlane m_red2, m_green2, m_blue2; // the colour above its sky, smoothed at the first two radii
        double m_luminanceFloor = 0;
        double m_haShare = 0;
        std::string m_note;
        std::optional<Line> m_oiii;
    };

    // The three box radii of the smoothing, pixels: 3, 10 and 24 at full size, shrunk with the bin factor of a
    // reduced preview so that it is smoothed like the full picture.
    struct SmoothingRadii {
        int R1 = 3;
        int R2 = 10;
        int R3 = 24;

        bool operator==(const SmoothingRadii&) const = default;
    };
    static SmoothingRadii RadiiFor(int bin);

    NarrowbandBlend() = delete;

    // The star ratios are the "k" numbers of the alignment (NaN, 0 or below: none measured); bin is the factor
    // the pictures were reduced by (1 at full size). Other than three colour planes is an argument error; a stop
    // request ends it with Cancelled between its smoothing passes.
    static Plan Prepare(std::span<const std::span<const float>> rgb, std::span<const float> ha, double haStarRatio,
                        int width, int height, int bin, std::optional<std::span<const float>> oiii,
                        double oiiiStarRatio, const NumberCulture& culture, std::stop_token stop = {});

    // A narrowband colour picture (red, green, blue planes of width x height) measured and smoothed at the radii of
    // the bin factor, for its tuning. Other than three planes of that size is an argument error; a stop request
    // ends it with Cancelled between its smoothing passes.
    static NarrowbandSmoothPlan PrepareNarrowbandSmooth(std::span<const std::span<const float>> planes,
                                                        ColourPalette palette, int width, int height, int bin,
                                                        std::stop_token stop = {});

    // The emission background and noises of a line's residuals over the tile grid.
    static void MeasureEmissionBackground(Line& line, int width, int height);
};

} // namespace halvorn
