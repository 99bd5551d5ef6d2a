/*
 * Gives the mosaic settings their text forms, equality and hash. Describe writes a short summary
 * for people, while ToString lists the settings in full together with each panel's trim. Equality
 * allows small differences in the fractions, and the hash is built to agree with it. These methods
 * read the trims through TrimsOf, so an unset list and an empty one count as the same.
 */
#include "mosaic/MosaicOptions.h"

#include "common/NumberCulture.h"
#include "process/OptionTexts.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>

namespace halvorn {

namespace {

// The fractions are set from sliders and stored files: differences below this are rounding, not a new recipe.
constexpr double FractionTolerance = 1e-6;
// Below this the edge crop is too small to mention.
constexpr double EdgeCropShown = 0.002;

// Serves both directions of the name lookup, so a new projection needs its entry here.
constexpr std::array<std::pair<MosaicProjection, std::string_view>, 2> ProjectionNames{{
    {MosaicProjection::GnomonicTan, "GnomonicTan"},
    {MosaicProjection::Stereographic, "Stereographic"},
}};

const std::vector<MosaicPanelTrim>& TrimsOf(const MosaicOptions& options) {
    // A static empty list lets the function return a reference in both cases; a local one would be
    // gone on return.
    static const std::vector<MosaicPanelTrim> none;
    return options.PanelTrims ? *options.PanelTrims : none;
}

bool Close(double a, double b) {
    // 0.1 and 0.1000005 count as equal, 0.1 and 0.10001 do not.
    return std::abs(a - b) <= FractionTolerance;
}

std::string TrimKey(const MosaicPanelTrim& trim, const NumberCulture& culture) {
    const auto number = [&](double value) { return culture.Format(value, "0.####"); };
    return fmt::format("{}:{},{},{},{},{},{},{},{}", trim.Key, number(trim.Brightness), number(trim.Contrast),
                       number(trim.Background), number(trim.TiltY), number(trim.TiltX), number(trim.RedCyan),
                       number(trim.BlueYellow), number(trim.Saturation));
}

} // namespace

std::string_view MosaicProjectionName(MosaicProjection projection) {
    for (const auto& [member, name] : ProjectionNames) {
        if (member == projection) {
            return name;
        }
    }
    // Reached only by a value that is not in the table.
    return "GnomonicTan";
}

std::optional<MosaicProjection> MosaicProjectionFromName(std::string_view name) {
    for (const auto& [member, memberName] : ProjectionNames) {
        if (memberName == name) {
            return member;
        }
    }
    // Names must match exactly, including case; the caller decides what an unknown one means.
    return std::nullopt;
}

std::string MosaicOptions::Describe(const NumberCulture& culture) const {
    std::string text = Projection == MosaicProjection::Stereographic ? "STG" : "TAN";
    text += ", " + culture.Format(ScaleFactor, "P0");
    text += ", feather " + culture.Format(FeatherFraction, "P0");
    // The comparison is strict, so a crop of exactly 0.002 is not mentioned either.
    if (EdgeCropFraction > EdgeCropShown) {
        text += ", edge crop " + culture.Format(EdgeCropFraction, "P1");
    }
    // The gradient method has no effect on the summary unless the panels are flattened first. The
    // AI method is shown without a degree.
    if (FlattenPanelsFirst) {
        switch (PanelGradientMethod) {
        case GradientMethod::Ai:
            text += ", panel GraXpert AI";
            break;
        case GradientMethod::SampleFree:
            text += fmt::format(", panel GraXpert deg {}", PanelGradientDegree);
            break;
        case GradientMethod::BuiltIn:
            text += fmt::format(", panel grad deg {}", PanelGradientDegree);
            break;
        }
    }
    const std::size_t trims = TrimsOf(*this).size();
    if (trims > 0) {
        text += fmt::format(", {} panel{} fine-tuned", trims, trims == 1 ? "" : "s");
    }
    return text;
}

std::string MosaicOptions::ToString(const NumberCulture& culture) const {
    std::string trims;
    for (const MosaicPanelTrim& trim : TrimsOf(*this)) {
        // The separator goes before each trim but the first, so no stray semicolon ends the list.
        if (!trims.empty()) {
            trims += ';';
        }
        trims += TrimKey(trim, culture);
    }
    // The values are told apart by position alone, so adding or moving one changes the text of
    // every recipe.
    return fmt::format("Mosaic({},{},{},{},{},{},{},{},{},{},{},{},{},{},[{}])", MosaicProjectionName(Projection),
                       culture.Format(ScaleFactor, "0.##"), culture.Format(FeatherFraction, "0.###"),
                       RecordFlag(EqualizeBackground), RecordFlag(MultiBandBlend), MaxOutputDimension,
                       RecordFlag(FlattenPanelsFirst), RecordFlag(EqualizePanelFrameCounts),
                       GradientMethodName(PanelGradientMethod), PanelGradientDegree, RecordFlag(PanelGradientDivide),
                       RecordFlag(PanelGradientLocal), culture.Format(PanelGradientSmoothing, "0.##"),
                       culture.Format(EdgeCropFraction, "0.###"), trims);
}

// Written out by hand because the four fractions need Close; a new setting has to be added here or
// changes to it go unnoticed. The cheap comparisons come first and the trim lists last.
bool MosaicOptions::operator==(const MosaicOptions& other) const {
    return Projection == other.Projection && EqualizeBackground == other.EqualizeBackground &&
           MultiBandBlend == other.MultiBandBlend && MaxOutputDimension == other.MaxOutputDimension &&
           FlattenPanelsFirst == other.FlattenPanelsFirst &&
           EqualizePanelFrameCounts == other.EqualizePanelFrameCounts &&
           PanelGradientMethod == other.PanelGradientMethod && PanelGradientDegree == other.PanelGradientDegree &&
           PanelGradientDivide == other.PanelGradientDivide && PanelGradientLocal == other.PanelGradientLocal &&
           Close(ScaleFactor, other.ScaleFactor) && Close(FeatherFraction, other.FeatherFraction) &&
           Close(PanelGradientSmoothing, other.PanelGradientSmoothing) &&
           Close(EdgeCropFraction, other.EdgeCropFraction) && TrimsOf(*this) == TrimsOf(other);
}

// Equal options must hash equally. The four fractions are therefore left out: operator== accepts
// tiny differences in them, which would give equal options different hashes. Recipes that differ
// only in a fraction collide and are told apart by operator==.
std::size_t MosaicOptionsHash::operator()(const MosaicOptions& options) const noexcept {
    std::size_t hash = 0;
    const auto combine = [&hash](std::size_t value) {
        // Mixing in the shifted running hash makes the order count, so that a flag set in one
        // place does not cancel the same flag set in another.
        hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    combine(static_cast<std::size_t>(options.Projection));
    combine(options.EqualizeBackground);
    combine(options.MultiBandBlend);
    combine(std::hash<int>{}(options.MaxOutputDimension));
    combine(options.FlattenPanelsFirst);
    combine(options.EqualizePanelFrameCounts);
    combine(static_cast<std::size_t>(options.PanelGradientMethod));
    combine(std::hash<int>{}(options.PanelGradientDegree));
    combine(options.PanelGradientDivide);
    combine(options.PanelGradientLocal);
    // The number of trims is enough here: equal lists have equal lengths, and operator== compares
    // their contents.
    combine(TrimsOf(options).size());
    return hash;
}

} // namespace halvorn
