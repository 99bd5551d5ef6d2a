/*
 * Searches a folder tree for combined calibration masters. Scan hands a visitor to Files, which
 * walks the tree in a fixed order and calls it for each file with a fitting extension; the
 * visitor's false ends the whole walk. Classify weighs the header's type against the words of the
 * file name to find the kind, and drops lights and single frames. What it accepts must still pass
 * MasterLibrary's check for usable files before it is listed.
 */
#include "stores/MasterScanner.h"

#include "common/AsciiCase.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "stores/MasterHeader.h"
#include "stores/MasterLibrary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> MasterExtensions = {".fit", ".fits", ".fts", ".xisf"};
// A word this long is found anywhere in a name ("dark" inside masterdarkflat); shorter ones ("md") only as a word.
constexpr std::size_t LooseWordLength = 4;
constexpr double LeastCombinedFrames = 2;

bool IsMasterExtension(const fs::path& path) {
    const auto extension = path.extension().string();
    return std::any_of(MasterExtensions.begin(), MasterExtensions.end(),
                       [&](std::string_view wanted) { return EqualsIgnoringCase(extension, wanted); });
}

// Case ignored first; two names that differ only in case keep one fixed order.
bool ListingOrder(const fs::path& a, const fs::path& b) {
    // Also decides which files are reached before Scan hits its file limit, so the same tree gives
    // the same selection.
    const auto& left = a.native();
    const auto& right = b.native();
    if (LessIgnoringCase(left, right))
        return true;
    if (LessIgnoringCase(right, left))
        return false;
    return left < right;
}

