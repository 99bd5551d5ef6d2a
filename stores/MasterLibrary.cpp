/*
 * Keeps calibration masters as rows of an SQLite table and ranks them for a set of lights.
 * Remember reads a file's header and writes its row; Candidates reads the rows of one kind back,
 * drops those of another size or without a file, scores the rest and sorts them. Database work
 * goes through StoreWrite or StoreRead with a connection opened inside the call, so the object
 * itself holds only the database path and the number format. The normalized path text is the key
 * that links all row operations. Scoring and the file-name helpers are static and work without the
 * database.
 */
#include "stores/MasterLibrary.h"

#include "common/AsciiCase.h"
#include "common/EchoedText.h"
#include "common/FailureReason.h"
#include "common/ReaderErrors.h"
#include "pictures/FitsReader.h"
#include "pictures/PixelDataCheck.h"
#include "stores/MasterHeader.h"
#include "stores/StoreAccess.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

// The nullable columns are the header values a master may lack. IF NOT EXISTS leaves a present
// table as it is, so a column added here does not reach databases that already have the table.
constexpr std::string_view TableSql =
    "CREATE TABLE IF NOT EXISTS masters (path TEXT PRIMARY KEY, kind TEXT NOT NULL, camera TEXT, "
    "width INTEGER NOT NULL, height INTEGER NOT NULL, binning INTEGER, gain REAL, offs REAL, temp REAL, "
    "exposure REAL, filter TEXT, date_obs TEXT, size INTEGER NOT NULL, mtime INTEGER NOT NULL, "
    "added INTEGER NOT NULL, last_used INTEGER NOT NULL)";
// The update part leaves out added, which is how the first time survives. A path remembered as
// Dark and later as DarkFlat keeps one row, with the new kind and the old added.
constexpr std::string_view RememberSql =
    "INSERT INTO masters (path, kind, camera, width, height, binning, gain, offs, temp, exposure, filter, date_obs, "
    "size, mtime, added, last_used)\n"
    "VALUES ($path, $kind, $camera, $w, $h, $bin, $gain, $off, $temp, $exp, $filter, $date, $size, $mtime, $now, "
    "$now)\n"
    "ON CONFLICT(path) DO UPDATE SET kind=$kind, camera=$camera, width=$w, height=$h, binning=$bin, gain=$gain, "
    "offs=$off, temp=$temp, exposure=$exp, filter=$filter, date_obs=$date, size=$size, mtime=$mtime, "
    "last_used=$now";
constexpr std::string_view TouchSql = "UPDATE masters SET last_used=$now WHERE path=$path";
constexpr std::string_view KnowsSql = "SELECT 1 FROM masters WHERE path=$path LIMIT 1";
constexpr std::string_view ForgetSql = "DELETE FROM masters WHERE path=$path";
// Candidates reads these columns by position, 0 for path to 13 for last_used, so a change of order
// here needs the same change there.
constexpr std::string_view CandidatesSql =
    "SELECT path, camera, width, height, binning, gain, offs, temp, exposure, filter, date_obs, size, mtime, "
    "last_used FROM masters WHERE kind=$kind";

// File-name words that name a filter, in the order they are looked for.
constexpr std::array<std::string_view, 19> FilterWords = {"L",    "R",  "G",    "B",    "Lum", "Red", "Green",
                                                          "Blue", "Ha", "H",    "OIII", "O3",  "O",   "SII",
                                                          "S2",   "S",  "UVIR", "CLS",  "Hb"};
constexpr std::string_view NameSeparators = "_- ./+";
constexpr std::string_view FilterPrefix = "filter";
// A 300 s master fits from 270 s to 330 s.
constexpr double ExposureTolerance = 0.1; // relative to the master's exposure
constexpr double RecentDays = 60;
constexpr double SeasonDays = 180;
// 86,400 seconds of 10,000,000 ticks each; Score divides the difference of two dates by it.
constexpr double TicksPerDay = 864'000'000'000.0;

std::int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Cuts at each separator and drops empty pieces: "Flat__Ha-2024" gives Flat, Ha, 2024. Without a
// further separator the end is the text's size, and the next start lies past it, which ends the
// loop.
std::vector<std::string> SplitName(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find_first_of(NameSeparators, start), text.size());
        if (end > start)
            parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Drops only the last extension: "Flat_2.5s.fits" becomes "Flat_2.5s".
std::string Stem(std::string_view fileName) {
    return fs::path(fileName).stem().string();
}

