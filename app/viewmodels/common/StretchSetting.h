#pragma once

#include <QString>

namespace halvorn::app {

// The display stretch of a frame: the target strength (a fraction), the black point in noise sigmas from the sky,
// and the white point as a fraction of the brightest value (1 = the maximum).
struct StretchSetting {
    static constexpr double AutoStrength = 0.1;
    static constexpr double AutoBlack = -2.8;

    double Strength = AutoStrength;
    double Black = AutoBlack;
    double White = 1;

    bool operator==(const StretchSetting&) const = default;
    // "0.100/-2.80/1.0000".
    QString ToString() const;

    // The white slider (0 to 1) as a fraction: 1 from 0.999 up, else 10^(-3 (1 - slider)), so 0 gives 0.001.
    static double WhiteFraction(double slider);
};

// How a frame is drawn: star whiskers and profile rings, the trail threshold that colours whiskers (an
// ellipticity), the widest picture in pixels (the largest int: full resolution) and the stretch.
struct RenderOptions {
    bool Whiskers = false;
    bool ProfileStars = false;
    double Threshold = 0;
    int MaxWidth = 0;
    StretchSetting Stretch{};

    bool operator==(const RenderOptions&) const = default;
    QString ToString() const;
};

} // namespace halvorn::app
