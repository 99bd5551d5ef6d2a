/*
 * Turns a mosaic recipe into JSON text and back, without touching any file. MosaicRecipeText
 * writes the root object and takes the nested parts from OptionsJson and TrimJson;
 * ParseMosaicRecipe mirrors it through ReadOptions and ReadTrim. The two directions share nothing
 * but the key names, so a member added or renamed on one side must be changed on the other too.
 * Absent members get the defaults written in the readers, while a foreign format or a text member
 * of another type throws.
 */
#include "stores/MosaicRecipes.h"

#include "common/JsonText.h"
#include "common/OperationErrors.h"
#include "stores/JsonMembers.h"
#include "stores/LocalTimeText.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <fmt/format.h>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

// A text member: absent or null gives the default; any other type makes the whole file unreadable.
std::optional<std::string> TextMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        throw InvalidOperation(fmt::format("The mosaic recipe's \"{}\" is not a text.", key));
    }
    return found->get<std::string>();
}

// An enumeration written by member name; its decimal number is read too.
template <typename Enum>
Enum EnumMember(const Json& object, const char* key, Enum fallback, std::optional<Enum> (*fromName)(std::string_view),
                int count) {
    // The number is accepted only as text: "1" in quotes is read, while a bare 1 is not a text and
    // makes TextMember throw.
    const std::optional<std::string> text = TextMember(object, key);
    if (!text) {
        return fallback;
    }
    if (const std::optional<Enum> named = fromName(*text)) {
        return *named;
    }
    // The whole text must be a number from 0 to count - 1. With a count of 2, "1" gives the second
    // value, while "2", "-1" and "1x" give the fallback, as does an unknown name.
    int number = -1;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    return error == std::errc() && stop == end && number >= 0 && number < count ? static_cast<Enum>(number) : fallback;
}

Json TrimJson(const MosaicPanelTrim& trim) {
    return Json{{"key", trim.Key},
                {"brightness", JsonNumber(trim.Brightness)},
                {"contrast", JsonNumber(trim.Contrast)},
                {"background", JsonNumber(trim.Background)},
                {"tiltY", JsonNumber(trim.TiltY)},
                {"tiltX", JsonNumber(trim.TiltX)},
                {"redCyan", JsonNumber(trim.RedCyan)},
                {"blueYellow", JsonNumber(trim.BlueYellow)},
                {"saturation", JsonNumber(trim.Saturation)}};
}

// An absent saturation reads as 1 and the other absent numbers as 0.
MosaicPanelTrim ReadTrim(const Json& object) {
    MosaicPanelTrim trim;
    trim.Key = TextMember(object, "key").value_or("");
    trim.Brightness = NumberMember(object, "brightness", 0);
    trim.Contrast = NumberMember(object, "contrast", 0);
    trim.Background = NumberMember(object, "background", 0);
    trim.TiltY = NumberMember(object, "tiltY", 0);
    trim.TiltX = NumberMember(object, "tiltX", 0);
    trim.RedCyan = NumberMember(object, "redCyan", 0);
    trim.BlueYellow = NumberMember(object, "blueYellow", 0);
    trim.Saturation = NumberMember(object, "saturation", 1);
    return trim;
}

Json OptionsJson(const MosaicOptions& options) {
    // Options without trims are written with an empty array, so the "trims" member is present in
    // each written recipe.
    Json trims = Json::array();
    for (const MosaicPanelTrim& trim : options.PanelTrims.value_or(std::vector<MosaicPanelTrim>{})) {
        trims.push_back(TrimJson(trim));
    }
    return Json{{"projection", MosaicProjectionName(options.Projection)},
                {"scale", JsonNumber(options.ScaleFactor)},
                {"feather", JsonNumber(options.FeatherFraction)},
                {"equalizeBackground", options.EqualizeBackground},
                {"multiBandBlend", options.MultiBandBlend},
                {"maxOutputDimension", options.MaxOutputDimension},
                {"flattenPanelsFirst", options.FlattenPanelsFirst},
                {"equalizePanelFrameCounts", options.EqualizePanelFrameCounts},
                {"gradientMethod", GradientMethodName(options.PanelGradientMethod)},
                {"gradientDegree", options.PanelGradientDegree},
                {"gradientDivide", options.PanelGradientDivide},
                {"gradientLocal", options.PanelGradientLocal},
                {"gradientSmoothing", JsonNumber(options.PanelGradientSmoothing)},
                {"edgeCrop", JsonNumber(options.EdgeCropFraction)},
                {"trims", trims}};
}