// Letters and digits only; bytes of non-ASCII characters are kept as the letters they most likely are.
std::string LettersAndDigits(std::string_view text) {
    std::string kept;
    for (const char c : text) {
        // The unsigned value is needed twice: for the test against 0x80, and because isalnum is
        // undefined for negative arguments.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || std::isalnum(byte))
            kept.push_back(c);
    }
    return kept;
}

// An absent value is bound as NULL, which OptionalText and OptionalDouble turn back into none, so
// "not in the header" stays different from an empty text or a zero.
void BindOptional(SqliteStatement& statement, const char* name, const std::optional<std::string>& value) {
    if (value)
        statement.Bind(name, std::string_view(*value));
    else
        statement.BindNull(name);
}

void BindOptional(SqliteStatement& statement, const char* name, const std::optional<double>& value) {
    if (value)
        statement.Bind(name, *value);
    else
        statement.BindNull(name);
}

std::optional<std::string> OptionalText(const SqliteStatement& row, int column) {
    return row.IsNull(column) ? std::nullopt : std::optional(row.Text(column));
}

std::optional<double> OptionalDouble(const SqliteStatement& row, int column) {
    return row.IsNull(column) ? std::nullopt : std::optional(row.Double(column));
}

// The file clock's epoch depends on the platform, so the time first becomes system time, counted
// from 1970, and is then shifted by TicksBefore1970. Throws filesystem_error when the time cannot
// be read.
std::int64_t FileTicks(const fs::path& path) {
    const auto written = fs::file_time_type::clock::to_sys(fs::last_write_time(path));
    return std::chrono::duration_cast<Ticks>(written.time_since_epoch()).count() + TicksBefore1970;
}

// A row as Candidates reads it, with the time it was last remembered or used.
struct StoredMaster {
    MasterInfo Master;
    std::int64_t LastUsed = 0;
};

} // namespace

MasterLibrary::MasterLibrary(fs::path database, NumberCulture culture)
    : m_database(std::move(database)), m_culture(std::move(culture)) {
    // The member is used here, not the parameter, which has been moved from.
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        connection.Execute(TableSql);
    });
}

// Turns the reader's two errors and file system errors into a reason, so that a caller going
// through many files can carry on after a bad one. Other exceptions still pass through.
std::optional<std::string> MasterLibrary::Unusable(const fs::path& path) {
    try {
        return PixelDataCheck::Missing(path);
    } catch (const InvalidDataException& error) {
        return error.what();
    } catch (const NotSupportedException& error) {
        return error.what();
    } catch (const fs::filesystem_error& error) {
        return FailureReason(error);
    }
}

// Gathers all values from the file before the database is opened, so a failing read leaves an
// earlier row untouched. The returned master holds the same values that were written.
MasterInfo MasterLibrary::Remember(const fs::path& path, MasterKind kind) const {
    // The full path is the row's key: "darks/../flats/a.fits" and "flats/a.fits" from the same
    // working folder meet in one row. Touch, Knows and Forget compare text exactly and do not
    // normalize, so they need the Path returned here. Symbolic links are not resolved.
    const auto full = fs::absolute(path).lexically_normal();
    const auto header = FitsReader::ReadHeaderOnly(full);
    if (const std::optional<std::string> missing = PixelDataCheck::Missing(full))
        throw InvalidDataException(fmt::format("The master {} cannot be used: {}.", EchoedPath(full), *missing));
    const auto size = static_cast<std::int64_t>(fs::file_size(full));
    const std::int64_t modified = FileTicks(full);
    // Width and height are stored multiplied by this factor: a factor of 2 and a header width of
    // 3000 store 6000. Candidates compares the products with the light's size for equality. The
    // Binning field comes from XBINNING instead and only affects the score.
    const int bin = FitsReader::AnalysisBin(header);
    const auto binning = MasterHeader::Number(header.Header, {"XBINNING"});
    const auto dateText = MasterHeader::Text(header.Header, {"DATE-OBS", "DATE"});
    const MasterInfo master{
        .Path = full.string(),
        .Kind = kind,
        .Camera = MasterHeader::Text(header.Header, {"INSTRUME"}),
        .Width = MasterHeader::Int32(static_cast<double>(bin) * header.Width),
        .Height = MasterHeader::Int32(static_cast<double>(bin) * header.Height),
        .Binning = binning ? std::optional(MasterHeader::Int32(*binning)) : std::nullopt,
        .Gain = MasterHeader::Number(header.Header, {"GAIN"}),
        .Offset = MasterHeader::Number(header.Header, {"OFFSET"}),
        .Temperature = MasterHeader::Number(header.Header, {"CCD-TEMP", "SET-TEMP"}),
        .Exposure = MasterHeader::Number(header.Header, {"EXPTIME", "EXPOSURE", "LIVETIME"}),
        .Filter = MasterHeader::Text(header.Header, {"FILTER"}),
        .Date = dateText ? ParseUtcDate(*dateText) : std::nullopt,
        .Size = size,
        .ModifiedTicks = modified,
    };
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement upsert(connection, RememberSql);
        upsert.Bind("$path", std::string_view(master.Path));
        upsert.Bind("$kind", MasterKindName(kind));
        BindOptional(upsert, "$camera", master.Camera);
        upsert.Bind("$w", std::int64_t{master.Width});
        upsert.Bind("$h", std::int64_t{master.Height});
        if (master.Binning)
            upsert.Bind("$bin", std::int64_t{*master.Binning});
        else
            upsert.BindNull("$bin");
        BindOptional(upsert, "$gain", master.Gain);
        BindOptional(upsert, "$off", master.Offset);
        BindOptional(upsert, "$temp", master.Temperature);
        BindOptional(upsert, "$exp", master.Exposure);
        BindOptional(upsert, "$filter", master.Filter);
        // Written with RoundTripText because Candidates reads the column back through
        // ParseUtcDate.
        BindOptional(upsert, "$date",
                     master.Date ? std::optional(RoundTripText(*master.Date)) : std::optional<std::string>());
        upsert.Bind("$size", master.Size);
        upsert.Bind("$mtime", master.ModifiedTicks);
        // One bound value fills each $now in the statement: last_used in both cases, added only
        // when the row is new.
        upsert.Bind("$now", UnixNow());
        upsert.Step();
    });
    return master;
}

