#include "services/AutoUiScale.h"

#include <cmath>

namespace halvorn::app {

namespace {

// A later scale wins only when it is nearer by more than this, so ties keep the earlier (smaller) one.
constexpr double Tie = 1e-9;

} // namespace

double AutoUiScale::Pick(const std::optional<Screen>& screen, double renderScaling, std::span<const double> allowed) {
    if (!screen || renderScaling <= 0 || !screen->PhysicalDpi) {
        return 1.0;
    }
    const double target = *screen->PhysicalDpi / DpiAtScaleOne / renderScaling;
    double best = 1.0;
    for (const double scale : allowed) {
        if (std::abs(best - target) - Tie > std::abs(scale - target)) {
            best = scale;
        }
    }
    while (best > 1) {
        const bool fits = screen->WorkingWidth / (renderScaling * best) >= MinimumWidth &&
                          screen->WorkingHeight / (renderScaling * best) >= MinimumHeight;
        if (fits) {
            break;
        }
        double smaller = 0;
        for (const double scale : allowed) {
            if (scale < best) {
                smaller = scale;
            }
        }
        best = smaller;
    }
    return best;
}

} // namespace halvorn::app
