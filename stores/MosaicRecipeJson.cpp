#include "stores/MosaicRecipes.h"

#include "common/OperationErrors.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <fmt/format.h>

namespace halvorn::app {

namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

// Whole numbers are written without a fraction ("1", not "1.0"); the rest in the shortest form that reads back.
Json Number(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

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

double NumberMember(const Json& object, const char* key, double fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

int WholeMember(const Json& object, const char* key, int fallback) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return fallback;
    }
    const double value = std::trunc(found->get<double>());
    if (!(value < 2147483648.0)) {
        return std::isnan(value) ? fallback : INT_MAX;
    }
    return value <= -2147483648.0 ? INT_MIN : static_cast<int>(value);
}

bool FlagMember(const Json& object, const char* key, bool fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

// An enumeration written by member name; its decimal number is read too.
template <typename Enum>
Enum EnumMember(const Json& object, const char* key, Enum fallback, std::optional<Enum> (*fromName)(std::string_view),
                int count) {
    const std::optional<std::string> text = TextMember(object, key);
    if (!text) {
        return fallback;
    }
    if (const std::optional<Enum> named = fromName(*text)) {
        return *named;
    }
    int number = -1;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    return error == std::errc() && stop == end && number >= 0 && number < count ? static_cast<Enum>(number) : fallback;
}

Json TrimJson(const MosaicPanelTrim& trim) {
    return Json{{"key", trim.Key},
                {"brightness", Number(trim.Brightness)},
                {"contrast", Number(trim.Contrast)},
                {"background", Number(trim.Background)},
                {"tiltY", Number(trim.TiltY)},
                {"tiltX", Number(trim.TiltX)},
                {"redCyan", Number(trim.RedCyan)},
                {"blueYellow", Number(trim.BlueYellow)},
                {"saturation", Number(trim.Saturation)}};
}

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
    Json trims = Json::array();
    for (const MosaicPanelTrim& trim : options.PanelTrims.value_or(std::vector<MosaicPanelTrim>{})) {
        trims.push_back(TrimJson(trim));
    }
    return Json{{"projection", MosaicProjectionName(options.Projection)},
                {"scale", Number(options.ScaleFactor)},
                {"feather", Number(options.FeatherFraction)},
                {"equalizeBackground", options.EqualizeBackground},
                {"multiBandBlend", options.MultiBandBlend},
                {"maxOutputDimension", options.MaxOutputDimension},
                {"flattenPanelsFirst", options.FlattenPanelsFirst},
                {"equalizePanelFrameCounts", options.EqualizePanelFrameCounts},
                {"gradientMethod", GradientMethodName(options.PanelGradientMethod)},
                {"gradientDegree", options.PanelGradientDegree},
                {"gradientDivide", options.PanelGradientDivide},
                {"gradientLocal", options.PanelGradientLocal},
                {"gradientSmoothing", Number(options.PanelGradientSmoothing)},
                {"edgeCrop", Number(options.EdgeCropFraction)},
                {"trims", trims}};
}

MosaicOptions ReadOptions(const Json& object) {
    MosaicOptions options;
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
    const auto trims = object.find("trims");
    if (trims != object.end() && trims->is_array()) {
        std::vector<MosaicPanelTrim> read;
        for (const Json& element : *trims) {
            if (element.is_object()) {
                read.push_back(ReadTrim(element));
            }
        }
        if (!read.empty()) {
            options.PanelTrims = std::move(read);
        }
    }
    return options;
}

bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::string RoundTripLocalTime(Clock::time_point time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const std::int64_t ticks = std::chrono::duration_cast<Ticks>(time - seconds).count();
    const std::time_t whole = Clock::to_time_t(seconds);
    std::tm local{};
    localtime_r(&whole, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}{}{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ticks, offsetMinutes < 0 ? '-' : '+',
                       offset / 60, offset % 60);
}

std::optional<Clock::time_point> ParseRoundTripTime(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!Digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, month) ||
        text[7] != '-' || !Digits(text, 8, 2, day) || text[10] != 'T' || !Digits(text, 11, 2, hour) ||
        text[13] != ':' || !Digits(text, 14, 2, minute) || text[16] != ':' || !Digits(text, 17, 2, second)) {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    std::size_t at = 19;
    std::int64_t ticks = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        int places = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (places < 7) {
                ticks = ticks * 10 + (text[at] - '0');
            }
            ++places;
            ++at;
        }
        if (places == 0) {
            return std::nullopt;
        }
        for (; places < 7; ++places) {
            ticks *= 10;
        }
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    std::time_t whole = 0;
    if (at == text.size()) {
        fields.tm_isdst = -1;
        whole = std::mktime(&fields);
    } else {
        long offsetSeconds = 0;
        if (text[at] == 'Z' && at + 1 == text.size()) {
            offsetSeconds = 0;
        } else {
            int offsetHours = 0, offsetMinutes = 0;
            if ((text[at] != '+' && text[at] != '-') || text.size() != at + 6 ||
                !Digits(text, at + 1, 2, offsetHours) || text[at + 3] != ':' ||
                !Digits(text, at + 4, 2, offsetMinutes) || offsetHours > 14 || offsetMinutes > 59) {
                return std::nullopt;
            }
            offsetSeconds = (offsetHours * 60L + offsetMinutes) * 60L * (text[at] == '-' ? -1 : 1);
        }
        whole = timegm(&fields) - offsetSeconds;
    }
    return Clock::from_time_t(whole) + std::chrono::duration_cast<Clock::duration>(Ticks(ticks));
}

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

MosaicRecipe ParseMosaicRecipe(std::string_view text, std::string id, Clock::time_point fallbackSaved) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    Json root;
    try {
        root = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        throw InvalidData(fmt::format("The mosaic recipe is not JSON: {}", error.what()));
    }
    if (!root.is_object()) {
        throw InvalidData("Not a mosaic recipe.");
    }
    if (TextMember(root, "format") != std::string(MosaicRecipes::Format)) {
        throw InvalidData("Not a Veldrin mosaic recipe.");
    }
    MosaicRecipe recipe;
    const auto options = root.find("options");
    recipe.Options = ReadOptions(options != root.end() && options->is_object() ? *options : Json::object());
    recipe.Id = std::move(id);
    recipe.Title = TextMember(root, "title").value_or("Mosaic");
    const std::optional<std::string> saved = TextMember(root, "saved");
    const std::optional<Clock::time_point> when = saved ? ParseRoundTripTime(*saved) : std::nullopt;
    recipe.Saved = when.value_or(fallbackSaved);
    const auto panels = root.find("panels");
    if (panels != root.end() && panels->is_array()) {
        for (const Json& element : *panels) {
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
