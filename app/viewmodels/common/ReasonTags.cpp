/*
 * Turns a sentence into a tag by testing its opening words from top to bottom; the first match
 * wins. Numbers in the tag are cut out of the sentence by the patterns below. A sentence that no
 * test knows is kept or shortened, and Join merges the tags of several sentences.
 */
#include "viewmodels/common/ReasonTags.h"

#include "catalog/TargetText.h"

#include <QString>

#include <algorithm>
#include <regex>

namespace halvorn::app {
namespace {

using TargetText::Contains;
using TargetText::StartsWith;

constexpr std::string_view NotChecked = " - not checked";
// A text of 20 stays whole; one of 21 is cut to 18 and gets an ellipsis, 19 in all.
constexpr std::size_t LongestPlainTag = 20;
constexpr std::size_t ShortenedTag = 18;

// Group 1 of the pattern's first match in the sentence, or nothing.
std::string First(std::string_view sentence, const std::regex& expression) {
    std::match_results<std::string_view::const_iterator> match;
    if (std::regex_search(sentence.begin(), sentence.end(), match, expression)) {
        return match[1].str();
    }
    // A sentence without the number yields an empty text here, and the tag keeps its words around
    // the gap.
    return {};
}

// These are built during static initialisation, so Tag must not be called from another file's
// static initialiser.
const std::regex P(R"((\d+(?:\.\d+)?)\s?%)");
const std::regex T(R"((\d+(?:\.\d+)?)×)");
const std::regex R(R"((\d+(?:\.\d+)?)× its best)");
// The units are alternatives in a group, not a character class, because ″ takes several bytes and
// a class would match just one of them.
const std::regex F(R"(FWHM (\d+(?:\.\d+)?\s?(?:″|px)))");
const std::regex D(R"(\((\d+)°)");

} // namespace

std::string ReasonTags::Tag(std::string_view reason) {
    std::string_view s = reason;
    // The ending may occur more than once, hence the loop. Only the view shrinks; the caller's
    // text is untouched.
    while (s.size() >= NotChecked.size() && s.ends_with(NotChecked) && !StartsWith(s, "clouds, bright sky")) {
        s.remove_suffix(NotChecked.size());
    }
    const auto starts = [&](std::string_view text) { return StartsWith(s, text); };
    if (starts("rejected by you")) return "By you";
    if (starts("no stars")) return "No stars";
    // Longer openings must come before the shorter ones they contain: below the plain "trailed
    // stars" test this line would not be reached. The same holds for "FWHM limit not applied" and
    // "cloud glow not checked".
    if (starts("trailed stars round the centre")) return "Field rotation " + First(s, P) + "%";
    if (starts("trailed stars") && Contains(s, " - kept,")) return "Oval " + First(s, P) + "%, kept";
    if (starts("trailed stars")) return "Trailed " + First(s, P) + "%";
    if (starts("double stars")) return "Double stars";
    if (starts("smeared stars")) return "Smeared " + First(s, P) + "%";
    if (starts("tailed stars")) return "Tail " + First(s, P) + "%";
    if (starts("misshapen stars")) return "Misshapen";
    if (starts("FWHM limit not applied")) return "No FWHM limit";
    if (starts("FWHM ")) return "FWHM " + First(s, F) + " > limit";
    if (starts("bloated stars")) return "Soft " + First(s, T) + "×";
    // This pattern wants the number right before "× its best", so another factor earlier in the
    // sentence is passed over: "1.4× its best" becomes "Soft 1.4× rig".
    if (starts("soft for this rig")) return "Soft " + First(s, R) + "× rig";
    if (starts("soft stars")) return "Soft " + First(s, F);
    if (starts("few stars") && Contains(s, "bright sky")) return "Moon/twilight";
    if (starts("few stars")) return "Few stars " + First(s, P) + "%";
    if (starts("bright sky")) return "Bright sky " + First(s, T) + "×";
    if (starts("low altitude")) return "Low " + First(s, D) + "°";
    if (starts("star halos")) return "Star halos " + First(s, T) + "×";
    if (starts("halo")) return "Halo " + First(s, T) + "×";
    // For example, "stars 12% dimmer" becomes "Cloud −12%".
    if (starts("stars ") && Contains(s, "dimmer")) return "Cloud −" + First(s, P) + "%";
    if (starts("focus drift")) return "Focus drift?";
    if (starts("cloud glow not checked")) return "No cloud-glow check";
    if (starts("cloud glow")) return "Cloud glow?";
    if (starts("clouds, bright sky")) return "Session too small";
    if (starts("transparency not checked")) return "No transparency";
    // Lengths count characters, not bytes, so a sentence is never cut inside a letter.
    const QString text = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    if (static_cast<std::size_t>(text.size()) <= LongestPlainTag) {
        return std::string(s);
    }
    QString cut = text.left(static_cast<qsizetype>(ShortenedTag));
    // Blanks at the cut are dropped so the ellipsis follows a letter or sign directly.
    while (!cut.isEmpty() && cut.back().isSpace()) {
        cut.chop(1);
    }
    return cut.toStdString() + "…";
}

std::string ReasonTags::Join(const std::vector<std::string>& reasons) {
    std::vector<std::string> tags;
    for (const auto& reason : reasons) {
        auto tag = Tag(reason);
        // Finished tags are compared, not sentences, so two differently worded reasons with the
        // same tag and number show once.
        if (std::find(tags.begin(), tags.end(), tag) == tags.end()) {
            tags.push_back(std::move(tag));
        }
    }
    std::string joined;
    for (const auto& tag : tags) {
        joined += (joined.empty() ? "" : " · ") + tag;
    }
    return joined;
}

} // namespace halvorn::app