// The new time moves the master ahead of others with the same score in Candidates; it does not
// change the score. An unknown path updates no row and raises no error.
void MasterLibrary::Touch(const std::string& path) const {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement update(connection, TouchSql);
        update.Bind("$now", UnixNow());
        update.Bind("$path", std::string_view(path));
        update.Step();
    });
}

bool MasterLibrary::Knows(const std::string& path) const {
    return StoreRead([&] {
        SqliteConnection connection(m_database);
        SqliteStatement select(connection, KnowsSql);
        select.Bind("$path", std::string_view(path));
        // Step reports whether a row came, which is the whole answer; the selected 1 is not read.
        return select.Step();
    });
}

// Removes the row only; the master file stays on disk. A path without a row deletes nothing.
void MasterLibrary::Forget(const std::string& path) const {
    StoreWrite([&] {
        SqliteConnection connection(m_database);
        SqliteStatement remove(connection, ForgetSql);
        remove.Bind("$path", std::string_view(path));
        remove.Step();
    });
}

std::vector<MasterMatch> MasterLibrary::Candidates(MasterKind kind, const LightProfile& light,
                                                   std::optional<double> flatExposure) const {
    // All rows are copied out first, so the connection is closed before the slower file checks and
    // the scoring begin.
    const auto stored = StoreRead([&] {
        std::vector<StoredMaster> rows;
        SqliteConnection connection(m_database);
        SqliteStatement select(connection, CandidatesSql);
        select.Bind("$kind", MasterKindName(kind));
        while (select.Step()) {
            const auto dateText = OptionalText(select, 10);
            rows.push_back(StoredMaster{
                .Master =
                    MasterInfo{
                        .Path = select.Text(0),
                        .Kind = kind,
                        .Camera = OptionalText(select, 1),
                        .Width = MasterHeader::Int32(static_cast<double>(select.Int64(2))),
                        .Height = MasterHeader::Int32(static_cast<double>(select.Int64(3))),
                        .Binning =
                            select.IsNull(4) ? std::nullopt : std::optional(MasterHeader::Int32(select.Double(4))),
                        .Gain = OptionalDouble(select, 5),
                        .Offset = OptionalDouble(select, 6),
                        .Temperature = OptionalDouble(select, 7),
                        .Exposure = OptionalDouble(select, 8),
                        .Filter = OptionalText(select, 9),
                        // A date written by hand or damaged counts as none: the other rows still rank.
                        .Date = dateText ? ParseUtcDate(*dateText) : std::nullopt,
                        .Size = select.Int64(11),
                        .ModifiedTicks = select.Int64(12),
                    },
                .LastUsed = select.Int64(13),
            });
        }
        return rows;
    });
    struct Ranked {
        MasterMatch Match;
        std::int64_t LastUsed = 0;
    };
    std::vector<Ranked> ranked;
    for (const auto& row : stored) {
        // The sizes are compared first, so the disk is asked only about masters that could fit. A
        // row whose file is gone is left out but not deleted, and it ranks again once the file is
        // back.
        if (row.Master.Width != light.Width || row.Master.Height != light.Height || !row.Master.Exists())
            continue;
        ranked.push_back({Score(row.Master, light, flatExposure, m_culture), row.LastUsed});
    }
    // Masters with negative scores stay in the list, since the caller decides what to accept.
    // LastUsed has whole seconds, so ties in both values are possible; the stable sort leaves
    // those in the order the database gave.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.Match.Score != b.Match.Score)
            return a.Match.Score > b.Match.Score;
        return a.LastUsed > b.LastUsed;
    });
    std::vector<MasterMatch> matches;
    matches.reserve(ranked.size());
    for (auto& entry : ranked)
        matches.push_back(std::move(entry.Match));
    return matches;
}

