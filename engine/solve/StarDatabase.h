#pragma once

#include "sky/V3.h"
#include "solve/StarRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

class MappedFile;

// The plate solver's star database ("starsolve.vddb"): a star table, per band a list of its stars indexed by
// HEALPix cells, four-star patterns and a hash table finding patterns by shape. The file is mapped read-only and
// served in place; nothing but the header and the band table is copied out.
//
// Open checks the header, the section ranges and every star, pattern, slot and cell index stored in the file, so
// no accessor can be led outside the mapping by a damaged file. A database is shared through std::shared_ptr: the
// solving service holds one, each solve holds its own copy, and the file stays mapped until the last holder lets
// go. An open database never changes and any number of threads may read it at once.
class StarDatabase {
public:
    // One band: the patterns and star list serving fields of about one size.
    struct Band {
        double FovDeg = 0;                  // nominal field diagonal the band's patterns serve, degrees
        double MaxEdgeRad = 0;              // the longest pattern edge of the band, radians; unit of LongestEdge
        std::int32_t Depth = 0;             // HEALPix order of the band's cell index, 0 to 29
        std::uint32_t NumStars = 0;         // entries in the band's star list
        std::int64_t ListOffset = 0;        // first entry of the band's list in the star-list section, in entries
        std::int64_t CellOffsetsOffset = 0; // first entry of the band's cell offsets, in entries

        bool operator==(const Band&) const = default;
        std::string ToString() const;
    };

    // A pattern as both file versions decode it.
    struct PatternRecord {
        std::array<std::uint32_t, 4> Stars{};    // star numbers, in no particular order
        std::array<std::uint8_t, 5> FineBytes{}; // the five edge ratios, ascending, each times 255
        std::uint8_t BandIndex = 0;              // the band the pattern belongs to
        std::uint16_t LongestEdge = 0;           // the longest edge in 1/65535 of the band's MaxEdgeRad

        // Star i for i = 0, 1, 2, the fourth for any other i.
        std::uint32_t Star(int i) const { return Stars[i >= 0 && i < 3 ? i : 3]; }
        // Fine byte i for i = 0 to 3, the fifth for any other i.
        std::uint8_t Fine(int i) const { return FineBytes[i >= 0 && i < 4 ? i : 4]; }

        bool operator==(const PatternRecord&) const = default;
        std::string ToString() const;
    };

    // Maps and checks the file. Throws InvalidDataException with the user's message, naming the file, for a damaged
    // or foreign file (band field sizes and pattern edges outside StarDatabaseFormat's bounds included) and
    // std::filesystem::filesystem_error for a missing or unreadable one; on failure nothing stays mapped.
    static std::shared_ptr<const StarDatabase> Open(const std::filesystem::path& path);

    ~StarDatabase();
    StarDatabase(const StarDatabase&) = delete;
    StarDatabase& operator=(const StarDatabase&) = delete;

    int FormatVersion() const { return m_compact ? 2 : 1; }
    bool Compact() const { return m_compact; }
    std::int32_t StarCount() const { return m_starCount; }
    std::int32_t PatternCount() const { return m_patternCount; }
    std::int64_t SlotCount() const { return m_slotCount; }
    double Epoch() const { return m_epoch; } // epoch of the star positions, a year
    std::uint64_t StoredChecksum() const { return m_checksum; }
    std::span<const Band> Bands() const { return m_bands; }
    std::int64_t FileBytes() const;

    // True when the checksum of every byte from the end of the header on matches the header's. Reads the whole
    // file.
    bool VerifyChecksum() const;

    // Star n, pattern n and slot s. A number beyond its table is a caller's error: std::out_of_range.
    StarRecord Star(std::uint32_t n) const;
    V3 StarVector(std::uint32_t n) const; // the star's direction widened to double, not renormalised
    PatternRecord Pattern(std::uint32_t n) const;
    // The tag of slot s in bits 32 to 47 and its pattern number in bits 0 to 31.
    std::uint64_t SlotAt(std::int64_t s) const;

    // Appends the patterns whose slot tag matches a shape hash (Pattern::HashBins); the list is not cleared.
    // Patterns of other shapes may share the tag: callers compare the fine bytes.
    void Candidates(std::uint64_t hash, std::vector<std::uint32_t>& output) const;
    // Appends the star numbers of a band's list lying at most radiusRad from centre, in list order; the list is
    // not cleared. Nothing is appended for a band outside the table, a negative or NaN radius or a NaN centre.
    void StarsInCone(int band, const V3& centre, double radiusRad, std::vector<std::uint32_t>& output) const;

private:
    StarDatabase(const std::filesystem::path& path, std::unique_ptr<const MappedFile> file);
    const std::byte* SectionStart(int section) const { return m_sections[section]; }
    std::uint32_t ListEntry(const Band& band, std::int64_t position) const;
    std::uint32_t CellOffset(const Band& band, std::int64_t cell) const;
    void ValidateIndexes() const;

    std::filesystem::path m_path; // named in the messages refusing the file
    std::unique_ptr<const MappedFile> m_file;
    const std::byte* m_base = nullptr;
    bool m_compact = false;
    std::int32_t m_starCount = 0;
    std::int32_t m_patternCount = 0;
    std::int64_t m_slotCount = 0;
    double m_epoch = 0;
    std::uint64_t m_checksum = 0;
    std::vector<Band> m_bands;
    std::array<const std::byte*, 5> m_sections{};
};

} // namespace halvorn
