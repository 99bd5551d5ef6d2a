#pragma once

#include "common/NumberCulture.h"
#include "stores/LightProfile.h"
#include "stores/MasterInfo.h"
#include "stores/MasterKind.h"
#include "stores/MasterMatch.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The calibration masters the user added or a folder search found, one row per master file in the `masters` table
// of the scan database, filled from the master's header when it is remembered; and their ranking for a set of
// lights. The library chooses nothing: the caller applies its own acceptance rules to the ranked candidates.
//
// Every operation opens its own connection, runs one statement and closes it, so calls may come from any thread.
// Writes that the database refuses throw ScanDatabaseError.
class MasterLibrary {
public:
    // Creates the table when missing. `culture` writes the numbers of the match details. Throws ScanDatabaseError.
    explicit MasterLibrary(std::filesystem::path database, NumberCulture culture = NumberCulture::Invariant());

    // Reads the master's header and file state and inserts or updates its row (the first time it was added is
    // kept); the row's kind becomes `kind`. A header that cannot be read fails with the reader's error
    // (InvalidDataException, NotSupportedException, or the file system's error) and writes nothing; so does a file
    // without the pixels its header announces (InvalidDataException naming the file and why).
    MasterInfo Remember(const std::filesystem::path& path, MasterKind kind) const;
    // Why a master file cannot serve (it lacks pixels its header announces, or its header cannot be read); none
    // for a usable one. Reads the header alone.
    static std::optional<std::string> Unusable(const std::filesystem::path& path);
    // Marks the master as used now; nothing when it is not remembered.
    void Touch(const std::string& path) const;
    // Whether a row has exactly this path. Throws std::runtime_error ("The scan database cannot be read: ...") when
    // the database cannot be read.
    bool Knows(const std::string& path) const;
    void Forget(const std::string& path) const;

    // The remembered masters of the kind whose files exist now and whose sensor size equals the lights', best
    // first (equal scores: the most recently remembered or used first). `flatExposure` (seconds) is the exposure
    // of the flats a dark flat must match; only dark flats use it. A stored date that does not read counts as no
    // date. Throws std::runtime_error ("The scan database cannot be read: ...") when the rows cannot be read.
    std::vector<MasterMatch> Candidates(MasterKind kind, const LightProfile& light,
                                        std::optional<double> flatExposure) const;

    // Scores one master for the lights.
    static MasterMatch Score(const MasterInfo& master, const LightProfile& light, std::optional<double> flatExposure,
                             const NumberCulture& culture = NumberCulture::Invariant());

    // The filter word a file name carries ("Ha" in MasterFlat_Ha_2024.fits, "Red" in Flat_FilterRed.fits), as
    // written in the name; none when it has none.
    static std::optional<std::string> FilterInName(std::string_view fileName);
    // Whether a file name carries the filter name: its words as a run of the name's words, or (for a name of 4
    // letters and digits or more) its letters and digits inside the name's, case ignored.
    static bool NameHasToken(std::string_view fileName, std::string_view token);
    // The last two folder names of a path ("Masters/Darks"); one name under the root; empty without a folder.
    static std::string ShortFolder(const std::string& path);

private:
    std::filesystem::path m_database;
    NumberCulture m_culture;
};

} // namespace halvorn::app
