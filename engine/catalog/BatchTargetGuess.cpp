/*
 * Works out a frame's target from its object text or, where that is blank, "unknown" or a bare
 * panel label, from the file's path. ObjectOrGuess hands over to TargetForFrame, which weighs a
 * capture pattern in the file name against GuessTargetFromPath; that method takes the path apart,
 * scores the components from the file upwards and keeps the best. ScoreTargetComponent leaves
 * catalogue spellings to BatchTargetNames and uses the word lists here to drop folders that name
 * gear, filters, places or processing. The lists are lower case except PathRoots, so text has to
 * be lowered before it is tested against them.
 */
#include "catalog/BatchTargetGuess.h"

#include "catalog/BatchTargetNames.h"
#include "catalog/TargetText.h"
#include "common/AsciiCase.h"
#include "measure/FrameResult.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <regex>

namespace halvorn {
namespace {

using namespace TargetText;
using Words = std::vector<std::string_view>;

// Only the order of the three scores matters. DwarfScore is a floor for a name taken from a Dwarf
// pattern: it beats a component that scored 0 but gives way to a phrase or a designation elsewhere
// in the path.
constexpr int DesignationScore = 100;
constexpr int PhraseScore = 60;
constexpr int DwarfScore = 50;
constexpr int MostFolders = 10;
constexpr const char* Unknown = "Unknown";

// Looked for anywhere in the text, and needed only after a leading date was removed: "2024-05-01
// Veil wide" counts because it contains "veil".
const Words KnownDeepSkyNames{"horse head",   "horsehead",      "heart and soul",  "heart nebula",    "soul nebula",
                              "cocoon nebula", "bubble nebula", "elephant",        "rosette",         "pelican",
                              "flaming star", "waning crescent", "crescent nebula", "lagoon",          "trifid",
                              "eagle",        "omega",          "veil",            "north america",   "sadr",
                              "gamma cassiopeia", "iris",       "ic 405"};
// Matched as substrings, so "stack" covers "stacked" too. A short entry added here rejects each
// phrase that contains it, even inside a longer word.
const Words DerivedImageWords{"combine", "integrate", "attempt", "master", "stack", "lpc",     "cbg",    "csc",
                              "wcs",     "session",   "drizzle", "registar", "registered", "aligned", "bpm"};
// Compared with whole words of a name, so "new" rejects "new data" but not "newton".
const Words ProcessingFolderWords{"light",  "lights",      "dark",       "darks",      "flat",     "flats",
                                  "bias",   "biases",      "darkflat",   "registered", "retina",   "master",
                                  "calibration", "pixinsight", "export", "session",    "lpc",      "cbg",
                                  "csc",    "mod",         "st",         "alog",       "aligned",  "process",
                                  "processing", "new",     "folder",     "fits",       "stacked",  "star",
                                  "stars",  "integration", "dbe",        "noise",      "mosaic",   "pane",
                                  "panel"};
const Words ProcessingFilePrefixes{"light_", "flat_", "dark_", "bias_", "master", "bpm", "darkflat"};
const Words CalibrationTypes{"bias",   "dark",   "flat",  "darks",    "flats",
                             "light",  "biases", "lights", "darkflat", "darkflats"};
// Matched anywhere in the text, so an entry also covers the model numbers written after it; keep
// new entries long enough not to occur inside target names.
const Words GearWords{"asi0",   "asi1",    "asi2",     "asi3",      "asi5",  "asi6",   "asi7",      "asi8",
                      "asi9",   "zwo",     "qhy",      "atik",      "sx",    "fli",    "sbig",      "canon",
                      "nikon",  "sony",    "ioptron",  "cem",       "eqmod", "eq6",    "heq5",      "az",
                      "esprit", "explore", "gt81",     "gt-81",     "samyang", "takahashi", "fsq",   "redcat",
                      "william", "sharpstar", "askar", "svbony",    "asi",   "qh",     "mount",     "focuser",
                      "guider", "guide",   "rotator"};
const Words CameraPrefixes{"asi", "qhy", "zwo", "atik", "sx", "fli", "sbig", "canon", "nikon", "sony"};
// These reject a name only when they are the whole of it, which lets "Crescent Nebula" through
// although "nebula" is listed. FilterWords is the stricter list: one of its words among others is
// enough, as in "veil ha".
const Words FilterNames{"b",    "g",     "h",      "l",      "r",     "ha",        "ir",        "o3",
                        "s2",   "uv",    "clc",    "lum",    "oii",   "red",       "sii",       "uul",
                        "uhc",  "lext",  "oiii",   "blue",   "lpro",  "green",     "l-enh",     "l-pro",
                        "l-ext", "ir-cut", "nebula", "l-enhance", "luminance", "narrowband"};
const Words FilterWords{"ha", "uv", "lum", "sii", "lext", "oiii", "lpro", "l-ext", "l-pro"};
// Where frames were taken; place names of sites could join these lists.
const Words LocationWords{"observatory", "backyard", "garden", "balkon", "miasto", "city", "home", "dom", "wieś", "wies"};
// Matched against the whole text: a folder called just "Orion" gives no target, while "Orion
// Nebula" still counts as a phrase.
const Words Constellations{"camelopardalis", "canis major", "canis minor", "sagittarius", "ursa major", "ursa minor",
                           "cassiopeia",     "monoceros",   "vulpecula",   "andromeda",   "centaurus",  "eridanus",
                           "hercules",       "scorpius",    "cepheus",     "perseus",     "lacerta",    "pegasus",
                           "cygnus",         "taurus",      "aquila",      "pisces",      "auriga",     "carina",
                           "cephes",         "cancer",      "gemini",      "draco",       "cetus",      "aries",
                           "orion",          "virgo",       "lyra",        "leo"};
const Words GenericFolderWords{"calibration-frames", "astrofotografia", "astrocollector", "ekspertymenty",
                               "podsumowanie",       "eksperyment",     "export_2025",    "calibration",
                               "photography",        "astrophoto",      "astrozjazd",     "roznosci",
                               "warsztat",           "archiwum",        "pictures",       "catalog",
                               "backups",            "archive",         "katalog",        "session",
                               "folder",             "comets",          "backup",         "master",
                               "komety",             "images",          "public",         "photos",
                               "astro",              "sesja",           "darks",          "proby",
                               "files",              "trial",           "pliki",          "other",
                               "rozne",              "próby",           "skra",           "test",
                               "flat",               "data",            "dane",           "bias",
                               "misc",               "live",            "inne",           "cal",
                               "new"};
// Climbing stops at the first folder with one of these names, and nothing above it is looked at.
// The comparison is case-sensitive: "Users" stops it, "users" does not.
const Words PathRoots{"/",    "mnt",  "opt",   "run",   "tmp",     "usr",     "var",       "home",     "root",
                      "Astro", "Users", "media", "Desktop", "My Book", "Volumes", "Documents", "Downloads"};

bool Equals(std::string_view text, const Words& words) {
    return std::find(words.begin(), words.end(), text) != words.end();
}

bool ContainsAny(std::string_view text, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return Contains(text, word); });
}

