#pragma once

#include "colour/ColourCombine.h"
#include "process/StatusReceivers.h"
#include "sky/PlateSolution.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

// One stack file as the combine dialog lists it, from its header alone.
struct StackFile {
    std::string Path;
    std::optional<char> Role; // guessed from the filter name, else the file name
    std::string Filter;       // "" when the header names none
    std::string Target;       // OBJECT, "" when none
    int Width = 0;            // pixels
    int Height = 0;           // pixels
    bool IsColour = false;    // the header says three planes
    std::string DateObs{};    // DATE-OBS, the first frame's start in UTC; "" when none

    bool operator==(const StackFile&) const = default;
    std::string ToString() const;
};

// What combining stack files gives: the combination on the anchor file's grid, its target, the notes joined by
// " · " and the anchor's sky solution from its WCS cards.
struct StackFilesResult {
    ColourCombineResult Combined;
    int Width = 0;  // pixels, the anchor file's
    int Height = 0; // pixels
    std::string Target;
    std::string Note;
    std::optional<PlateSolution> Plate;
    std::vector<Star> AnchorStars; // the stars the others were lined up on

    bool operator==(const StackFilesResult&) const = default;
    std::string ToString() const;
};

// A colour picture from stacks saved as files, possibly on other nights, by other software or at other sizes: each
// file is read, its stars found and lined up on the palette's anchor file, resampled onto its grid where needed and
// handed to the colour combination, which is always given calibration options (the catalogue road where the
// anchor's plate allows it).
class StackFiles {
public:
    explicit StackFiles(const ColourCombine& combine, const NumberCulture& culture)
        : m_combine(combine), m_culture(culture) {}

    // The word shown for a role letter ("luminance", "red", ..., "Ha", "OIII", "SII"); any other letter alone.
    static std::string RoleName(char role);
    // The filter's role, else that of the file name's last piece that has one (pieces cut at - _ space . ( ) [ ]).
    static std::optional<char> RoleOf(std::string_view filter, const std::filesystem::path& path);
    // Reads the header only; an unreadable file fails with the reader's message.
    static StackFile Describe(const std::filesystem::path& path);

    // Combines one file per role of the palette (others are ignored). Fails with InvalidOperation for a missing
    // role or a file that cannot be lined up, with the reader's or the combination's failures, and with Cancelled
    // between files, within the resampling and in the combination. Status texts go to `status` (may be empty).
    StackFilesResult Combine(ColourPalette palette, const std::map<char, std::filesystem::path>& files,
                             const StatusReceiver& status, std::stop_token stop) const;

private:
    const ColourCombine& m_combine;
    const NumberCulture& m_culture;
};

} // namespace halvorn
