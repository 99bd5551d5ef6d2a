/*
 * Turns one set of noise-reduction settings into the tool's command line, a short description for
 * people and a full record text. The two separation flags steer the first two: Arguments and
 * Describe branch on them in the same order, so a strength that the chosen branch does not use is
 * neither passed nor described. Equality and ToString ignore that choice and take in each stored
 * field.
 */
#include "process/DenoiseOptions.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"
#include "process/OptionTexts.h"

#include <fmt/format.h>

namespace halvorn {

namespace {
// These equal the defaults in the struct, so default options give an empty argument list.
constexpr double NeutralStrength = 0.9;
constexpr double NeutralScale = 5;
constexpr std::int32_t NeutralIterations = 2;
} // namespace

std::vector<std::string> DenoiseOptions::Arguments() const {
    std::vector<std::string> arguments;
    if (SeparateColor && SeparateFrequency) {
        // Both flags must be tested before either one alone, or the single branches would drop two
        // of the four strengths. HfIntensity serves all three separated branches: as --di with
        // colour separation alone, as --dhf with frequency separation alone.
        arguments = {"--dihf", F(HfIntensity), "--dchf", F(HfColor), "--dilf", F(LfIntensity), "--dclf", F(LfColor)};
    } else if (SeparateColor) {
        arguments = {"--di", F(HfIntensity), "--dc", F(HfColor)};
    } else if (SeparateFrequency) {
        arguments = {"--dhf", F(HfIntensity), "--dlf", F(LfIntensity)};
    } else if (Strength != NeutralStrength) {
        // Reached only with both separations off; otherwise Strength is left out even when it
        // differs from 0.9.
        arguments = {"--dn", F(Strength)};
    }
    if (SeparateFrequency && Scale != NeutralScale) {
        arguments.insert(arguments.end(), {"--fs", F(Scale)});
    }
    if (Iterations != NeutralIterations) {
        arguments.insert(arguments.end(), {"--it", std::to_string(Iterations)});
    }
    return arguments;
}

std::string DenoiseOptions::Describe(const NumberCulture& culture) const {
    const auto n = [&](double value) { return culture.Format(value, "0.00"); };
    std::string text;
    if (SeparateColor && SeparateFrequency) {
        text = fmt::format("HF intensity {}, HF color {}, LF intensity {}, LF color {}", n(HfIntensity), n(HfColor),
                           n(LfIntensity), n(LfColor));
    } else if (SeparateColor) {
        text = fmt::format("intensity {}, color {}", n(HfIntensity), n(HfColor));
    } else if (SeparateFrequency) {
        text = fmt::format("HF {}, LF {}", n(HfIntensity), n(LfIntensity));
    } else {
        text = fmt::format("strength {}", n(Strength));
    }
    if (SeparateFrequency) {
        text += fmt::format(", scale {} px", culture.Format(Scale, "0"));
    }
    // The pass count is left out at one, not at the neutral two as in Arguments: default options
    // read "strength 0.90, 2 iterations", while PanelDefaults ends at "scale 30 px".
    if (Iterations != 1) {
        text += fmt::format(", {} iterations", Iterations);
    }
    return text;
}

DenoiseOptions DenoiseOptions::PanelDefaults() {
    return DenoiseOptions{.Strength = 0.4,
                          .Iterations = 1,
                          .SeparateColor = true,
                          .SeparateFrequency = true,
                          .HfIntensity = 0.35,
                          .HfColor = 0.55,
                          .LfIntensity = 0.15,
                          .LfColor = 0.5,
                          .Scale = 30};
}

std::string DenoiseOptions::F(double value) {
    return CommandLineNumber(value);
}

// Fields that the flags switch off count too, so two sets with the same Arguments can still be
// unequal. A new field has to be added here and in ToString by hand.
bool DenoiseOptions::operator==(const DenoiseOptions& other) const {
    return SameValue(Strength, other.Strength) && Iterations == other.Iterations &&
           SeparateColor == other.SeparateColor && SeparateFrequency == other.SeparateFrequency &&
           SameValue(HfIntensity, other.HfIntensity) && SameValue(HfColor, other.HfColor) &&
           SameValue(LfIntensity, other.LfIntensity) && SameValue(LfColor, other.LfColor) &&
           SameValue(Scale, other.Scale);
}

std::string DenoiseOptions::ToString(const NumberCulture& culture) const {
    return fmt::format("DenoiseOptions {{ Strength = {}, Iterations = {}, SeparateColor = {}, SeparateFrequency = {}, "
                       "HfIntensity = {}, HfColor = {}, LfIntensity = {}, LfColor = {}, Scale = {}, Separated = {} }}",
                       culture.RoundTrip(Strength), Iterations, RecordFlag(SeparateColor),
                       RecordFlag(SeparateFrequency), culture.RoundTrip(HfIntensity), culture.RoundTrip(HfColor),
                       culture.RoundTrip(LfIntensity), culture.RoundTrip(LfColor), culture.RoundTrip(Scale),
                       RecordFlag(Separated()));
}

} // namespace halvorn
