/*
 * Serves a star database straight from a memory-mapped file, decoding each record from raw bytes
 * when it is asked for. Opening runs in a fixed order: header, band table, section ranges, and
 * last the stored indexes, which are read through the same accessors that later serve queries.
 * Those checks are what let the list and cell lookups go without range tests of their own. Two
 * kinds of query follow: a hash probe that yields candidate patterns, and a cone search that
 * narrows the sky by coarse cells before testing single stars. Nothing changes after construction
 * except the process-wide table of cell centres, which is filled once per order.
 */
#include "solve/StarDatabase.h"

#include "common/MappedFile.h"
#include "common/ReaderErrors.h"
#include "sky/Healpix.h"
#include "solve/StarDatabaseFormat.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace Format = StarDatabaseFormat;

namespace {

// Cones this wide or wider test the whole band list instead of the cell index.
constexpr double WholeListRadius = std::numbers::pi / 4;
// Also sizes the tables in CoarseCentres, so an order passed there must lie between 0 and this
// value. At order 5 a search scans 12 x 4^5 = 12288 centres.
constexpr int CoarseOrder = 5;
// Widens the cell radius by 2 percent. A reach that is too wide only costs extra star tests, while
// one that is too narrow would lose stars.
constexpr double CoarseMarginFactor = 1.02;
constexpr double CoarseMarginSlack = 1e-9;

// The centres of every cell at a coarse order, built once per process on the first cone search that needs them.
const std::vector<V3>& CoarseCentres(int order) {
    // One flag and one table per order, so building one order neither waits for nor triggers
    // another.
    static std::array<std::once_flag, CoarseOrder + 1> built;
    static std::array<std::vector<V3>, CoarseOrder + 1> centres;
    // Concurrent first callers wait here until the table is complete. If the build throws, the
    // flag stays unset and the next caller tries again.
    std::call_once(built[order], [order] {
        const std::int64_t count = Format::CellCount(order);
        std::vector<V3>& cells = centres[order];
        cells.reserve(static_cast<size_t>(count));
        for (std::int64_t cell = 0; cell < count; ++cell) {
            cells.push_back(Healpix::Centre(order, cell));
        }
    });
    // The table is not modified after call_once returns, so the reference can be read by many
    // threads without a lock.
    return centres[order];
}

// The arctangent of cross length over dot product keeps its precision for tiny angles, where an
// arccosine would lose it. Neither vector needs unit length, because both arguments scale by the
// same factor.
double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

// Decides Angle(a, b) <= limit exactly as that comparison does, but cheaply: the cosine of the angle settles every
// case clearly apart from the limit, and only the nearly equal ones are measured. A cone search tests thousands of
// cells and stars, and the arctangent would dominate it.
class AngleTest {
public:
    AngleTest(const V3& centre, double limit)
        : m_centre(centre), m_centreNorm2(V3::Dot(centre, centre)), m_limit(limit), m_cosLimit(std::cos(limit)) {}

    bool Within(const V3& v) const {
        // Dividing by both lengths allows for star vectors that are floats widened to double and
        // not renormalised.
        const double cosine = V3::Dot(m_centre, v) / std::sqrt(m_centreNorm2 * V3::Dot(v, v));
        // A larger cosine means a smaller angle. With a limit of 0.1 the limit's cosine is about
        // 0.9950; a star 0.05 away has about 0.9988 and is accepted without an arctangent.
        if (cosine > m_cosLimit + CosineMargin) {
            return true;
        }
        if (cosine < m_cosLimit - CosineMargin) {
            return false;
        }
        // Reached when the cosines nearly tie, or when v holds a NaN, which fails both comparisons
        // above and this one too, so the answer is then false.
        return m_limit >= Angle(m_centre, v);
    }

private:
    // Far above the rounding error of a double cosine, so rounding cannot settle a case wrongly.
    // Cosines are flat near zero: for a very small limit, angles up to about 1.4e-6 rad all fall
    // within the margin and are measured.
    static constexpr double CosineMargin = 1e-12;