bool StartsWithAny(std::string_view text, const Words& words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return StartsWith(text, word); });
}

bool Matches(std::string_view text, const std::regex& pattern) {
    return std::regex_match(text.begin(), text.end(), pattern);
}

// Compares the whole text without trimming, so callers trim first.
bool IsUnknownWord(std::string_view text) {
    return ToAsciiLower(text) == "unknown";
}

// Accepts "Panel 2", "pan3" or "Pane_1-2", but not "Panel" alone, since a digit, underscore or
// hyphen has to follow. The static is built once on first use, and C++ makes that initialisation
// thread-safe.
const std::regex& PanelPattern() {
    static const std::regex pattern(R"(^pane?l?[\s_\-]*[\d_\-]+$)", std::regex::icase);
    return pattern;
}

// A panel index is one number or a pair, "2" or "2-1".
const std::regex& PanelIndexPattern() {
    static const std::regex pattern(R"(^\d+(-\d+)?$)");
    return pattern;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A capture program's frame slot: "2024-09-01_22-14-05_slot" at the start of the name.
bool IsFrameSlotName(std::string_view lower) {
    // A 'd' stands for a digit and other characters for themselves, which works because "slot" has
    // no d. Only the start is compared, so more text may follow.
    constexpr std::string_view Shape = "dddd-dd-dd_dd-dd-dd_slot";
    if (lower.size() < Shape.size()) {
        // Keeps lower[i] in range in the loop below.
        return false;
    }
    for (std::size_t i = 0; i < Shape.size(); ++i) {
        if (Shape[i] == 'd' ? !IsDigit(lower[i]) : lower[i] != Shape[i]) {
            return false;
        }
    }
    return true;
}

// A frame counter at the end of the name: "_0042", "-001", ".123".
bool EndsWithFrameIndex(std::string_view lower) {
    constexpr std::size_t ShortestIndex = 3;
    std::size_t digits = 0;
    while (digits < lower.size() && IsDigit(lower[lower.size() - 1 - digits])) {
        ++digits;
    }
    // Two digits are too few for a counter, so "m31_01" is not taken for one. A name made only of
    // digits leaves here as well, because there would be no character before them to read.
    if (digits < ShortestIndex || digits == lower.size()) {
        return false;
    }
    // The separator tells a counter from a catalogue number: "m31_0042" ends in one, "ngc7000"
    // does not.
    const char before = lower[lower.size() - 1 - digits];
    return before == '_' || before == '-' || before == '.';
}

std::string FileStem(std::string_view path) {
    return std::filesystem::path(path).stem().string();
}

std::string_view AfterLastUnderscore(std::string_view text) {
    // Without an underscore rfind gives npos, and npos + 1 wraps to 0, so the whole text comes
    // back.
    return text.substr(text.rfind('_') + 1);
}

} // namespace

