/*
 * Turns a stored mosaic recipe into the ready-made texts of one card, checking the disk for its
 * panel files. The texts are a snapshot: a file that appears or vanishes later shows once the card
 * is made again.
 */
#include "viewmodels/mosaic/MosaicCard.h"

#include <ctime>
#include <filesystem>

#include <fmt/format.h>

namespace halvorn::app {

namespace {

constexpr const char* MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "d MMM yyyy HH:mm" in the invariant culture, local time.
std::string SavedText(std::chrono::system_clock::time_point saved) {
    const std::time_t whole = std::chrono::system_clock::to_time_t(saved);
    std::tm local{};
    localtime_r(&whole, &local);
    // tm_mon counts from 0 and indexes the names directly, so December is 11; tm_year counts from
    // 1900.
    return fmt::format("{} {} {} {:02}:{:02}", local.tm_mday, MonthNames[local.tm_mon], local.tm_year + 1900,
                       local.tm_hour, local.tm_min);
}

} // namespace

MosaicCard MosaicCard::Of(MosaicRecipe recipe, const NumberCulture& culture) {
    MosaicCard card;
    card.Title = recipe.Title;
    const std::size_t missing = recipe.MissingPanels().size();
    card.HasMissing = missing > 0;
    card.Badge = missing == 0 ? fmt::format("{} panels", recipe.Panels.size())
                              : fmt::format("{} panel{} missing", missing, missing == 1 ? "" : "s");
    // A recipe without a width shows its time alone.
    card.Subtitle = (recipe.Width > 0 ? fmt::format("{} × {} · ", recipe.Width, recipe.Height) : std::string()) +
                    SavedText(recipe.Saved);
    card.Tip = recipe.Title + "\n" + recipe.Options.Describe(culture) + "\n";
    for (std::size_t i = 0; i < recipe.Panels.size(); ++i) {
        std::error_code error;
        // The overload with an error code doesn't throw. A path that can't be examined yields
        // false and is listed as missing.
        const bool present = std::filesystem::exists(recipe.Panels[i], error);
        card.Tip += (i > 0 ? "\n" : "") + std::string(present ? "  " : "  missing: ") + recipe.Panels[i];
    }
    card.Tip += "\n\nClick to open it in the Mosaic Stitcher and stitch it again.";
    // Moved last, because the lines above still read the recipe.
    card.Recipe = std::move(recipe);
    return card;
}

} // namespace halvorn::app
