/*
 * Writes the stretch and render options as text that does not change with the user's culture, and
 * maps the white slider to a fraction on a logarithmic scale.
 */
#include "viewmodels/common/StretchSetting.h"

#include "common/NumberCulture.h"

#include <cmath>

namespace halvorn::app {

namespace {

constexpr double WhiteMaxFrom = 0.999;
constexpr double WhiteDecades = 3;

QString Invariant(double value, const char* pattern) {
    return QString::fromStdString(NumberCulture::Invariant().Format(value, pattern));
}

} // namespace

QString StretchSetting::ToString() const {
    return Invariant(Strength, "0.000") + "/" + Invariant(Black, "0.00") + "/" + Invariant(White, "0.0000");
}

double StretchSetting::WhiteFraction(double slider) {
    // Each third of the slider is a factor of ten: 0.5 gives 10^-1.5, about 0.032. The top end
    // snaps to exactly 1, the default of White.
    return slider >= WhiteMaxFrom ? 1 : std::pow(10.0, -WhiteDecades * (1 - slider));
}

QString RenderOptions::ToString() const {
    return QString("RenderOptions { Whiskers = %1, ProfileStars = %2, Threshold = %3, MaxWidth = %4, Stretch = %5 }")
        .arg(Whiskers ? "True" : "False", ProfileStars ? "True" : "False")
        .arg(Threshold)
        .arg(MaxWidth)
        .arg(Stretch.ToString());
}

} // namespace halvorn::app