    V3 m_centre;
    double m_centreNorm2;
    double m_limit;
    double m_cosLimit;
};

[[noreturn]] void RefuseForeign(const std::filesystem::path& path) {
    throw InvalidDataException(fmt::format("{} is not a star database.", path.string()));
}

// A damaged database: the message names the file and what is wrong in it.
[[noreturn]] void RefuseDamaged(const std::filesystem::path& path, std::string_view reason) {
    throw InvalidDataException(fmt::format("The star database {} is damaged: {}.", path.string(), reason));
}

bool IsWithin(double value, double least, double most) {
    return value >= least && value <= most; // false for NaN
}

// True when every index in [0, count) passes the test; the file's tables can hold millions of entries, so they are
// checked in parallel.
bool AllOf(std::int64_t count, const std::function<bool(std::int64_t)>& test) {
    // The test runs on several threads at once, so it must not write shared state. A count of zero
    // returns the identity, true.
    return tbb::parallel_reduce(
        tbb::blocked_range<std::int64_t>(0, count), true,
        [&](const tbb::blocked_range<std::int64_t>& range, bool ok) {
            // A failure ends this chunk and whatever the same running result is carried into;
            // chunks on other threads still finish.
            for (std::int64_t i = range.begin(); ok && i != range.end(); ++i) {
                ok = test(i);
            }
            return ok;
        },
        [](bool a, bool b) { return a && b; });
}

} // namespace

std::string StarDatabase::Band::ToString() const {
    return fmt::format(
        "Band {{ FovDeg = {}, MaxEdgeRad = {}, Depth = {}, NumStars = {}, ListOffset = {}, CellOffsetsOffset = {} }}",
        FovDeg, MaxEdgeRad, Depth, NumStars, ListOffset, CellOffsetsOffset);
}

std::string StarDatabase::PatternRecord::ToString() const {
    return fmt::format("PatternRecord {{ Stars = [{}], Fine = [{}], BandIndex = {}, LongestEdge = {} }}",
                       fmt::join(Stars, ", "), fmt::join(FineBytes, ", "), BandIndex, LongestEdge);
}

std::shared_ptr<const StarDatabase> StarDatabase::Open(const std::filesystem::path& path) {
    // The constructor is private, so std::make_shared cannot be used. If a check throws, the
    // unique_ptr that owns the mapping releases it.
    return std::shared_ptr<const StarDatabase>(new StarDatabase(path, std::make_unique<const MappedFile>(path)));
}

// Defined here because the header only declares MappedFile, and the unique_ptr needs the complete
// type to destroy it.
StarDatabase::~StarDatabase() = default;

