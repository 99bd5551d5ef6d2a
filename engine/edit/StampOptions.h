#pragma once

namespace halvorn {

// The stamp tool's settings for one stroke.
struct StampOptions {
    double Radius = 20;    // dab radius, pixels (at least 1 is used)
    double Hardness = 0.5; // fraction of the radius painted at full strength, 0..1
    double Opacity = 1;    // strength of the stroke, 0..1
    bool Heal = false;     // match the cloned pixels to their new surroundings when the stroke ends
};

} // namespace halvorn
