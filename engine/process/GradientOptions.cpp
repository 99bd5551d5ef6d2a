/*
 * Turns one set of gradient removal options into text: a short line for people, an argument list
 * for GraXpert and a full record of the fields. One table ties each method to its name in both
 * directions. The stored values are never changed here. Describe and Arguments clamp the degree as
 * they write it, while ToString and equality take it raw, so two unequal option sets can still
 * give the same arguments.
 */
#include "process/GradientOptions.h"

#include "common/NumberCulture.h"
#include "common/SameValue.h"
#include "process/OptionTexts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace halvorn {

namespace {

constexpr int BuiltInDegreeMax = 4;
constexpr int SampleFreeDegreeMax = 6;

constexpr std::array<std::pair<GradientMethod, std::string_view>, 3> MethodNames{{
    {GradientMethod::BuiltIn, "BuiltIn"},
    {GradientMethod::Ai, "Ai"},
    {GradientMethod::SampleFree, "SampleFree"},
}};

} // namespace

std::string_view GradientMethodName(GradientMethod method) {
    for (const auto& [member, name] : MethodNames) {
        if (member == method) {
            return name;
        }
    }
    // Reached only for a value outside the table, such as one cast from a stray integer.
    return "BuiltIn";
}

// The match is exact and case-sensitive: "ai" gives none.
std::optional<GradientMethod> GradientMethodFromName(std::string_view name) {
    for (const auto& [member, memberName] : MethodNames) {
        if (memberName == name) {
            return member;
        }
    }
    return std::nullopt;
}

std::string GradientOptions::Describe(const NumberCulture& culture) const {
    std::string text;
    switch (Method) {
    case GradientMethod::BuiltIn:
        // The degree shown is the one after clamping: a stored 6 reads as 4 here but stays 6 in
        // the sample-free line.
        text = fmt::format("Veldrin fit, degree {}{}", std::clamp(Degree, 1, BuiltInDegreeMax),
                           Local ? ", RBF spline" : "");
        break;
    case GradientMethod::SampleFree:
        text = fmt::format("GraXpert fit, degree {}, smoothness {}", std::clamp(Degree, 1, SampleFreeDegreeMax),
                           culture.Format(Smoothness, "0.0"));
        break;
    case GradientMethod::Ai:
        text = fmt::format("GraXpert AI, smoothing {}", culture.Format(Smoothing, "0.00"));
        break;
    }
    return text + (Divide ? ", divided" : ", subtracted");
}

std::vector<std::string> GradientOptions::Arguments() const {
    // Every method but Ai takes the sample-free road, BuiltIn included, so the list has a meaning
    // only while UsesGraXpert is true.
    std::vector<std::string> arguments{"-interpolation", Method == GradientMethod::Ai ? "AI" : "sample_free",
                                       "-correction", Divide ? "Division" : "Subtraction"};
    if (Method == GradientMethod::Ai) {
        arguments.insert(arguments.end(), {"-smoothing", F(std::clamp(Smoothing, 0.0, 1.0))});
    } else {
        // With 0.0 as the first argument, std::max also turns a NaN smoothness into 0.
        arguments.insert(arguments.end(),
                         {"-sample_free_degree", std::to_string(std::clamp(Degree, 1, SampleFreeDegreeMax)),
                          "-sample_free_smoothness", F(std::max(0.0, Smoothness))});
    }
    return arguments;
}

std::string GradientOptions::F(double value) {
    return CommandLineNumber(value);
}

bool GradientOptions::operator==(const GradientOptions& other) const {
    return Method == other.Method && Divide == other.Divide && SameValue(Smoothing, other.Smoothing) &&
           Degree == other.Degree && SameValue(Smoothness, other.Smoothness) && Local == other.Local &&
           AutoSkipNebula == other.AutoSkipNebula;
}

std::string GradientOptions::ToString(const NumberCulture& culture) const {
    // Doubled braces print as single ones. The degree is written unclamped, so a stored 9 reads as
    // 9.
    return fmt::format("GradientOptions {{ Method = {}, Divide = {}, Smoothing = {}, Degree = {}, Smoothness = {}, "
                       "Local = {}, AutoSkipNebula = {}, UsesGraXpert = {} }}",
                       GradientMethodName(Method), RecordFlag(Divide), culture.RoundTrip(Smoothing), Degree,
                       culture.RoundTrip(Smoothness), RecordFlag(Local), RecordFlag(AutoSkipNebula), RecordFlag(UsesGraXpert()));
}

} // namespace halvorn
