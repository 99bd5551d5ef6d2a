/*
 * Builds, names, describes and looks up sets of grading thresholds. The built-in profiles are
 * copied once from the engine's table into a list that lives until the program ends, and both the
 * lookup and the check of new names read that list. Saved profiles are passed in by the caller.
 */
#include "settings/ScreeningProfile.h"

#include "common/AsciiCase.h"

#include "measure/Elongation.h"
#include "settings/SettingsJson.h"

#include <QLocale>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace halvorn::app {

namespace {

constexpr auto CustomName = "Custom";
constexpr auto CustomLabel = "Custom (unsaved)";
constexpr auto CustomDescription = "Custom - thresholds changed by hand. Save them as a profile to keep them.";
// Must equal the name of one built-in profile exactly: Selected relies on finding it.
constexpr auto DefaultProfileName = "Balanced";

// A number in the current locale with a fixed count of decimals, rounded half away from zero, no grouping.
std::string Number(double value, int decimals) {
    // Scaling, rounding and scaling back settles halves before the locale formats the number: 12.5
    // with 0 decimals gives 13.
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(rounded, 'f', decimals).toStdString();
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // Text of blanks only ends here, because substr would throw for a start of npos. Past this
    // point a last non-blank surely exists.
    if (first == std::string_view::npos) {
        return {};
    }
    // " Night 1 " has its first non-blank at 1 and its last at 7, so 7 characters are kept. The
    // result views the caller's text and owns nothing.
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

} // namespace

std::string ScreeningProfile::ToString() const {
    return SettingsJson::Text(*this);
}

std::string ScreeningProfile::Label() const {
    return BuiltInLabel.value_or(Name);
}

std::string ScreeningProfile::Description() const {
    if (BuiltInDescription) {
        return *BuiltInDescription;
    }
    if (IsCustom) {
        return CustomDescription;
    }
    auto text = Name + " - stars over " + Number(Elongation::Percent(Trail), 0) + "% longer than wide, stars " +
                Number(DimmerStarsPercent, 0) + "% dimmer (cloud), bright-star halos " + Number(HaloRatio, 2) +
                "\u00d7 wider, stars " + Number(SessionFwhmRatio, 1) + "\u00d7 softer than the session";
    // A ratio of zero means the rig comparison is not set, so its clause is left out; MaxFwhm
    // below works the same way.
    if (RigSoftRatio > 0) {
        text += " or " + Number(RigSoftRatio, 2) + "\u00d7 than the rig's best";
    }
    text += MinAltitude > 0 ? ", below " + Number(MinAltitude, 0) + "\u00b0 altitude" : "; no altitude limit";
    if (MaxFwhm > 0) {
        text += ", FWHM above " + Number(MaxFwhm, 1) + (MaxFwhmInPixels ? " px" : "\u2033");
    }
    return text + ".";
}

const std::vector<ScreeningProfile>& ScreeningProfile::BuiltIns() {
    static const std::vector<ScreeningProfile> builtIns = [] {
        std::vector<ScreeningProfile> made;
        for (const auto& builtIn : BuiltInScreenings()) {
            ScreeningProfile profile;
            // Assigns the inherited thresholds only; the profile's own members are filled in one
            // by one below.
            static_cast<ScreeningThresholds&>(profile) = builtIn.Thresholds;
            profile.Name = builtIn.Name;
            profile.IsBuiltIn = true;
            profile.BuiltInDescription = std::string(builtIn.Description);
            profile.BuiltInLabel = std::string(builtIn.Label);
            made.push_back(std::move(profile));
        }
        return made;
    }();
    // Callers may keep references into this list, since it is never changed after it is made.
    return builtIns;
}

// The thresholds stay at their default-built values.
ScreeningProfile ScreeningProfile::Custom() {
    ScreeningProfile custom;
    custom.Name = CustomName;
    custom.BuiltInLabel = CustomLabel;
    custom.IsCustom = true;
    return custom;
}

std::optional<std::string> ScreeningProfile::SavingName(std::string_view requested) {
    // Trimming comes before the comparisons, so " custom " is refused just like "Custom".
    const auto name = TrimBlanks(requested);
    if (name.empty() || EqualsIgnoringCase(name, CustomName)) {
        return std::nullopt;
    }
    for (const auto& builtIn : BuiltIns()) {
        if (EqualsIgnoringCase(name, builtIn.Name) || EqualsIgnoringCase(name, builtIn.Label())) {
            return std::nullopt;
        }
    }
    return std::string(name);
}

// The result refers into the built-in list or into the caller's saved list, so in the second case
// it is valid only while that list is neither changed nor destroyed.
const ScreeningProfile& ScreeningProfile::Selected(const std::vector<ScreeningProfile>& saved,
                                                   const std::optional<std::string>& profileName) {
    const auto& builtIns = BuiltIns();
    if (profileName) {
        // Built-ins come first, so a saved profile that shares a built-in name is never the one
        // returned.
        for (const auto* list : {&builtIns, &saved}) {
            const auto found = std::find_if(list->begin(), list->end(), [&](const ScreeningProfile& profile) {
                return !profile.IsCustom && profile.Name == *profileName;
            });
            if (found != list->end()) {
                return *found;
            }
        }
    }
    return *std::find_if(builtIns.begin(), builtIns.end(),
                         [](const ScreeningProfile& profile) { return profile.Name == DefaultProfileName; });
}

} // namespace halvorn::app