// Adds points for each property that both sides know and that agrees; an unknown property neither
// adds nor takes away. Only exposure and a flat's filter can cost points. A dark that agrees in
// everything reaches 40 + 20 + 15 + 10 + 5 + 25 + 10 = 125. The details are collected in the order
// of the checks and become Why.
MasterMatch MasterLibrary::Score(const MasterInfo& master, const LightProfile& light,
                                 std::optional<double> flatExposure, const NumberCulture& culture) {
    int score = 0;
    std::vector<std::string> details;
    bool exposureMatches = true;
    bool filterMatches = true;

    if (master.Camera && light.Camera && EqualsIgnoringCase(*master.Camera, *light.Camera)) {
        score += 40;
        details.emplace_back("same camera");
    }
    if (master.Binning && light.Binning && *master.Binning == *light.Binning) {
        score += 20;
        details.push_back(fmt::format("bin {}", *light.Binning));
    }
    // Gains 100 and 101 agree, 100 and 102 do not. The text shows the light's gain, not the
    // master's.
    if (master.Gain && light.Gain && std::abs(*master.Gain - *light.Gain) <= 1) {
        score += 15;
        details.push_back("gain " + culture.Format(*light.Gain, "0"));
    }
    // The limit is included: -10 and -15 degrees still agree.
    if (master.Temperature && light.Temperature && std::abs(*master.Temperature - *light.Temperature) <= 5) {
        score += 10;
        details.push_back(culture.Format(*light.Temperature, "0") + " \u00B0C");
    }
    // Adds points but no detail, so Why does not mention the offset.
    if (master.Offset && light.Offset && std::abs(*master.Offset - *light.Offset) < 0.5)
        score += 5;

    // Guards mismatch, which reads the master's exposure unchecked: call it only when this is
    // true. A missing or zero exposure skips the exposure checks and leaves exposureMatches true.
    const bool masterExposed = master.Exposure && *master.Exposure > 0;
    const auto mismatch = [&](double other) {
        // For a 300 s dark, 320 s lights differ by 20 / 300 = 0.067 and fit; 340 s lights differ
        // by 0.133 and do not. The floor of 0.001 keeps the divisor from getting tiny.
        return std::abs(*master.Exposure - other) / std::max(0.001, *master.Exposure) > ExposureTolerance;
    };
    if (master.Kind == MasterKind::Dark && masterExposed && light.Exposure) {
        if (!mismatch(*light.Exposure)) {
            score += 25;
            details.push_back(culture.Format(*light.Exposure, "0.#") + " s");
        } else {
            // The dark stays a candidate; the flag tells the caller about the exposure, whatever
            // the other points add up to.
            score -= 20;
            exposureMatches = false;
            details.push_back(fmt::format("{} s dark for {} s lights", culture.Format(*master.Exposure, "0.#"),
                                          culture.Format(*light.Exposure, "0.#")));
        }
    }
    // A dark flat is measured against the flats' exposure, not the lights'. When that is unknown
    // or zero, its own exposure is listed without points and without clearing the flag.
    if (master.Kind == MasterKind::DarkFlat && masterExposed) {
        const auto masterText = culture.Format(*master.Exposure, "0.##");
        if (flatExposure && *flatExposure > 0 && !mismatch(*flatExposure)) {
            score += 25;
            details.push_back(masterText + " s");
        } else if (flatExposure && *flatExposure > 0) {
            score -= 20;
            exposureMatches = false;
            details.push_back(
                fmt::format("{} s dark flat for {} s flat", masterText, culture.Format(*flatExposure, "0.##")));
        } else {
            details.push_back(masterText + " s");
        }
    }

    // Darks and bias masters skip this block, and so does a light without a filter.
    if (light.Filter && (master.Kind == MasterKind::Flat || master.Kind == MasterKind::DarkFlat)) {
        const auto fileName = master.FileName();
        const bool headerSays = master.Filter && EqualsIgnoringCase(*master.Filter, *light.Filter);
        // The file name is asked only when the header names no filter; a header filter that
        // differs is not overruled by the name.
        const bool nameSays = !master.Filter && NameHasToken(fileName, *light.Filter);
        if (master.Kind == MasterKind::Flat) {
            if (headerSays || nameSays) {
                score += 50;
                details.push_back("filter " + *light.Filter);
            } else {
                // Outweighs the usual agreements: camera, binning and gain give 75, and the flat
                // ends at -25. The points are lost for an unknown filter too, but filterMatches
                // turns false only when another filter is actually named, so the caller can tell
                // the two cases apart.
                score -= 100;
                const auto named = master.Filter ? master.Filter : FilterInName(fileName);
                if (named) {
                    filterMatches = false;
                    details.push_back(fmt::format("filter {}, not {}", *named, *light.Filter));
                } else {
                    details.emplace_back("filter not recognised");
                }
            }
        } else if (headerSays || nameSays) {
            // A dark flat gains from the right filter but loses nothing for another one.
            score += 15;
            details.push_back("filter " + *light.Filter);
        }
    }

    if (master.Date && light.Date) {
        // The distance is absolute, so a master made after the lights counts like one made before.
        // 45 days give 10 points and "recent", 120 days give 5 points and no detail, 200 days give
        // nothing.
        const double days = std::abs(static_cast<double>((*light.Date - *master.Date).count())) / TicksPerDay;
        if (days <= RecentDays) {
            score += 10;
            details.emplace_back("recent");
        } else if (days <= SeasonDays) {
            score += 5;
        }
    }

    return MasterMatch{
        .Master = master,
        .Score = score,
        .Why = fmt::format("{}", fmt::join(details, ", ")),
        .ExposureMatches = exposureMatches,
        .FilterMatches = filterMatches,
    };
}