std::string BatchTargetGuess::ObjectOrGuess(std::string_view object, std::string_view path) {
    const std::string_view trimmed = Trim(object);
    // Usable text is kept as written apart from the trimming; it is not respelled as a
    // designation.
    if (!trimmed.empty() && !IsUnknownWord(trimmed) && !Matches(trimmed, PanelPattern())) {
        return std::string(trimmed);
    }
    return TargetForFrame(path);
}

void BatchTargetGuess::NameFrame(FrameResult& record) {
    if (!record.IsLightFrame()) {
        return;
    }
    std::string target = ObjectOrGuess(record.Object.value_or(""), record.Path);
    // An empty result means that the path gave nothing either, and then the frame keeps the text
    // it had. Text that differs only by outer blanks is still replaced, by its trimmed form.
    if (!target.empty() && target != record.Object.value_or("")) {
        record.Object = std::move(target);
    }
}

std::string BatchTargetGuess::TargetForFrame(std::string_view path) {
    const std::string guess = GuessTargetFromPath(path);
    // Takes the target between the frame type and the exposure: "Light_M31_300.0s_Bin1_0001" gives
    // "M31". GuessTargetFromPath skips file names that start with "light_", so for those this is
    // the one place where the name is read.
    static const std::regex capture(R"(^(?:Light|Preview)_(.+?)_\d+(?:\.\d+)?m?s_Bin\d)", std::regex::icase);
    // Has to be a named string, since the match below holds iterators into it.
    const std::string stem = FileStem(path);
    std::smatch match;
    if (std::regex_search(stem, match, capture)) {
        const std::string target(Trim(match[1].str()));
        // A captured "Unknown" or panel label says nothing about the target, so the path guess
        // decides below.
        if (!target.empty() && !IsUnknownWord(target) && !Matches(target, PanelPattern())) {
            const auto designation = BatchTargetNames::AsCatalogueDesignation(target);
            const std::string named = designation ? *designation : NormalisePanelName(target);
            // The file name wins unless it holds a mere phrase while the path holds a designation:
            // "M31/Light_Andromeda Galaxy_60s_Bin1_0001.fits" gives "M31".
            return !IsDesignation(named) && IsDesignation(guess) ? guess : named;
        }
    }
    // Turns the "Unknown" marker into the empty text that NameFrame reads as no result.
    if (guess == Unknown) {
        return {};
    }
    if (Matches(guess, PanelPattern())) {
        // A panel folder won: name it after the target its parent folder names.
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // Climbs to the folder that gave the guess. The last condition ends the loop at a root,
        // which is its own parent; a relative path ends by becoming empty.
        while (!folder.empty() && folder.filename() != guess && folder != folder.parent_path()) {
            folder = folder.parent_path();
        }
        // Tested again because the loop can also end without a hit, for instance when the guess
        // came from the file name itself.
        if (folder.filename() == guess && folder.has_parent_path()) {
            // For "Rosette/Panel2/Light_0001.fits" both folders score 60 and the nearer "Panel2"
            // wins; the parent then gives "Rosette", and the result is "Rosette Panel2".
            const std::string parent = GuessTargetFromPath(folder.parent_path().string());
            if (parent != Unknown && !Matches(parent, PanelPattern())) {
                return parent + " " + guess;
            }
        }
    }
    return guess;
}