// The words of a file name: camel case split ("MasterDarkFlat" is master, dark, flat), then cut at everything
// other than ASCII letters and digits, lower-cased.
std::vector<std::string> NameTokens(std::string_view name) {
    // Traced: "MDF_300s" gives mdf and 300s, because a new word starts only at a capital after a
    // small letter. "masterDark2" gives master and dark2.
    std::vector<std::string> tokens;
    std::string current;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool wordCharacter = c < 0x80 && std::isalnum(c);
        const bool camelBreak = i > 0 && std::isupper(c) && std::islower(static_cast<unsigned char>(name[i - 1]));
        if ((!wordCharacter || camelBreak) && !current.empty()) {
            tokens.push_back(std::move(current));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // word.
            current.clear();
        }
        if (wordCharacter)
            current.push_back(AsciiLower(static_cast<char>(c)));
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

// Prepares a file name once for many questions. Both forms are lower-cased, so the words given to
// Say must be lower case too.
class NameWords {
public:
    explicit NameWords(const fs::path& path)
        : m_lowerName(ToAsciiLower(path.stem().string())), m_tokens(NameTokens(path.stem().string())) {}

    // Some token is one of the words, or a word of four letters or more occurs anywhere in the name.
    bool Say(std::initializer_list<std::string_view> words) const {
        for (const auto word : words) {
            // "md" matches "md_300.fits" but not "cmd_1.fits"; "dark" matches "dark2" through the
            // looser test below.
            if (std::find(m_tokens.begin(), m_tokens.end(), word) != m_tokens.end())
                return true;
            if (word.size() >= LooseWordLength && m_lowerName.find(word) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    std::string m_lowerName;
    std::vector<std::string> m_tokens;
};

// An unreadable header gives none, so one bad file counts as skipped and does not end the search.
// Other exceptions pass through.
std::optional<FitsImage> HeaderOf(const fs::path& path) {
    try {
        return FitsReader::ReadHeaderOnly(path);
    } catch (const InvalidDataException&) {
        return std::nullopt;
    } catch (const NotSupportedException&) {
        return std::nullopt;
    } catch (const fs::filesystem_error&) {
        return std::nullopt;
    }
}

std::string TypeOf(const FitsHeader& header) {
    // IMAGETYP wins whenever it is present; FRAMETYP is read only without it. With neither, the
    // empty result contains none of the words looked for later.
    for (const char* keyword : {"IMAGETYP", "FRAMETYP"}) {
        const auto found = header.find(keyword);
        if (found != header.end())
            return ToAsciiLower(found->second);
    }
    return {};
}

struct Told {
    MasterKind Kind;
    bool FromHeader;
};

// The order of the tests is the rule: dark flat first, since its words contain both "dark" and
// "flat", then the header's type, then the name. A type "dark" with the name "MasterDarkFlat_2s"
// becomes a dark flat by its name, while a type "flat" with the name "md_01" stays a flat.
std::optional<Told> KindOf(std::string_view type, const NameWords& name) {
    const auto typeSays = [&](std::string_view word) { return type.find(word) != std::string_view::npos; };
    const bool nameDarkFlat =
        (name.Say({"dark", "darks"}) && name.Say({"flat", "flats"})) ||
        name.Say({"darkflat", "darkflats", "flatdark", "flatdarks", "masterdarkflat", "masterflatdark", "mdf", "mfd"});
    if (typeSays("dark") && typeSays("flat"))
        return Told{MasterKind::DarkFlat, true};
    // The name's "dark flat" wins over a header type that says only dark.
    if (nameDarkFlat)
        return Told{MasterKind::DarkFlat, false};
    if (typeSays("dark"))
        return Told{MasterKind::Dark, true};
    if (typeSays("flat"))
        return Told{MasterKind::Flat, true};
    if (typeSays("bias") || typeSays("offset"))
        return Told{MasterKind::Bias, true};
    // From here on the type named no kind, so the file name alone decides. A name with both dark
    // and flat has already returned above.
    if (name.Say({"dark", "masterdark", "md"}))
        return Told{MasterKind::Dark, false};
    if (name.Say({"flat", "masterflat", "mf"}))
        return Told{MasterKind::Flat, false};
    if (name.Say({"bias", "masterbias", "offset", "mb"}))
        return Told{MasterKind::Bias, false};
    return std::nullopt;
}

// A combined master, not a single calibration frame: its type or name says so, or it counts two frames or more.
bool IsCombined(std::string_view type, const NameWords& name, const FitsHeader& header) {
    if (type.find("master") != std::string_view::npos)
        return true;
    if (name.Say({"master", "masterdark", "masterflat", "masterdarkflat", "masterflatdark", "masterbias", "stacked",
                  "stack", "integration", "integrated", "md", "mf", "mdf", "mfd", "mb"}))
        return true;
    // No count at all is taken as 0, so a file that neither calls itself a master nor counts its
    // frames is treated as a single frame. A count of 1 is too few, 2 is enough.
    const auto frames = MasterHeader::Number(header, {"STACKCNT", "NCOMBINE", "NFRAMES", "NUMEXP"});
    return frames.value_or(0) >= LeastCombinedFrames;
}

} // namespace

std::string FoundMaster::ToString() const {
    return fmt::format("FoundMaster {{ Path = {}, Kind = {}, Reason = {} }}", Path, MasterKindName(Kind), Reason);
}

std::string MasterScan::ToString() const {
    std::string masters;
    for (const auto& master : Masters)
        masters += (masters.empty() ? "" : ", ") + master.ToString();
    std::string refused;
    for (const auto& master : Refused)
        refused += fmt::format("{}{} ({})", refused.empty() ? "" : ", ", master.Path, master.Reason);
    return fmt::format("MasterScan {{ Masters = [{}], FilesLooked = {}, Skipped = {}, Refused = [{}] }}", masters,
                       FilesLooked, Skipped, refused);
}

// Each file looked at ends up either in Masters or in Skipped, so the two add up to FilesLooked.
// Refused lists the part of Skipped that was recognised as a master but cannot be used.
MasterScan MasterScanner::Scan(const fs::path& folder, std::stop_token stop) {
    MasterScan scan;
    Files(folder, 0, [&](const fs::path& path) {
        // Asked once per matching file, before it is opened. The exception leaves Scan, so a
        // cancelled search returns no partial result.
        if (stop.stop_requested())
            throw std::runtime_error("The master search was cancelled.");
        // Tested before counting, so FilesLooked does not pass the limit; the false travels up
        // through all levels of Files.
        if (scan.FilesLooked >= MostFilesLooked)
            return false;
        ++scan.FilesLooked;
        auto master = Classify(path);
        std::optional<std::string> refusal;
        // Only recognised masters are checked, which saves another read of the other files and
        // keeps them out of Refused.
        if (master)
            refusal = MasterLibrary::Unusable(path);
        if (master && !refusal) {
            scan.Masters.push_back(std::move(*master));
        } else {
            ++scan.Skipped;
            if (refusal)
                scan.Refused.push_back(RefusedMaster{.Path = path.string(), .Reason = std::move(*refusal)});
        }
        return true;
    });
    return scan;
}

// Visits a folder's own files before going into its subfolders. False means the visitor wanted to
// stop, and each level passes it on at once; a folder that cannot be opened returns true, so its
// neighbours are still searched.
bool MasterScanner::Files(const fs::path& folder, int depth, const std::function<bool(const fs::path&)>& visit) {
    std::vector<fs::path> files;
    std::vector<fs::path> subfolders;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return true; // a folder that cannot be opened (gone, not allowed) adds nothing
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const auto& entry = *entries;
        std::error_code kindError;
        // Linked folders are not entered, so a link back to a parent cannot cause an endless walk.
        // A link to a file still counts, because is_regular_file follows it.
        if (!entry.is_symlink(kindError) && entry.is_directory(kindError)) {
            // A folder at DeepestLevel still has its files visited, but its subfolders are left
            // out.
            if (depth < DeepestLevel)
                subfolders.push_back(entry.path());
        } else if (IsMasterExtension(entry.path()) && entry.is_regular_file(kindError)) {
            files.push_back(entry.path());
        }
    }
    // A failed increment also ends the loop, so the error shows only here. Throwing keeps a
    // half-read folder from passing as a complete one, and it ends the whole search.
    if (error)
        throw fs::filesystem_error("Reading the folder failed", folder, error);
    std::sort(files.begin(), files.end(), ListingOrder);
    std::sort(subfolders.begin(), subfolders.end(), ListingOrder);
    for (const auto& file : files) {
        if (!visit(file))
            return false;
    }
    for (const auto& subfolder : subfolders) {
        if (!Files(subfolder, depth + 1, visit))
            return false;
    }
    return true;
}

std::optional<FoundMaster> MasterScanner::Classify(const fs::path& path) {
    const NameWords name(path);
    const auto header = HeaderOf(path);
    if (!header)
        return std::nullopt;
    const auto type = TypeOf(header->Header);
    // These types rule the file out even when its name says otherwise, such as a light frame named
    // "master_flat.fits".
    if (type.find("light") != std::string::npos || type.find("snapshot") != std::string::npos)
        return std::nullopt;
    const auto told = KindOf(type, name);
    // Both are needed: a kind, and a sign that frames were combined. A type of "dark" on
    // "dark_001.fits" without a frame count gives a kind but no master.
    if (!told || !IsCombined(type, name, header->Header))
        return std::nullopt;
    return FoundMaster{
        .Path = path.string(),
        .Kind = told->Kind,
        .Reason = fmt::format("{} from {}", MasterKindWords(told->Kind), told->FromHeader ? "IMAGETYP" : "file name"),
    };
}

} // namespace halvorn::app