StarDatabase::StarDatabase(const std::filesystem::path& path, std::unique_ptr<const MappedFile> file)
    : m_path(path), m_file(std::move(file)) {
    const std::span<const std::byte> bytes = m_file->Bytes();
    const auto length = static_cast<std::int64_t>(bytes.size());
    m_base = bytes.data();
    // The length test must come first: the magic comparison and all the header reads below rely on
    // those bytes being there.
    if (length < Format::HeaderBytes ||
        !std::equal(Format::Magic.begin(), Format::Magic.end(), bytes.begin(),
                    [](char expected, std::byte actual) { return static_cast<std::byte>(expected) == actual; })) {
        RefuseForeign(m_path);
    }
    const auto version = Format::Read<std::int32_t>(m_base + Format::VersionOffset);
    if (version != Format::WideVersion && version != Format::CompactVersion) {
        throw InvalidDataException(fmt::format(
            "The star database {} is of version {}, which this program does not read.", m_path.string(), version));
    }
    // Selects the pattern and slot record sizes, so it must be set before the section lengths are
    // computed and before Pattern or SlotAt is called.
    m_compact = version == Format::CompactVersion;
    const auto bandCount = Format::Read<std::int32_t>(m_base + Format::BandCountOffset);
    if (bandCount < 1 || bandCount > Format::MaxBands) {
        RefuseDamaged(m_path, fmt::format("its header counts {} bands", bandCount));
    }
    m_starCount = Format::Read<std::int32_t>(m_base + Format::StarCountOffset);
    m_patternCount = Format::Read<std::int32_t>(m_base + Format::PatternCountOffset);
    const auto slotCount = Format::Read<std::uint32_t>(m_base + Format::SlotCountOffset);
    m_epoch = Format::Read<double>(m_base + Format::EpochOffset);
    m_checksum = Format::Read<std::uint64_t>(m_base + Format::ChecksumOffset);
    // A power of two has a single bit set: 8 & 7 is 0, but 12 & 11 is 8 and is refused. Candidates
    // needs this because it wraps slot numbers with a mask of count - 1.
    if (slotCount == 0 || (slotCount & (slotCount - 1)) != 0) {
        RefuseDamaged(m_path, fmt::format("its hash table of {} slots is no power of two", slotCount));
    }
    m_slotCount = slotCount;

    for (int b = 0; b < bandCount; ++b) {
        const std::byte* record = m_base + Format::BandTableOffset + b * Format::BandRecordBytes;
        const Band band{.FovDeg = Format::Read<double>(record),
                        .MaxEdgeRad = Format::Read<double>(record + 8),
                        .Depth = Format::Read<std::int32_t>(record + 16),
                        .NumStars = Format::Read<std::uint32_t>(record + 20),
                        .ListOffset = Format::Read<std::int64_t>(record + 24),
                        .CellOffsetsOffset = Format::Read<std::int64_t>(record + 32)};
        // The unsigned cast turns a negative depth into a huge number, so one comparison refuses
        // both ends. This has to precede CellCount, which is computed from the depth.
        if (static_cast<std::uint32_t>(band.Depth) > static_cast<std::uint32_t>(Format::MaxDepth)) {
            RefuseDamaged(m_path, fmt::format("band {} has a cell depth of {}", b + 1, band.Depth));
        }
        if (!IsWithin(band.FovDeg, Format::MinFovDeg, Format::MaxFovDeg)) {
            RefuseDamaged(m_path, fmt::format("band {} has FovDeg {}, which is no field size", b + 1, band.FovDeg));
        }
        if (!IsWithin(band.MaxEdgeRad, Format::MinEdgeRad, Format::MaxEdgeRad)) {
            RefuseDamaged(m_path,
                          fmt::format("band {} has MaxEdgeRad {}, which is no pattern edge", b + 1, band.MaxEdgeRad));
        }
        m_bands.push_back(band);
    }

    const std::int64_t patternBytes = m_compact ? Format::CompactPatternBytes : Format::WidePatternBytes;
    const std::int64_t slotBytes = m_compact ? Format::CompactSlotBytes : Format::WideSlotBytes;
    // Lengths that follow from the header's counts. A zero entry means no exact length is
    // demanded; the star lists and cell offsets are instead checked band by band below.
    const std::array<std::int64_t, Format::SectionCount> required = {
        std::int64_t{m_starCount} * Format::StarRecordBytes, 0, 0, std::int64_t{m_patternCount} * patternBytes,
        m_slotCount * slotBytes};
    std::array<std::int64_t, Format::SectionCount> sectionLength{};
    for (int k = 0; k < Format::SectionCount; ++k) {
        const std::byte* entry = m_base + Format::SectionTableOffset + k * Format::SectionEntryBytes;
        const auto offset = Format::Read<std::int64_t>(entry);
        const auto size = Format::Read<std::int64_t>(entry + 8);
        // The size is compared with what remains after the offset, since offset + size could
        // overflow. In a file of 1000 bytes, offset 900 with size 200 is refused because only 100
        // remain.
        if (offset < Format::HeaderBytes || size < 0 || offset > length || size > length - offset ||
            (required[k] > 0 && size != required[k])) {
            RefuseDamaged(m_path, fmt::format("section {} lies outside the file or has the wrong length", k + 1));
        }
        m_sections[k] = m_base + offset;
        sectionLength[k] = size;
    }

    // Both sections hold 32-bit entries, and the division drops an incomplete one at the end.
    const std::int64_t listEntries = sectionLength[static_cast<int>(Format::Section::StarLists)] / 4;
    const std::int64_t offsetEntries = sectionLength[static_cast<int>(Format::Section::CellOffsets)] / 4;
    for (const Band& band : m_bands) {
        // One more offset than cells, so that the last cell has an end as well: 12289 entries at
        // depth 5.
        const std::int64_t cells = Format::CellCount(band.Depth) + 1;
        // Subtracting from the entry count avoids overflow from a huge stored offset. If the
        // section is too short the difference is negative, and every non-negative offset is
        // refused.
        if (band.ListOffset < 0 || band.ListOffset > listEntries - band.NumStars || band.CellOffsetsOffset < 0 ||
            band.CellOffsetsOffset > offsetEntries - cells) {
            RefuseDamaged(m_path, "a band's star list or cell index lies outside its section");
        }
    }

    // Must stay last, because it reads through accessors that need the section pointers, the
    // counts and the bands in place.
    ValidateIndexes();
}