std::vector<std::string> BatchTargetGuess::PathComponents(std::string_view path) {
    const std::filesystem::path full(path);
    // The file's stem is added even when empty, so index 0 is the file name, as
    // GuessTargetFromPath relies on.
    std::vector<std::string> components{full.stem().string()};
    std::filesystem::path folder = full.parent_path();
    for (int count = 0; count < MostFolders && !folder.empty(); ++count) {
        // The filename of a root such as "/" is empty, so its full text is used to let IsPathRoot
        // recognise it.
        const std::string name = folder == folder.root_path() ? folder.string() : folder.filename().string();
        if (name.empty() || IsPathRoot(name)) {
            break;
        }
        components.push_back(name);
        // A root is its own parent; without this stop, one that is not in PathRoots would be added
        // again until the folder limit.
        if (!folder.has_parent_path() || folder.parent_path() == folder) {
            break;
        }
        folder = folder.parent_path();
    }
    return components;
}

std::string BatchTargetGuess::GuessTargetFromPath(std::string_view path) {
    // A component without a target scores 0 and may become the best for a while; the test for a
    // score above 0 at the end turns that into "Unknown".
    int bestScore = -1;
    std::string bestName;
    const auto components = PathComponents(path);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const std::string component(Trim(components[i]));
        // The processing test is stricter for the file than for folders: a file called "M31
        // stacked" is skipped here, while a folder of that name still gives M31 through
        // ScoreTargetComponent.
        if (component.empty() || (i == 0 && IsProcessingFileName(component))) {
            continue;
        }
        const auto dwarf = DwarfTarget(component);
        if (!dwarf) {
            auto [name, score] = ScoreTargetComponent(component);
            // Strictly greater, so on equal scores the component nearest the file stays.
            if (score > bestScore) {
                bestScore = score;
                bestName = std::move(name);
            }
            continue;
        }
        // A Dwarf name whose target reads unknown is dropped whole; scored as plain text, it could
        // pass for a phrase.
        if (dwarf->empty()) {
            continue;
        }
        auto [name, score] = ScoreTargetComponent(*dwarf);
        const int effective = std::max(score, DwarfScore);
        if (effective > bestScore) {
            bestScore = effective;
            // When the scoring rejects the extracted target, its own text is used: "Cygnus" scores
            // 0 as a constellation, is raised to 50 and stays "Cygnus".
            bestName = score <= 0 ? *dwarf : std::move(name);
        }
    }
    return bestScore > 0 ? NormalisePanelName(bestName) : Unknown;
}

BatchTargetGuess::Scored BatchTargetGuess::ScoreTargetComponent(std::string_view text) {
    // r keeps the case for the returned name, l is for the word lists. A date followed by nothing
    // is not stripped, so IsDateFolderName below still sees it and rejects it.
    const auto stripped = StripLeadingDate(text);
    const std::string r = stripped ? *stripped : std::string(text);
    const std::string l = Lower(r);
    // A panel folder of a designation keeps its panel number: read whole, "M31_2" would run the digits together
    // into the designation M312.
    if (IsPanelFolder(r) && BatchTargetNames::AsCatalogueDesignation(r.substr(0, r.rfind('_')))) {
        return {NormalisePanelName(r), DesignationScore};
    }
    // Comes before the rejecting tests, so that "M31 Ha" gives M31 although "ha" is a filter word.
    if (const auto designation = BatchTargetNames::AsCatalogueDesignation(r)) {
        return {*designation, DesignationScore};
    }
    const bool nothing = IsDateFolderName(r) || IsProcessingFolderName(l) || IsCalibrationType(l) ||
                         IsLocationName(l) || IsGearName(l) || IsFilterName(l) || IsConstellation(l) ||
                         IsGenericJunk(l);
    // After a date the rest has to contain a known name, because dated folders often carry other
    // notes: "Trip" alone scores 60, "2024-05-01 Trip" scores 0.
    if (nothing || IsDerivedImageName(r) || !IsDeepSkyPhrase(r) || (stripped && !IsKnownDeepSkyName(r))) {
        return {"", 0};
    }
    return {r, PhraseScore};
}