MosaicOptions ReadOptions(const Json& object) {
    MosaicOptions options;
    // The last argument bounds the numbers EnumMember casts to the enumeration, here 0 and 1. It
    // has to follow the enumeration when a value is added, or the new value's number would read as
    // the fallback.
    options.Projection = EnumMember(object, "projection", MosaicProjection::GnomonicTan, &MosaicProjectionFromName, 2);
    options.ScaleFactor = NumberMember(object, "scale", 1.0);
    options.FeatherFraction = NumberMember(object, "feather", 0.18);
    options.EqualizeBackground = FlagMember(object, "equalizeBackground", true);
    options.MultiBandBlend = FlagMember(object, "multiBandBlend", true);
    options.MaxOutputDimension = WholeMember(object, "maxOutputDimension", 12000);
    options.FlattenPanelsFirst = FlagMember(object, "flattenPanelsFirst", true);
    options.EqualizePanelFrameCounts = FlagMember(object, "equalizePanelFrameCounts", false);
    options.PanelGradientMethod =
        EnumMember(object, "gradientMethod", GradientMethod::BuiltIn, &GradientMethodFromName, 3);
    options.PanelGradientDegree = WholeMember(object, "gradientDegree", 2);
    options.PanelGradientDivide = FlagMember(object, "gradientDivide", false);
    options.PanelGradientLocal = FlagMember(object, "gradientLocal", false);
    options.PanelGradientSmoothing = NumberMember(object, "gradientSmoothing", 0.3);
    options.EdgeCropFraction = NumberMember(object, "edgeCrop", 0.025);
    // Trims are read leniently: a member that is not an array is ignored, and so is an element
    // that is not an object, while the remaining elements keep their order.
    const auto trims = object.find("trims");
    if (trims != object.end() && trims->is_array()) {
        std::vector<MosaicPanelTrim> read;
        for (const Json& element : *trims) {
            if (element.is_object()) {
                read.push_back(ReadTrim(element));
            }
        }
        // An empty array leaves PanelTrims as MosaicOptions sets it up, so options written without
        // trims do not come back holding an empty list.
        if (!read.empty()) {
            options.PanelTrims = std::move(read);
        }
    }
    return options;
}

} // namespace

// The members appear in the file in the order listed here, since ordered_json keeps insertion
// order. The Id is left out because the file's name carries it.
std::string MosaicRecipeText(const MosaicRecipe& recipe) {
    Json panels = Json::array();
    for (const std::string& panel : recipe.Panels) {
        panels.push_back(panel);
    }
    const Json root{{"format", MosaicRecipes::Format},
                    {"version", 1},
                    {"title", recipe.Title},
                    {"saved", RoundTripLocalTime(recipe.Saved)},
                    {"summary", recipe.Summary},
                    {"width", recipe.Width},
                    {"height", recipe.Height},
                    {"panels", panels},
                    {"options", OptionsJson(recipe.Options)}};
    // A path or title that is not valid UTF-8 keeps the recipe writable, with that character replaced.
    return root.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// The id and the fallback time come from the caller, as the text holds no id and may lack a usable
// time. Content that is not this format throws InvalidData; a text member or panel of the wrong
// type throws InvalidOperation.
MosaicRecipe ParseMosaicRecipe(std::string_view text, std::string id, Clock::time_point fallbackSaved) {
    // A UTF-8 byte order mark, three bytes long, is cut off before parsing.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    Json root;
    try {
        root = ParseJsonText(text, "The mosaic recipe");
    } catch (const InvalidData& error) {
        // Rethrown only to end the parser's message with a full stop, like the other messages
        // here.
        throw InvalidData(std::string(error.what()) + ".");
    }
    if (!root.is_object()) {
        throw InvalidData("Not a mosaic recipe.");
    }
    // A missing or null format compares unequal as well, so JSON that does not name the format is
    // refused before anything else is read.
    if (TextMember(root, "format") != std::string(MosaicRecipes::Format)) {
        throw InvalidData("Not a Veldrin mosaic recipe.");
    }
    MosaicRecipe recipe;
    const auto options = root.find("options");
    // Missing options, or options that are not an object, are read as an empty object, which gives
    // each option its default from ReadOptions.
    recipe.Options = ReadOptions(options != root.end() && options->is_object() ? *options : Json::object());
    recipe.Id = std::move(id);
    recipe.Title = TextMember(root, "title").value_or("Mosaic");
    const std::optional<std::string> saved = TextMember(root, "saved");
    // A missing time and one that cannot be parsed end the same way, with the caller's fallback,
    // so a damaged time does not cost the recipe.
    const std::optional<Clock::time_point> when = saved ? ParseRoundTripTime(*saved) : std::nullopt;
    recipe.Saved = when.value_or(fallbackSaved);
    const auto panels = root.find("panels");
    if (panels != root.end() && panels->is_array()) {
        for (const Json& element : *panels) {
            // Null elements are dropped and the rest keep their order: ["a.fit", null, "b.fit"]
            // gives two panels. Any other element that is not a text refuses the whole recipe,
            // rather than giving a mosaic with a panel silently gone.
            if (element.is_null()) {
                continue;
            }
            if (!element.is_string()) {
                throw InvalidOperation("The mosaic recipe's \"panels\" hold something that is not a text.");
            }
            recipe.Panels.push_back(element.get<std::string>());
        }
    }
    recipe.Summary = TextMember(root, "summary").value_or("");
    recipe.Width = WholeMember(root, "width", 0);
    recipe.Height = WholeMember(root, "height", 0);
    return recipe;
}

} // namespace halvorn::app