void StarDatabase::ValidateIndexes() const {
    // A negative count becomes zero, so every list entry fails the test below. Cast directly, -1
    // would become 4294967295 and let nearly any star number pass.
    const auto starCount = static_cast<std::uint32_t>(std::max(m_starCount, 0));
    for (const Band& band : m_bands) {
        if (!AllOf(band.NumStars, [&](std::int64_t i) { return ListEntry(band, i) < starCount; })) {
            RefuseDamaged(m_path, "a star list names a star outside the star table");
        }
        // Offsets that never decrease and stay within the list keep every cell's stars inside the band's list.
        const std::int64_t cells = Format::CellCount(band.Depth);
        // Runs over cells + 1 offsets to include the closing one. Offsets 0, 3, 3, 7 are valid:
        // the middle cell is simply empty.
        const bool ordered = AllOf(cells + 1, [&](std::int64_t cell) {
            const std::uint32_t offset = CellOffset(band, cell);
            return offset <= band.NumStars && (cell == 0 || CellOffset(band, cell - 1) <= offset);
        });
        if (!ordered) {
            RefuseDamaged(m_path, "a band's cell offsets go back or past its star list");
        }
    }

    const auto bandCount = static_cast<std::uint8_t>(m_bands.size());
    const bool patternsValid = AllOf(std::max(m_patternCount, 0), [&](std::int64_t n) {
        const PatternRecord record = Pattern(static_cast<std::uint32_t>(n));
        return record.BandIndex < bandCount &&
               std::all_of(record.Stars.begin(), record.Stars.end(), [&](auto star) { return star < starCount; });
    });
    if (!patternsValid) {
        RefuseDamaged(m_path, "a pattern names a star or band outside the database");
    }

    const auto patternCount = static_cast<std::uint32_t>(std::max(m_patternCount, 0));
    const bool slotsValid = AllOf(m_slotCount, [&](std::int64_t s) {
        // The cast drops the tag in the upper bits and leaves the pattern number.
        const auto pattern = static_cast<std::uint32_t>(SlotAt(s));
        return pattern == Format::EmptySlot || pattern < patternCount;
    });
    if (!slotsValid) {
        RefuseDamaged(m_path, "a hash slot names a pattern outside the pattern table");
    }
}

std::int64_t StarDatabase::FileBytes() const {
    return static_cast<std::int64_t>(m_file->Bytes().size());
}