bool BatchTargetGuess::IsDesignation(std::string_view text) {
    if (BatchTargetNames::AsCatalogueDesignation(text)) {
        return true;
    }
    // Needed where the panel number makes the digits too many: "NGC 7000_2" reads as 70002, which
    // is refused, but the part before the underscore is a designation.
    return IsPanelFolder(text) && BatchTargetNames::AsCatalogueDesignation(text.substr(0, text.rfind('_')));
}

bool BatchTargetGuess::IsKnownDeepSkyName(std::string_view text) {
    return ContainsAny(Lower(Trim(text)), KnownDeepSkyNames);
}

bool BatchTargetGuess::IsPanelFolder(std::string_view name) {
    const auto underscore = name.rfind('_');
    // An underscore at either end leaves no name or no index. What stands before it is not checked
    // here, so "Heart_2" is a panel folder too.
    if (underscore == std::string_view::npos || underscore == 0 || underscore + 1 == name.size()) {
        return false;
    }
    return Matches(AfterLastUnderscore(name), PanelIndexPattern());
}

// Respells only the part before the last underscore and keeps the rest as it is: "ngc7000_2-1"
// becomes "NGC 7000_2-1". Text whose first part is no designation comes back unchanged.
std::string BatchTargetGuess::NormalisePanelName(std::string_view text) {
    const auto underscore = text.rfind('_');
    if (underscore != std::string_view::npos && underscore > 0) {
        if (const auto designation = BatchTargetNames::AsCatalogueDesignation(text.substr(0, underscore))) {
            return *designation + std::string(text.substr(underscore));
        }
    }
    return std::string(text);
}

bool BatchTargetGuess::IsDeepSkyPhrase(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    if (trimmed.empty() || IsDerivedImageName(trimmed)) {
        return false;
    }
    // Several words pass without the length and letter tests below. A single word needs at least
    // four bytes and a letter, which rules out "abc" and "2024".
    if (Split(trimmed, " \t\n\r\f\v").size() > 1) {
        return true;
    }
    constexpr std::size_t ShortestName = 4;
    return trimmed.size() >= ShortestName && HasAsciiLetter(trimmed);
}

bool BatchTargetGuess::IsDerivedImageName(std::string_view text) {
    const std::string lower = Lower(Trim(text));
    return ContainsAny(lower, DerivedImageWords) || IsFrameSlotName(lower) || EndsWithFrameIndex(lower);
}