// Goes through the name's words from left to right, and the first one that equals a filter word
// wins. Whole words are compared, so the "L" in "Flat" does not count. "Flat_FilterOiii.fits"
// gives "Oiii", in the name's own spelling.
std::optional<std::string> MasterLibrary::FilterInName(std::string_view fileName) {
    for (auto part : SplitName(Stem(fileName))) {
        if (part.size() > FilterPrefix.size() && EqualsIgnoringCase(part.substr(0, FilterPrefix.size()), FilterPrefix))
            part.erase(0, FilterPrefix.size());
        for (const auto word : FilterWords) {
            if (EqualsIgnoringCase(part, word))
                return part;
        }
    }
    return std::nullopt;
}

// Tries whole words first, then a looser search. "H-alpha" is found in "Flat_H_Alpha.fits" as two
// neighbouring words, and in "FlatHalpha.fits" only by the looser search, as "Halpha".
bool MasterLibrary::NameHasToken(std::string_view fileName, std::string_view token) {
    const auto nameParts = SplitName(Stem(fileName));
    const auto tokenParts = SplitName(token);
    // An empty pattern would make std::search return the start of the name and so count as found
    // in any name with words.
    if (tokenParts.empty())
        return false;
    const auto sameWord = [](const std::string& a, const std::string& b) { return EqualsIgnoringCase(a, b); };
    if (std::search(nameParts.begin(), nameParts.end(), tokenParts.begin(), tokenParts.end(), sameWord) !=
        nameParts.end())
        return true;
    // Short filter names must stand as words of their own; otherwise "Ha" would be found inside
    // "Shadow".
    constexpr std::size_t ShortestLooseToken = 4;
    const auto tokenLetters = LettersAndDigits(token);
    return tokenLetters.size() >= ShortestLooseToken &&
           ContainsIgnoringCase(LettersAndDigits(Stem(fileName)), tokenLetters);
}

std::string MasterLibrary::ShortFolder(const std::string& path) {
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        return {};
    const auto own = folder.filename().string();
    // The root has no file name, so "/Darks/a.fits" gives just "Darks", without a leading slash.
    const auto parentName = folder.parent_path().filename().string();
    return parentName.empty() ? own : parentName + "/" + own;
}

} // namespace halvorn::app