bool StarDatabase::VerifyChecksum() const {
    // Opening does not compare the checksum, so a caller who wants that must ask for it here. The
    // constructor has already refused files shorter than the header, so the subspan is in range.
    return Format::Checksum(m_file->Bytes().subspan(Format::HeaderBytes)) == m_checksum;
}

StarRecord StarDatabase::Star(std::uint32_t n) const {
    // Compared as signed 64-bit values, so a negative count refuses every n instead of wrapping to
    // a large limit.
    if (static_cast<std::int64_t>(n) >= m_starCount) {
        throw std::out_of_range(fmt::format("Star {} is outside the star table of {} stars", n, m_starCount));
    }
    const std::byte* record = SectionStart(static_cast<int>(Format::Section::Stars)) + n * Format::StarRecordBytes;
    return {.X = Format::Read<float>(record),
            .Y = Format::Read<float>(record + 4),
            .Z = Format::Read<float>(record + 8),
            .Mag = Format::Read<std::int16_t>(record + 12),
            .Reserved = Format::Read<std::uint16_t>(record + 14)};
}

V3 StarDatabase::StarVector(std::uint32_t n) const {
    const StarRecord star = Star(n);
    return {star.X, star.Y, star.Z};
}

StarDatabase::PatternRecord StarDatabase::Pattern(std::uint32_t n) const {
    if (static_cast<std::int64_t>(n) >= m_patternCount) {
        throw std::out_of_range(
            fmt::format("Pattern {} is outside the pattern table of {} patterns", n, m_patternCount));
    }
    const std::byte* start = SectionStart(static_cast<int>(Format::Section::Patterns));
    PatternRecord pattern;
    const std::byte* fine = nullptr;
    if (m_compact) {
        const std::byte* record = start + n * Format::CompactPatternBytes;
        for (int i = 0; i < 4; ++i) {
            const std::byte* star = record + 3 * i;
            // Compact star numbers take three bytes: the low 16 bits, then the high 8. A low part
            // of 0x1234 and a high byte of 0x01 give 0x11234, or 70196.
            pattern.Stars[i] = Format::Read<std::uint16_t>(star) | (std::to_integer<std::uint32_t>(star[2]) << 16);
        }
        fine = record + 12;
    } else {
        const std::byte* record = start + n * Format::WidePatternBytes;
        for (int i = 0; i < 4; ++i) {
            pattern.Stars[i] = Format::Read<std::uint32_t>(record + 4 * i);
        }
        fine = record + 16;
    }
    // From here both layouts agree: five ratio bytes, the band byte and a 16-bit edge, starting at
    // byte 12 or 16 of the record.
    for (int i = 0; i < 5; ++i) {
        pattern.FineBytes[i] = std::to_integer<std::uint8_t>(fine[i]);
    }
    pattern.BandIndex = std::to_integer<std::uint8_t>(fine[5]);
    pattern.LongestEdge = Format::Read<std::uint16_t>(fine + 6);
    return pattern;
}

std::uint64_t StarDatabase::SlotAt(std::int64_t s) const {
    if (s < 0 || s >= m_slotCount) {
        throw std::out_of_range(fmt::format("Slot {} is outside the hash table of {} slots", s, m_slotCount));
    }
    const std::int64_t slotBytes = m_compact ? Format::CompactSlotBytes : Format::WideSlotBytes;
    const std::byte* slot = SectionStart(static_cast<int>(Format::Section::Slots)) + s * slotBytes;
    const std::uint64_t pattern = Format::Read<std::uint32_t>(slot);
    const std::uint64_t tag = Format::Read<std::uint16_t>(slot + 4);
    return (tag << 32) | pattern;
}

