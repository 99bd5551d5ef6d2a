/*
 * Writes small star databases with StarDatabaseWriter, opens them again with StarDatabase and
 * compares the answers with the content that went in or with a slow calculation done here.
 * SmallContent supplies the common database, AddBand builds its cell index, and the fixture's
 * Write puts it into a temporary folder. Tests of damage read the finished file as bytes, patch it
 * at the offsets below, write it back and open it again. The patches therefore depend on the byte
 * layout as well as on the public interface, and a change of format has to be followed in both.
 */
#include "solve/StarDatabase.h"

#include "common/ReaderErrors.h"
#include "sky/HealpixCell.h"
#include "solve/StarDatabaseWriter.h"
#include "support/SolvePrinters.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads must stand in halvorn
// itself. In the unnamed namespace below they would not be found, and a failed comparison would
// not show the ToString text.
inline void PrintTo(const StarDatabase::Band& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarDatabase::PatternRecord& value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(const StarRecord& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using ::testing::UnorderedElementsAre;
using Bytes = std::vector<unsigned char>;
using Content = StarDatabaseWriter::Content;

constexpr double Pi = std::numbers::pi;
constexpr double Degree = Pi / 180;
// Marks a free hash slot. It fills the low 32 bits, where a used slot has its pattern number, and
// leaves the tag bits zero.
constexpr std::uint32_t Empty = 0xFFFFFFFFu;

// Header and section-table positions of the file format, as the tests patch them.
constexpr size_t VersionAt = 4;
// The count is an int32 from 1 to 8; the damage cases below expect 0 and 9 to be refused.
constexpr size_t BandCountAt = 8;
// Eight bytes, which end exactly where the star count begins: 12 + 8 = 20.
constexpr size_t ReservedAt = 12;
constexpr size_t StarCountAt = 20;
constexpr size_t SlotCountAt = 28;
constexpr size_t ChecksumAt = 40;
// A band record takes 40 bytes: FovDeg at 0, MaxEdgeRad at 8, Depth at 16, NumStars at 20,
// ListOffset at 24. Eight records fill the space up to the section table: 48 + 8 * 40 = 368.
constexpr size_t BandAt = 48;
// Five entries of 16 bytes, an int64 offset followed by an int64 length, end at the header's end:
// 368 + 5 * 16 = 448. Their order is stars, star lists, cell offsets, patterns, slots. The code
// counts them from 0, the error messages from 1.
constexpr size_t SectionAt = 368;
constexpr size_t HeaderSize = 448;

// Takes degrees and rounds the unit vector to float, as the record stores it. Tests that need the
// exact stored direction must therefore go through Widened and not compute it again from the
// angles.
StarRecord StarAt(double raDeg, double decDeg, std::int16_t mag) {
    const V3 v = V3::FromRaDec(raDeg * Degree, decDeg * Degree);
    return {.X = static_cast<float>(v.X), .Y = static_cast<float>(v.Y), .Z = static_cast<float>(v.Z), .Mag = mag};
}

// Widening a float to double is exact, so results can be compared with == and without a tolerance.
V3 Widened(const StarRecord& star) {
    return {star.X, star.Y, star.Z};
}

// Appends a band whose list holds the given stars, grouped by their cells at `depth`.
void AddBand(Content& content, double fovDeg, int depth, std::vector<std::uint32_t> stars) {
    // The cell comes from the rounded float vector, the same values that end up in the file.
    // Computed from the original angles, a star near a cell border could land in a different cell.
    const auto cellOf = [&](std::uint32_t star) { return HealpixCell::Of(depth, Widened(content.Stars[star])); };
    // Grouping by cell is what lets two neighbouring offsets describe one cell's stars. The stable
    // sort keeps the given order within a cell, repeated stars included.
    std::stable_sort(stars.begin(), stars.end(), [&](auto a, auto b) { return cellOf(a) < cellOf(b); });
    // Both offsets are the sizes of the shared arrays before this band adds to them, so the record
    // has to be made before the appends below.
    content.Bands.push_back({.FovDeg = fovDeg,
                             .MaxEdgeRad = fovDeg * Degree,
                             .Depth = depth,
                             .NumStars = static_cast<std::uint32_t>(stars.size()),
                             .ListOffset = static_cast<std::int64_t>(content.StarLists.size()),
                             .CellOffsetsOffset = static_cast<std::int64_t>(content.CellOffsets.size())});
    // Twelve base cells, each split into four per depth step: depth 0 gives 12 cells, depth 5
    // gives 12 * 1024 = 12288.
    const std::int64_t cells = std::int64_t{12} << (2 * depth);
    size_t position = 0;
    // Runs one past the last cell, so there is one offset more than there are cells. Entry c
    // counts the stars in cells below c; cell c owns the entries from offset c up to offset c + 1,
    // and the last offset equals the list's length.
    for (std::int64_t cell = 0; cell <= cells; ++cell) {
        // The position carries over from cell to cell, which works only because the list is sorted
        // by cell. An empty cell does not move it and gets the same offset as its successor.
        while (position < stars.size() && cellOf(stars[position]) < cell) {
            ++position;
        }
        content.CellOffsets.push_back(static_cast<std::uint32_t>(position));
    }
    content.StarLists.insert(content.StarLists.end(), stars.begin(), stars.end());
}

// The fine bytes are the same in all patterns made here, so tests tell patterns apart by their
// stars, band and longest edge.
StarDatabase::PatternRecord PatternOf(std::array<std::uint32_t, 4> stars, std::uint8_t band, std::uint16_t edge) {
    return {.Stars = stars, .FineBytes = {10, 20, 30, 40, 250}, .BandIndex = band, .LongestEdge = edge};
}

// Packs the pattern number into bits 0 to 31 and the tag into bits 32 to 47; the top 16 bits stay
// zero. Slot(1, 0x1234) is 0x123400000001.
std::uint64_t Slot(std::uint32_t pattern, std::uint16_t tag) {
    return (std::uint64_t{tag} << 32) | pattern;
}

// Six stars around (100, 30) degrees and two far away, two bands, three patterns and eight slots.
Content SmallContent() {
    Content content;
    content.Epoch = 2016;
    content.Stars = {StarAt(100, 30, 950),     StarAt(100.2, 30.1, 1020), StarAt(99.7, 29.8, 1100),
                     StarAt(100.5, 30.4, 870), StarAt(101, 31, 1200),     StarAt(99, 29, 1300),
                     StarAt(250, -60, 500),    StarAt(10, 85, 700)};
    // Band 0 lists all eight stars and band 1 four of them, so in the shared list band 0 owns
    // entries 0 to 7 and band 1 entries 8 to 11. Several damage cases patch entries by these
    // positions.
    AddBand(content, 1.0, 5, {0, 1, 2, 3, 4, 5, 6, 7});
    AddBand(content, 4.0, 2, {0, 3, 4, 6});
    content.Patterns = {PatternOf({0, 1, 2, 3}, 0, 40000), PatternOf({0, 3, 4, 5}, 1, 65535),
                        PatternOf({1, 2, 3, 4}, 0, 12)};
    // Slots 0, 1, 5, 6 and 7 stay empty. The run from 2 to 4 has two slots with the same tag
    // around one with another, so a search must step over a foreign tag without stopping.
    content.Slots.assign(8, Empty);
    content.Slots[2] = Slot(0, 0xABCD);
    content.Slots[3] = Slot(1, 0x1234);
    content.Slots[4] = Slot(2, 0xABCD);
    return content;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening for output truncates the old file, which the cases that shorten it rely on. The stream
// is a temporary and closes at the end of the statement, so the bytes are written out before the
// next Open.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies through memcpy because a field need not be aligned for its type: the reserved field is 8
// bytes wide at offset 12. There is no bounds check; the caller must keep at + sizeof(T) within
// the bytes.
template <class T> T Get(const Bytes& bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

// The type of the value decides how many bytes are overwritten. Callers that pass a literal name T
// explicitly, since a plain 3 would otherwise be written as an int whatever the field's width.
template <class T> void Put(Bytes& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// Takes the section number from 0 and reads the offset half of its table entry, so patches follow
// the file's own layout and hold for both format versions.
size_t SectionOffset(const Bytes& bytes, int section) {
    return static_cast<size_t>(Get<std::int64_t>(bytes, SectionAt + 16 * section));
}

// A separate 64-bit FNV-1a over the bytes after the header, so the stored checksum is compared
// with a calculation that shares no code with the writer. The multiplication wraps modulo 2^64, as
// the hash requires.
std::uint64_t Fnv1a(const Bytes& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = HeaderSize; i < bytes.size(); ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001b3ull;
    }
    return hash;
}

// The arctangent of sine and cosine stays accurate for tiny angles, where an arccosine of the dot
// product loses its digits. It also needs no exact unit vectors, which float components do not
// give. The result lies between 0 and pi.
double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

class StarDatabaseTest : public ::testing::Test {
protected:
    // Writing again under the same name replaces the earlier database; a test that needs two files
    // at once passes another name.
    std::filesystem::path Write(const Content& content, int version = 2, const std::string& name = "db.vddb") {
        const auto path = m_folder / name;
        StarDatabaseWriter::Write(content, version, path);
        return path;
    }

    // GoogleTest makes a new fixture object for each test, so tests do not share a folder. A
    // database held in a test body's local variable is released before this member is destroyed.
    testing::TempDir m_folder;
};

class StarDatabaseVersions : public StarDatabaseTest, public ::testing::WithParamInterface<int> {};

// Runs once for each format version with the same content, so both layouts must give back
// identical stars, patterns and slots, although they store patterns and slots in different widths.
TEST_P(StarDatabaseVersions, ReadsBackWhatWasWritten) {
    const Content content = SmallContent();
    const auto path = Write(content, GetParam());
    const Bytes bytes = ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "VDDB");
    // No file with the extra .part ending may remain beside the finished database.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));

    const auto database = StarDatabase::Open(path);
    EXPECT_EQ(database->FormatVersion(), GetParam());
    EXPECT_EQ(database->Compact(), GetParam() == 2);
    EXPECT_EQ(database->StarCount(), 8);
    EXPECT_EQ(database->PatternCount(), 3);
    EXPECT_EQ(database->SlotCount(), 8);
    EXPECT_EQ(database->Epoch(), 2016);
    EXPECT_EQ(database->FileBytes(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_THAT(database->Bands(), ElementsAre(content.Bands[0], content.Bands[1]));
    for (std::uint32_t n = 0; n < content.Stars.size(); ++n) {
        EXPECT_EQ(database->Star(n), content.Stars[n]);
        EXPECT_EQ(database->StarVector(n), Widened(content.Stars[n]));
    }
    for (std::uint32_t n = 0; n < content.Patterns.size(); ++n) {
        EXPECT_EQ(database->Pattern(n), content.Patterns[n]);
    }
    for (std::int64_t s = 0; s < 8; ++s) {
        // The compact format stores 6 bytes for a slot and the wide one 8, yet both must return
        // the same 64-bit value.
        EXPECT_EQ(database->SlotAt(s), content.Slots[s]);
    }
    // First the stored number is compared with the hash computed here, then the database checks
    // itself; the second check alone would miss a mistake shared by writer and reader.
    EXPECT_EQ(database->StoredChecksum(), Fnv1a(bytes));
    EXPECT_TRUE(database->VerifyChecksum());
}

INSTANTIATE_TEST_SUITE_P(Formats, StarDatabaseVersions, ::testing::Values(1, 2));

// Star and Fine do not throw on a bad index: whatever is not one of the earlier positions,
// negative numbers included, gets the last element. This differs from the database's own
// accessors, which throw std::out_of_range.
TEST(StarDatabasePatternRecord, LastStarAndFineByteAnswerForAnyOtherIndex) {
    const StarDatabase::PatternRecord record{
        .Stars = {5, 6, 7, 8}, .FineBytes = {1, 2, 3, 4, 9}, .BandIndex = 0, .LongestEdge = 0};
    EXPECT_EQ(record.Star(0), 5u);
    EXPECT_EQ(record.Star(2), 7u);
    EXPECT_EQ(record.Star(3), 8u);
    EXPECT_EQ(record.Star(17), 8u);
    EXPECT_EQ(record.Star(-1), 8u);
    EXPECT_EQ(record.Fine(3), 4);
    EXPECT_EQ(record.Fine(4), 9);
    EXPECT_EQ(record.Fine(99), 9);
}

TEST_F(StarDatabaseTest, CompactPatternsStoreStarNumbersIn24Bits) {
    Content content;
    content.Epoch = 2000;
    // One star more than the highest number used below, so 0x030201 is the last valid star and
    // Open accepts the pattern.
    content.Stars.assign(0x030202, StarAt(1, 2, 0));
    AddBand(content, 1.0, 0, {});
    // The three bytes of 0x030201 differ, which makes their order in the file visible: lowest
    // first. 0xFFFF and 0x10000 lie on both sides of the 16-bit limit.
    content.Patterns = {PatternOf({0x030201, 0xFFFF, 0x10000, 7}, 0, 300)};
    content.Slots = {Slot(0, 0x55AA)};
    const auto path = Write(content, 2);
    const Bytes bytes = ReadFile(path);
    const size_t pattern = SectionOffset(bytes, 3);
    EXPECT_THAT(Bytes(bytes.begin() + pattern, bytes.begin() + pattern + 3), ElementsAre(0x01, 0x02, 0x03));
    const auto database = StarDatabase::Open(path);
    EXPECT_EQ(database->Pattern(0), content.Patterns[0]);
    // A band at depth 0 has 13 cell offsets; an empty list leaves every cell empty.
    EXPECT_EQ(database->Bands()[0].NumStars, 0u);
    std::vector<std::uint32_t> found;
    database->StarsInCone(0, V3{1, 0, 0}, 0.5, found);
    EXPECT_THAT(found, IsEmpty());

    // SlotCount 1 is accepted; a table with no empty slot stops after probing every slot once.
    EXPECT_EQ(database->SlotCount(), 1);
    // The tag sits in the key's top 16 bits, and the start slot comes from the low bits. With one
    // slot, any key starts at slot 0.
    database->Candidates(std::uint64_t{0x55AA} << 48, found);
    EXPECT_THAT(found, ElementsAre(0u));
}

TEST_F(StarDatabaseTest, WideSlotsIgnoreTheirLastTwoBytes) {
    const auto path = Write(SmallContent(), 1);
    Bytes bytes = ReadFile(path);
    // A wide slot takes 8 bytes: the pattern number in the first four, the tag in the next two,
    // then two bytes that must not reach the value SlotAt returns.
    const size_t slot2 = SectionOffset(bytes, 4) + 2 * 8;
    Put<std::uint16_t>(bytes, slot2 + 6, 0xBEEF);
    WriteFile(path, bytes);
    const auto database = StarDatabase::Open(path);
    EXPECT_EQ(database->SlotAt(2), Slot(0, 0xABCD));
}

TEST_F(StarDatabaseTest, CandidatesFollowTheProbeSequenceUpToAnEmptySlot) {
    const auto database = StarDatabase::Open(Write(SmallContent()));
    // Starts with a foreign entry so that a call which clears the vector would be noticed.
    std::vector<std::uint32_t> found = {99};
    // Start at slot 2: slots 2 and 4 carry the tag, slot 3 another; slot 5 is empty and ends the search.
    database->Candidates((std::uint64_t{0xABCD} << 48) | 2, found);
    EXPECT_THAT(found, ElementsAre(99u, 0u, 2u)); // appended, not cleared
    found.clear();
    database->Candidates((std::uint64_t{0x1234} << 48) | 0x7A, found); // 0x7A & 7 = 2
    EXPECT_THAT(found, ElementsAre(1u));
    found.clear();
    database->Candidates((std::uint64_t{0xABCD} << 48) | 5, found); // an empty start slot
    EXPECT_THAT(found, IsEmpty());
    database->Candidates((std::uint64_t{0xABCD} << 48) | 1, found); // slot 1 is empty too: slot 2 is not reached
    EXPECT_THAT(found, IsEmpty());
}

TEST_F(StarDatabaseTest, ProbingWrapsAroundAFullTable) {
    Content content = SmallContent();
    // The full table has no empty slot to end the search, so the number of probes must be limited
    // to the table's size. Slot 1 is visited last but one and skipped for its tag of 2.
    content.Slots = {Slot(0, 1), Slot(1, 2), Slot(2, 1), Slot(0, 1)};
    const auto database = StarDatabase::Open(Write(content));
    std::vector<std::uint32_t> found;
    database->Candidates((std::uint64_t{1} << 48) | 3, found);
    EXPECT_THAT(found, ElementsAre(0u, 0u, 2u)); // slots 3, 0, 2: four probes and no more
}

// Compares the indexed search with a plain pass over the band's list. In band 0, stars 0 and 1 lie
// within 0.3 degrees of the centre, star 2 just outside at about 0.33; at 1 degree stars 2 and 3
// join them.
TEST_F(StarDatabaseTest, ConeSearchFindsTheStarsWithinTheRadius) {
    const Content content = SmallContent();
    const auto database = StarDatabase::Open(Write(content));
    const V3 centre = V3::FromRaDec(100 * Degree, 30 * Degree);
    for (int band = 0; band < 2; ++band) {
        // The radii run from a single point to 3 radians, almost the whole sphere, so the search
        // is tried with few cells and with nearly all of them.
        for (const double radius : {0.0, 0.3 * Degree, 1.0 * Degree, 5 * Degree, 30 * Degree, Pi / 4, 3.0}) {
            std::vector<std::uint32_t> found;
            database->StarsInCone(band, centre, radius, found);
            std::vector<std::uint32_t> expected;
            const StarDatabase::Band& b = content.Bands[band];
            for (std::int64_t i = 0; i < b.NumStars; ++i) {
                const std::uint32_t star = content.StarLists[b.ListOffset + i];
                if (Angle(centre, Widened(content.Stars[star])) <= radius) {
                    expected.push_back(star);
                }
            }
            // The search promises no order, so both lists are sorted before the comparison.
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(found, expected) << "band " << band << " radius " << radius;
        }
    }

    // A radius of 0 finds a star only at exactly the centre; a star listed twice is found twice.
    std::vector<std::uint32_t> found;
    // The centre is the star's stored vector, widened. One computed from the angles in double
    // could differ from it by the float rounding, and a radius of 0 allows no difference.
    database->StarsInCone(0, Widened(content.Stars[4]), 0.0, found);
    EXPECT_THAT(found, ElementsAre(4u));
}

TEST_F(StarDatabaseTest, ConeSearchDoesNotRemoveRepeats) {
    Content content = SmallContent();
    // The three arrays belong together: a band's offsets point into the other two, so they are
    // cleared as one before AddBand fills them again.
    content.Bands.clear();
    content.StarLists.clear();
    content.CellOffsets.clear();
    AddBand(content, 1.0, 3, {0, 1, 1, 6});
    // One of the old patterns names band 1, which no longer exists, and the old slots name
    // patterns that are now gone. Open would refuse either, so both tables are emptied.
    content.Patterns.clear();
    content.Slots.assign(2, Empty);
    const auto database = StarDatabase::Open(Write(content));
    for (const double radius : {1.0 * Degree, Pi / 4}) {
        std::vector<std::uint32_t> found;
        database->StarsInCone(0, Widened(content.Stars[0]), radius, found);
        EXPECT_THAT(found, UnorderedElementsAre(0u, 1u, 1u)) << radius;
    }
}

// Unlike the accessors, the cone search does not throw on a band outside the table, a negative
// radius or a NaN; it adds nothing. The calls share one vector, so a single stray star from any of
// them fails the test.
TEST_F(StarDatabaseTest, ConeSearchIgnoresQuestionsWithoutAnAnswer) {
    const auto database = StarDatabase::Open(Write(SmallContent()));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const V3 centre = V3::FromRaDec(100 * Degree, 30 * Degree);
    std::vector<std::uint32_t> found;
    database->StarsInCone(-1, centre, 1.0, found);
    database->StarsInCone(2, centre, 1.0, found);
    database->StarsInCone(0, centre, -1e-9, found);
    database->StarsInCone(0, centre, nan, found);
    database->StarsInCone(0, V3{nan, 0, 1}, 1.0, found);
    EXPECT_THAT(found, IsEmpty());
}

// Uses the first number past each table, where an off-by-one would show, and for the signed slot
// index also -1.
TEST_F(StarDatabaseTest, AccessorsRefuseNumbersBeyondTheirTables) {
    const auto database = StarDatabase::Open(Write(SmallContent()));
    EXPECT_THROW(database->Star(8), std::out_of_range);
    EXPECT_THROW(database->StarVector(0xFFFFFFFFu), std::out_of_range);
    EXPECT_THROW(database->Pattern(3), std::out_of_range);
    EXPECT_THROW(database->SlotAt(8), std::out_of_range);
    EXPECT_THROW(database->SlotAt(-1), std::out_of_range);
}

TEST_F(StarDatabaseTest, ChecksumCoversEverythingAfterTheHeader) {
    const auto path = Write(SmallContent());
    Bytes bytes = ReadFile(path);
    // Header bytes other than the checksum itself are not covered: the reserved field and the unused band space.
    Put<std::uint64_t>(bytes, ReservedAt, 0x0123456789ABCDEFull);
    bytes[BandAt + 2 * 40 + 5] ^= 0xFF;
    WriteFile(path, bytes);
    // The database is a temporary and gone when the statement ends, so its mapping is closed
    // before WriteFile truncates the same file again.
    EXPECT_TRUE(StarDatabase::Open(path)->VerifyChecksum());

    // A change inside the star table still opens, but fails the check.
    bytes[SectionOffset(bytes, 0) + 2] ^= 0x01;
    WriteFile(path, bytes);
    EXPECT_FALSE(StarDatabase::Open(path)->VerifyChecksum());
    // Flipping the same bit again restores the star table, so the next failure can come only from
    // the file's last byte.
    bytes[SectionOffset(bytes, 0) + 2] ^= 0x01;
    bytes.back() ^= 0x80;
    WriteFile(path, bytes);
    EXPECT_FALSE(StarDatabase::Open(path)->VerifyChecksum());
}

TEST_F(StarDatabaseTest, EightBandsFillTheBandTable) {
    Content content = SmallContent();
    content.Bands.clear();
    content.StarLists.clear();
    content.CellOffsets.clear();
    for (int b = 0; b < 8; ++b) {
        AddBand(content, 0.5 * (b + 1), b % 3, {0, 1, 2});
    }
    // Moves the patterns to the last band, the highest index that eight bands allow.
    for (auto& pattern : content.Patterns) {
        pattern.BandIndex = 7;
    }
    const auto database = StarDatabase::Open(Write(content));
    EXPECT_EQ(database->Bands().size(), 8u);
    EXPECT_EQ(database->Bands()[7], content.Bands[7]);
}

// The mapping belongs to every holder of the database: a solve that still holds it keeps reading the file it
// opened after the service has let go of it and a new file has been moved into its place.
TEST_F(StarDatabaseTest, HoldersKeepTheMappingAfterTheDatabaseIsClosed) {
    const Content content = SmallContent();
    const auto path = Write(content);
    auto service = StarDatabase::Open(path);
    std::shared_ptr<const StarDatabase> solve = service;
    service.reset();

    Content replacement = SmallContent();
    replacement.Stars[0] = StarAt(5, 5, 5);
    Write(replacement, 2, "new.vddb");
    // The rename gives the name to another file and leaves the bytes of the old one alone.
    // Rewriting in place, as WriteFile does, would change the very file that is still mapped.
    std::filesystem::rename(m_folder / "new.vddb", path);

    EXPECT_EQ(solve->Star(0), content.Stars[0]);
    std::vector<std::uint32_t> found;
    // Goes through the band, cell and list tables too, not just the stars. Star 1 is about 0.2
    // degrees away, so 0.1 degrees leaves star 0 alone.
    solve->StarsInCone(0, V3::FromRaDec(100 * Degree, 30 * Degree), 0.1 * Degree, found);
    EXPECT_THAT(found, ElementsAre(0u));
    EXPECT_EQ(StarDatabase::Open(path)->Star(0), replacement.Stars[0]);
}

TEST_F(StarDatabaseTest, MissingFileIsTheFileSystemsError) {
    EXPECT_THROW(StarDatabase::Open(m_folder / "nothing.vddb"), std::filesystem::filesystem_error);
}

// A damaged or foreign file: each row changes a sound file and names the refusal.
struct Damage {
    std::string Name;
    std::function<void(Bytes&)> Change;
    // Holds one %s, which the test replaces by the path. Without it find would return npos and
    // replace would throw std::out_of_range.
    std::string Message;
};

class StarDatabaseRefuses : public StarDatabaseTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(StarDatabaseRefuses, WithItsMessage) {
    // Both versions must refuse the damage with the same words, so a Change has to find its target
    // in either layout, for example through SectionOffset or PatternSize.
    for (const int version : {1, 2}) {
        const auto path = Write(SmallContent(), version);
        Bytes bytes = ReadFile(path);
        GetParam().Change(bytes);
        WriteFile(path, bytes);
        std::string expected = GetParam().Message;
        expected.replace(expected.find("%s"), 2, path.string());
        EXPECT_THAT([&] { StarDatabase::Open(path); }, ThrowsMessage<InvalidDataException>(StrEq(expected)))
            << "version " << version;
    }
}

// Both values must be int64, since Put takes the width of a table field from the argument's type.
void SetSection(Bytes& bytes, int section, std::int64_t offset, std::int64_t length) {
    Put(bytes, SectionAt + 16 * section, offset);
    Put(bytes, SectionAt + 16 * section + 8, length);
}

// Compact patterns need 4 * 3 bytes for the stars, wide ones 4 * 4; five fine bytes, one band byte
// and two for the edge follow, giving 20 or 24. The band byte is thus third from the end. The
// version is read from the bytes, so it must still be intact.
size_t PatternSize(const Bytes& bytes) {
    return Get<std::int32_t>(bytes, VersionAt) == 2 ? 20 : 24;
}

// Most rows break one field and leave the rest sound. Length INT64_MAX at offset 448 shows that a
// section's end cannot be found by simply adding, as the sum overflows. Band 0's 12289 cell
// offsets put its last at index 12288 and band 1's first at 12289. The missing-pattern case writes
// 3 into slot 1, one past the last pattern, at byte 6 or 8 depending on the slot width.
INSTANTIATE_TEST_SUITE_P(
    Cases, StarDatabaseRefuses,
    ::testing::Values(
        Damage{"EmptyFile", [](Bytes& b) { b.clear(); }, "%s is not a star database."},
        Damage{"ShortHeader", [](Bytes& b) { b.resize(447); }, "%s is not a star database."},
        Damage{"WrongMagic", [](Bytes& b) { b[3] = 'C'; }, "%s is not a star database."},
        Damage{"VersionThree", [](Bytes& b) { Put<std::int32_t>(b, VersionAt, 3); },
               "The star database %s is of version 3, which this program does not read."},
        Damage{"VersionThreeInAHeaderAlone",
               [](Bytes& b) {
                   // Leaves a complete header with no sections behind it. The version message is
                   // still expected, so the version must be judged before the section table.
                   b.resize(HeaderSize);
                   Put<std::int32_t>(b, VersionAt, 3);
               },
               "The star database %s is of version 3, which this program does not read."},
        Damage{"NoBands", [](Bytes& b) { Put<std::int32_t>(b, BandCountAt, 0); },
               "The star database %s is damaged: its header counts 0 bands."},
        Damage{"NineBands", [](Bytes& b) { Put<std::int32_t>(b, BandCountAt, 9); },
               "The star database %s is damaged: its header counts 9 bands."},
        Damage{"NoSlots", [](Bytes& b) { Put<std::uint32_t>(b, SlotCountAt, 0); },
               "The star database %s is damaged: its hash table of 0 slots is no power of two."},
        Damage{"SixSlots", [](Bytes& b) { Put<std::uint32_t>(b, SlotCountAt, 6); },
               "The star database %s is damaged: its hash table of 6 slots is no power of two."},
        Damage{"NegativeDepth", [](Bytes& b) { Put<std::int32_t>(b, BandAt + 40 + 16, -1); },
               "The star database %s is damaged: band 2 has a cell depth of -1."},
        Damage{"DepthThirty", [](Bytes& b) { Put<std::int32_t>(b, BandAt + 16, 30); },
               "The star database %s is damaged: band 1 has a cell depth of 30."},
        Damage{"FovDegNan", [](Bytes& b) { Put<double>(b, BandAt, std::numeric_limits<double>::quiet_NaN()); },
               "The star database %s is damaged: band 1 has FovDeg nan, which is no field size."},
        Damage{"MaxEdgeRadNan",
               [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, std::numeric_limits<double>::quiet_NaN()); },
               "The star database %s is damaged: band 2 has MaxEdgeRad nan, which is no pattern edge."},
        Damage{"FovDegInfinite", [](Bytes& b) { Put<double>(b, BandAt, std::numeric_limits<double>::infinity()); },
               "The star database %s is damaged: band 1 has FovDeg inf, which is no field size."},
        Damage{"MaxEdgeRadInfinite",
               [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, std::numeric_limits<double>::infinity()); },
               "The star database %s is damaged: band 2 has MaxEdgeRad inf, which is no pattern edge."},
        Damage{"FovDegMinusInfinite",
               [](Bytes& b) { Put<double>(b, BandAt, -std::numeric_limits<double>::infinity()); },
               "The star database %s is damaged: band 1 has FovDeg -inf, which is no field size."},
        Damage{"MaxEdgeRadMinusInfinite",
               [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, -std::numeric_limits<double>::infinity()); },
               "The star database %s is damaged: band 2 has MaxEdgeRad -inf, which is no pattern edge."},
        Damage{"FovDegNegative", [](Bytes& b) { Put<double>(b, BandAt, -1.0); },
               "The star database %s is damaged: band 1 has FovDeg -1, which is no field size."},
        Damage{"MaxEdgeRadNegative", [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, -1.0); },
               "The star database %s is damaged: band 2 has MaxEdgeRad -1, which is no pattern edge."},
        Damage{"FovDegZero", [](Bytes& b) { Put<double>(b, BandAt, 0.0); },
               "The star database %s is damaged: band 1 has FovDeg 0, which is no field size."},
        Damage{"MaxEdgeRadZero", [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, 0.0); },
               "The star database %s is damaged: band 2 has MaxEdgeRad 0, which is no pattern edge."},
        Damage{"FovDegVanishing", [](Bytes& b) { Put<double>(b, BandAt, 1e-300); },
               "The star database %s is damaged: band 1 has FovDeg 1e-300, which is no field size."},
        Damage{"MaxEdgeRadVanishing", [](Bytes& b) { Put<double>(b, BandAt + 40 + 8, 1e-300); },
               "The star database %s is damaged: band 2 has MaxEdgeRad 1e-300, which is no pattern edge."},
        Damage{"FovDegBeyondTheSky", [](Bytes& b) { Put<double>(b, BandAt, 180.5); },
               "The star database %s is damaged: band 1 has FovDeg 180.5, which is no field size."},
        Damage{"MaxEdgeRadBeyondPi", [](Bytes& b) { Put<double>(b, BandAt + 8, 3.5); },
               "The star database %s is damaged: band 1 has MaxEdgeRad 3.5, which is no pattern edge."},
        Damage{"SectionInsideTheHeader", [](Bytes& b) { SetSection(b, 1, 447, 0); },
               "The star database %s is damaged: section 2 lies outside the file or has the wrong length."},
        Damage{"SectionPastTheEnd", [](Bytes& b) { SetSection(b, 2, static_cast<std::int64_t>(b.size()) - 4, 8); },
               "The star database %s is damaged: section 3 lies outside the file or has the wrong length."},
        Damage{"NegativeSectionLength", [](Bytes& b) { SetSection(b, 1, 448, -4); },
               "The star database %s is damaged: section 2 lies outside the file or has the wrong length."},
        Damage{"HugeSectionLength", [](Bytes& b) { SetSection(b, 1, 448, std::numeric_limits<std::int64_t>::max()); },
               "The star database %s is damaged: section 2 lies outside the file or has the wrong length."},
        Damage{"StarTableOfTheWrongLength", [](Bytes& b) { Put<std::int32_t>(b, StarCountAt, 9); },
               "The star database %s is damaged: section 1 lies outside the file or has the wrong length."},
        Damage{"Truncated", [](Bytes& b) { b.resize(b.size() - 3); },
               "The star database %s is damaged: section 5 lies outside the file or has the wrong length."},
        Damage{"ListBeyondItsSection",
               [](Bytes& b) { Put<std::uint32_t>(b, BandAt + 40 + 20, 9); }, // band 1: 9 stars from entry 8 of 12
               "The star database %s is damaged: a band's star list or cell index lies outside its section."},
        Damage{"NegativeListOffset", [](Bytes& b) { Put<std::int64_t>(b, BandAt + 24, -1); },
               "The star database %s is damaged: a band's star list or cell index lies outside its section."},
        Damage{"CellOffsetsBeyondTheirSection",
               [](Bytes& b) { Put<std::int32_t>(b, BandAt + 40 + 16, 3); }, // 769 offsets where 161 remain
               "The star database %s is damaged: a band's star list or cell index lies outside its section."},
        Damage{"ListNamesAMissingStar", [](Bytes& b) { Put<std::uint32_t>(b, SectionOffset(b, 1) + 4 * 9, 8); },
               "The star database %s is damaged: a star list names a star outside the star table."},
        Damage{"CellOffsetsGoBack",
               [](Bytes& b) { Put<std::uint32_t>(b, SectionOffset(b, 2) + 4 * 12289, 1); }, // band 1's first
               "The star database %s is damaged: a band's cell offsets go back or past its star list."},
        Damage{"CellOffsetBeyondTheList",
               [](Bytes& b) { Put<std::uint32_t>(b, SectionOffset(b, 2) + 4 * 12288, 9); }, // band 0's last
               "The star database %s is damaged: a band's cell offsets go back or past its star list."},
        Damage{"PatternNamesAMissingStar", [](Bytes& b) { b[SectionOffset(b, 3) + PatternSize(b) + 2] = 0x7F; },
               "The star database %s is damaged: a pattern names a star or band outside the database."},
        Damage{"PatternOfAMissingBand", [](Bytes& b) { b[SectionOffset(b, 3) + 2 * PatternSize(b) - 3] = 2; },
               "The star database %s is damaged: a pattern names a star or band outside the database."},
        Damage{"SlotNamesAMissingPattern",
               [](Bytes& b) { Put<std::uint32_t>(b, SectionOffset(b, 4) + (PatternSize(b) == 20 ? 6 : 8), 3); },
               "The star database %s is damaged: a hash slot names a pattern outside the pattern table."}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn
