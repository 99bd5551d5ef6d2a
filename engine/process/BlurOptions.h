#pragma once

#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

// The settings of the outside sharpening tool ("bxt"). The defaults are the values that write no option.
struct BlurOptions {
    double SharpenStars = 0.5;      // how strongly the stars are sharpened ("--ss")
    double SharpenNonstellar = 0.5; // how strongly everything but the stars is sharpened ("--sn")
    double StarHalos = 0;           // below 0 shrinks the halos round stars, above 0 enlarges them ("--ash")
    bool AutoPsf = true;            // the tool measures the blur from the stars itself ("--no-ansp" when off)
    double PsfDiameter = 0;         // the blur's size in pixels, used when AutoPsf is off ("--nsd")
    bool CorrectOnly = false;       // only correct out-of-round stars and uneven blur ("--correct-only")

    // The tool's options: "--correct-only" alone, or each setting that differs from its neutral value.
    std::vector<std::string> Arguments() const;
    // A number as an option ("0.###", invariant).
    static std::string F(double value);

    // NaN equals NaN.
    bool operator==(const BlurOptions& other) const;
    // "BlurOptions { SharpenStars = 0.5, ... }", numbers in the culture.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