void StarDatabase::Candidates(std::uint64_t hash, std::vector<std::uint32_t>& output) const {
    // Tag, start slot and step must match how MakeSlots fills the table, or stored patterns would
    // not be found.
    const auto tag = static_cast<std::uint16_t>(hash >> 48);
    const auto mask = static_cast<std::uint64_t>(m_slotCount - 1);
    std::uint64_t s = hash & mask;
    // The bound ends the search even when a table has no empty slot.
    for (std::int64_t probed = 0; probed < m_slotCount; ++probed) {
        const std::uint64_t slot = SlotAt(static_cast<std::int64_t>(s));
        const auto pattern = static_cast<std::uint32_t>(slot);
        // Insertion takes the first free slot from the start slot on, so no pattern with this hash
        // can lie beyond an empty one.
        if (pattern == Format::EmptySlot) {
            return;
        }
        if (static_cast<std::uint16_t>(slot >> 32) == tag) {
            output.push_back(pattern);
        }
        // Wraps at the end of the table: with 8 slots and a start at 7, the probe visits 7, 0, 1
        // and so on.
        s = (s + 1) & mask;
    }
}

// The position counts from the start of the band's own list and is not checked here; callers keep
// it below NumStars.
std::uint32_t StarDatabase::ListEntry(const Band& band, std::int64_t position) const {
    return Format::Read<std::uint32_t>(SectionStart(static_cast<int>(Format::Section::StarLists)) +
                                       (band.ListOffset + position) * Format::ListEntryBytes);
}

// The cell may equal the band's cell count, which reads the closing offset.
std::uint32_t StarDatabase::CellOffset(const Band& band, std::int64_t cell) const {
    return Format::Read<std::uint32_t>(SectionStart(static_cast<int>(Format::Section::CellOffsets)) +
                                       (band.CellOffsetsOffset + cell) * Format::ListEntryBytes);
}

void StarDatabase::StarsInCone(int bandNumber, const V3& centre, double radiusRad,
                               std::vector<std::uint32_t>& output) const {
    // NaN needs its own tests because it compares false with everything and would slip past the
    // radius check.
    if (bandNumber < 0 || bandNumber >= static_cast<int>(m_bands.size()) || std::isnan(radiusRad) || radiusRad < 0 ||
        std::isnan(centre.X) || std::isnan(centre.Y) || std::isnan(centre.Z)) {
        return;
    }
    const Band& band = m_bands[bandNumber];
    const AngleTest inCone(centre, radiusRad);
    const auto test = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t position = from; position < to; ++position) {
            const std::uint32_t star = ListEntry(band, position);
            if (inCone.Within(StarVector(star))) {
                output.push_back(star);
            }
        }
    };
    if (radiusRad >= WholeListRadius) {
        test(0, band.NumStars);
        return;
    }

    // An index shallower than order 5 is searched at its own depth, and a deeper one by its order
    // 5 ancestors.
    const int coarse = std::min(band.Depth, CoarseOrder);
    const std::vector<V3>& cellCentres = CoarseCentres(coarse);
    // A star within the radius lies at most one cell radius further from its cell's centre, so a
    // cell beyond this reach cannot hold a match.
    const double reach = radiusRad + CoarseMarginFactor * Healpix::MaxPixelRadius(coarse) + CoarseMarginSlack;
    const AngleTest reachable(centre, reach);
    // Each order splits a cell into four, numbered consecutively. For depth 7 over coarse order 5
    // this is 16, so coarse cell 3 covers fine cells 48 to 63.
    const std::int64_t finePerCoarse = std::int64_t{1} << (2 * (band.Depth - coarse));
    for (std::int64_t cell = 0; cell < static_cast<std::int64_t>(cellCentres.size()); ++cell) {
        if (!reachable.Within(cellCentres[cell])) {
            continue;
        }
        // The start of the next coarse cell is the end of this one, so a single range covers all
        // its fine cells. Visiting cells in rising order keeps the output in list order.
        test(CellOffset(band, cell * finePerCoarse), CellOffset(band, (cell + 1) * finePerCoarse));
    }
}

} // namespace halvorn
