#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;

// The settings of the outside noise-reduction tool ("nxt"): one overall strength, or separate strengths for
// brightness and colour noise (SeparateColor), for fine and coarse noise (SeparateFrequency), or both.
struct DenoiseOptions {
    double Strength = 0.9;        // the overall strength, used when neither separation is on
    std::int32_t Iterations = 2;  // passes run: more take out more noise and take longer
    bool SeparateColor = false;   // one strength for the brightness noise and one for the colour noise
    bool SeparateFrequency = false; // one strength for the fine (HF) noise and one for the coarse blotches (LF)
    double HfIntensity = 0;       // the first separated strength
    double HfColor = 0;           // the colour strength (HF colour with both separations)
    double LfIntensity = 0;       // the LF strength (LF intensity with both separations)
    double LfColor = 0;           // the LF colour strength, used only with both separations
    double Scale = 5;             // pixels: noise smaller is HF, larger LF; used only with frequency separation

    bool Separated() const { return SeparateColor || SeparateFrequency; }

    // Where the noise-reduction panel and the workflow's step start: strength 0.4, one pass, both separations on
    // (HF intensity 0.35, HF colour 0.55, LF intensity 0.15, LF colour 0.5) at a scale of 30 pixels.
    static DenoiseOptions PanelDefaults();

    // The tool's options: the strengths the separations choose, then the scale and the iterations when they
    // differ from their neutral values.
    std::vector<std::string> Arguments() const;
    // "strength 0.90, 2 iterations" and the like, numbers in the culture.
    std::string Describe(const NumberCulture& culture) const;
    // A number as an option ("0.###", invariant).
    static std::string F(double value);

    // NaN equals NaN; Separated takes no part.
    bool operator==(const DenoiseOptions& other) const;
    // "DenoiseOptions { Strength = 0.9, ..., Separated = False }", numbers in the culture.
    std::string ToString(const NumberCulture& culture) const;
};

} // namespace halvorn