std::optional<std::string> BatchTargetGuess::DwarfTarget(std::string_view text) {
    // Reads "M 31_15s60_Astro_20240901-221405_24C" as "M 31". The lazy group ends at the first
    // underscore from which the remainder fits, so a target may itself contain underscores.
    static const std::regex file(R"(^(.+?)_\d+(?:\.\d+)?s\d+_[^_]+_\d{8}-\d{6,9}_-?\d+C$)", std::regex::icase);
    static const std::regex folder(R"(^[^_]+_RAW_(?:TELE|WIDE)_(.+?)_EXP_[\d.]+_GAIN_\d+_[\d-]+$)",
                                   std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    // Both patterns hold the target in group 1, so match[1] is right whichever of them fitted.
    if (!std::regex_match(text.begin(), text.end(), match, file) &&
        !std::regex_match(text.begin(), text.end(), match, folder)) {
        return std::nullopt;
    }
    const std::string target(Trim(match[1].str()));
    return IsUnknownWord(target) ? std::string() : target;
}

bool BatchTargetGuess::IsProcessingFileName(std::string_view text) {
    const std::string lower = Lower(text);
    return StartsWithAny(lower, ProcessingFilePrefixes) || IsProcessingFolderName(lower);
}

bool BatchTargetGuess::IsProcessingFolderName(std::string_view lower) {
    // Splitting first keeps the test to whole words, so "flat_ha" is caught by "flat" but
    // "flatland" is not.
    const auto parts = Split(lower, " -_./");
    return std::any_of(parts.begin(), parts.end(),
                       [](const std::string& part) { return Equals(part, ProcessingFolderWords); });
}

bool BatchTargetGuess::IsCalibrationType(std::string_view lower) {
    const auto digit = lower.find_first_of("0123456789");
    // Cuts the name at its first digit, so "flat2" is compared as "flat". A name that starts with
    // a digit is compared whole, since the cut would leave nothing.
    const std::string_view kept = digit != std::string_view::npos && digit > 0 ? lower.substr(0, digit) : lower;
    return Equals(kept, CalibrationTypes);
}

bool BatchTargetGuess::IsGearName(std::string_view lower) {
    return ContainsAny(lower, GearWords) || IsCameraName(lower);
}

bool BatchTargetGuess::IsCameraName(std::string_view lower) {
    return StartsWithAny(lower, CameraPrefixes);
}

bool BatchTargetGuess::IsFilterName(std::string_view lower) {
    if (Equals(lower, FilterNames)) {
        return true;
    }
    const auto words = Split(lower, " ");
    return std::any_of(words.begin(), words.end(), [](const std::string& word) { return Equals(word, FilterWords); });
}

bool BatchTargetGuess::IsLocationName(std::string_view lower) {
    return Equals(lower, LocationWords);
}

bool BatchTargetGuess::IsConstellation(std::string_view lower) {
    return Equals(lower, Constellations);
}

bool BatchTargetGuess::IsGenericJunk(std::string_view lower) {
    return Equals(lower, GenericFolderWords);
}

bool BatchTargetGuess::IsPathRoot(std::string_view name) {
    return Equals(name, PathRoots);
}

bool BatchTargetGuess::IsDateToken(std::string_view text) {
    std::string date(Trim(text));
    // One separator for the three spellings, so "2024/05/01" and "2024_05_01" split alike.
    std::replace_if(date.begin(), date.end(), [](char c) { return c == '/' || c == '_'; }, '-');
    // Empty parts are kept on purpose: "2024--05" gives three parts, and the length test below
    // refuses the empty one.
    std::vector<std::string> parts{""};
    for (const char c : date) {
        if (c == '-') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    if (parts.size() != 3) {
        return false;
    }
    int fourDigit = 0;
    for (const auto& part : parts) {
        if (!IsAsciiDigits(part) || (part.size() != 1 && part.size() != 2 && part.size() != 4)) {
            return false;
        }
        fourDigit += part.size() == 4 ? 1 : 0;
    }
    // At most one part can be a year of four digits; "1-5-24" passes with none. The values are not
    // range-checked, so "99-99-99" counts as a date.
    return fourDigit <= 1;
}

std::string BatchTargetGuess::LeadingDateToken(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    // Without a blank, find gives npos and the whole text is tested.
    const std::string_view first = trimmed.substr(0, trimmed.find(' '));
    return IsDateToken(first) ? std::string(first) : std::string();
}

bool BatchTargetGuess::IsDateFolderName(std::string_view text) {
    // Also true when more text follows the date, not only for a bare date.
    return !Trim(text).empty() && !LeadingDateToken(text).empty();
}

std::optional<std::string> BatchTargetGuess::StripLeadingDate(std::string_view text) {
    const std::string_view trimmed = Trim(text);
    const auto blank = trimmed.find(' ');
    // The date has to end at a blank or at the end of the text: "2024-05-01_M31" splits into four
    // parts and is no date.
    if (!IsDateToken(trimmed.substr(0, blank))) {
        return std::nullopt;
    }
    std::string_view rest = blank == std::string_view::npos ? std::string_view() : trimmed.substr(blank);
    // Drops the punctuation between date and name, so "2024-05-01 - M31" leaves "M31".
    while (!rest.empty() && std::string_view(" -_/.,").find(rest.front()) != std::string_view::npos) {
        rest.remove_prefix(1);
    }
    rest = Trim(rest);
    if (rest.empty()) {
        return std::nullopt;
    }
    return std::string(rest);
}

} // namespace halvorn
