#pragma once

#include <optional>
#include <span>

namespace halvorn::app {

// Proposes an interface scale for a screen, so that text is a comfortable size on a dense display without the
// window outgrowing a small one. Applied only while the user has not picked a scale by hand.
class AutoUiScale {
public:
    // A display as the window system describes it, in device pixels.
    struct Screen {
        int WorkingWidth = 0; // the area windows may use
        int WorkingHeight = 0;
        std::optional<double> PhysicalDpi{}; // physical dots per inch, when the system reports them truthfully
    };

    // The physical resolution that counts as scale 1.
    static constexpr double DpiAtScaleOne = 86;
    // The smallest working area, in scaled units, that the main window needs.
    static constexpr double MinimumWidth = 1100;
    static constexpr double MinimumHeight = 680;

    // The allowed scale (ascending list) nearest to the screen's physical resolution over DpiAtScaleOne and its
    // render scaling, made smaller while the working area would be too small for the window at that scale.
    // 1 when there is no screen, no physical resolution, or a render scaling of 0 or less.
    static double Pick(const std::optional<Screen>& screen, double renderScaling, std::span<const double> allowed);
};

} // namespace halvorn::app
