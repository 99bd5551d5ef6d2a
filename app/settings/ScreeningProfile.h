#pragma once

#include "grading/ScreeningThresholds.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// A named set of grading thresholds: one of the three built in ("Perfect", "Balanced", "Permissive"), one the
// user saved (kept in the settings file), or the main view's entry for thresholds edited by hand. The thresholds
// and their mapping onto the engine's grading settings (ToRuleSettings) are the engine's ScreeningThresholds; a
// default-built profile has its values (HaloRatio 1.3, not the 1.2 of "Balanced").
struct ScreeningProfile : ScreeningThresholds {
    std::string Name{};                              // the name it is stored and selected under
    bool IsBuiltIn = false;                          // one of the three built-in profiles
    bool IsCustom = false;                           // the main view's entry for thresholds edited by hand
    std::optional<std::string> BuiltInDescription{}; // the fixed description of a built-in profile
    std::optional<std::string> BuiltInLabel{};       // the label of a built-in profile or of the custom entry

    bool operator==(const ScreeningProfile&) const = default;
    std::string ToString() const;

    // What lists show: the built-in label when there is one, else the name.
    std::string Label() const;

    // The fixed text of a built-in profile, the custom entry's text, or one made from the thresholds with the
    // current locale's numbers: "Night 1 - stars over 16% longer than wide, ...".
    std::string Description() const;

    // The three built-in profiles in their order, made once; "Balanced" is the default one.
    static const std::vector<ScreeningProfile>& BuiltIns();

    // The main view's entry for thresholds edited by hand: "Custom", labelled "Custom (unsaved)".
    static ScreeningProfile Custom();

    // The name to save a profile under: the text trimmed of blanks; none when that is empty or equals, ignoring
    // case, a built-in profile's name or label or "Custom".
    static std::optional<std::string> SavingName(std::string_view requested);

    // The profile selected at start: the first built-in, then saved, profile whose name equals the stored name
    // exactly; "Balanced" when there is none (or no stored name).
    static const ScreeningProfile& Selected(const std::vector<ScreeningProfile>& saved,
                                            const std::optional<std::string>& profileName);
};

} // namespace halvorn::app
