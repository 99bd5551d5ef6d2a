/*
 * Checks the catalogue tables built into the program: their headers, row counts and widths, the
 * notation in their cells, and a few well-known objects. The helpers fetch a table's text, cut it
 * into lines and fields, and key its rows by the first column. One parameterised test covers the
 * shape of the CSV tables, while the constellation table, which uses semicolons, has a test of its
 * own. The expected headers are the column names that readers look up, so a renamed column shows
 * up here.
 */
#include "catalog/EmbeddedTables.h"

#include "catalog/CatalogTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using ::testing::ElementsAreArray;

std::string TableText(const std::string& file) {
    const auto text = EmbeddedTable("Catalog." + file);
    if (!text) {
        // A fatal assertion can't be used in a function that returns a value. The failure is
        // recorded and an empty text goes back, so callers must check for lines before they index
        // them.
        ADD_FAILURE() << "no embedded table " << file;
        return {};
    }
    return std::string(*text);
}

// Blank lines inside the text are kept, but a final newline adds no extra line: "a\n\nb\n" gives
// "a", "" and "b". The line counts below rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further newline, find returns npos, the largest value, and min turns it into
        // the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    // Starting with one part means that empty text gives one empty part and "a||b" gives three, so
    // callers can index the first part without a check.
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

double Number(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12,5" fails even though 12 can be read from it. The
    // check isn't fatal, and the value read so far, or 0, is still returned.
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
    return value;
}

// A table's rows as maps from its header's column names, keyed by the first column.
std::map<std::string, std::map<std::string, std::string>> RowsById(const std::string& file) {
    const auto lines = Lines(TableText(file));
    std::map<std::string, std::map<std::string, std::string>> rows;
    if (lines.empty()) {
        return rows;
    }
    const auto header = CatalogTable::SplitCsv(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = CatalogTable::SplitCsv(lines[i]);
        std::map<std::string, std::string> row;
        // A short row simply lacks its last columns in the map, so a later at() on one of them
        // throws and fails the test.
        for (std::size_t column = 0; column < header.size() && column < fields.size(); ++column) {
            row[header[column]] = fields[column];
        }
        // emplace keeps the first row when an id occurs twice.
        rows.emplace(fields[0], row);
    }
    return rows;
}

// What one table must look like. The row limits are inclusive and don't count the header line.
struct TableShape {
    std::string File;
    std::vector<std::string> Header;
    int MinRows;
    int MaxRows;
};

// GoogleTest finds this function through the argument's namespace and uses it to show a parameter,
// so failures name the file.
void PrintTo(const TableShape& shape, std::ostream* out) {
    *out << shape.File;
}

class EmbeddedTableShape : public ::testing::TestWithParam<TableShape> {};

TEST_P(EmbeddedTableShape, HasTheHeaderItsReadersNameAndRowsOfItsWidth) {
    const TableShape& shape = GetParam();
    const auto lines = Lines(TableText(shape.File));
    // Stops the test here when the table is missing or empty, because the next check reads the
    // first line.
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(CatalogTable::SplitCsv(lines[0]), ElementsAreArray(shape.Header));
    const int rows = static_cast<int>(lines.size()) - 1;
    EXPECT_GE(rows, shape.MinRows);
    EXPECT_LE(rows, shape.MaxRows);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // A blank line would fail as well: it splits into one field, and the tables listed below
        // have at least two columns. The message counts lines from 1 and includes the header, as
        // an editor does.
        EXPECT_EQ(CatalogTable::SplitCsv(lines[i]).size(), shape.Header.size())
            << shape.File << " line " << i + 1 << ": " << lines[i];
    }
}

// Shared by the four tables that write their positions as sexagesimal text instead of decimal
// degrees.
const std::vector<std::string> TextTableHeader{"name", "angular_dimensions", "ra",
                                               "dec",  "constellation",      "object_type"};

// Equal limits demand an exact count, as for the 110 Messier and 109 Caldwell objects. The wider
// ranges let the other tables grow or shrink a little without a change here.
INSTANTIATE_TEST_SUITE_P(
    Tables, EmbeddedTableShape,
    ::testing::Values(TableShape{"ngc-types.csv", {"id", "type"}, 13000, 14500},
                      TableShape{"NGC-IC.csv",
                                 {"id", "alpha", "delta", "magnitude", "diameter", "axisRatio", "posAngle",
                                  "Common name", "PGC", "PGC2", "Messier"},
                                 12500,
                                 14000},
                      TableShape{"Messier.csv",
                                 {"id", "alpha", "delta", "magnitude", "diameter", "axisRatio", "posAngle",
                                  "Common name", "NGC/IC", "PGC"},
                                 110,
                                 110},
                      TableShape{"caldwell.csv", TextTableHeader, 109, 109},
                      TableShape{"ongc-crossrefs.csv", {"id", "aliases"}, 800, 2000},
                      TableShape{"lbn_nebulae.csv", TextTableHeader, 600, 1200},
                      TableShape{"ldn_nebulae.csv", TextTableHeader, 1300, 1800},
                      TableShape{"vdb_nebulae.csv", TextTableHeader, 80, 160},
                      TableShape{"ongc-extra.csv",
                                 {"id", "type", "ra", "dec", "major", "minor", "pa", "common", "aliases"},
                                 600,
                                 1400},
                      TableShape{"NamedStars.csv",
                                 {"id", "alpha", "delta", "magnitude", "Spectral type", "HD", "HIP", "Common name"},
                                 330,
                                 345}),
    [](const auto& info) {
        // Test names can't hold dots or dashes, so "NGC-IC.csv" becomes "NGC_IC_csv". The cast
        // matters because isalnum is undefined for negative char values.
        std::string name = info.param.File;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

// The name must match exactly, with its "Catalog." prefix and its letter case.
TEST(EmbeddedTables, UnknownNamesHaveNoTable) {
    EXPECT_EQ(EmbeddedTable("Catalog.nothing.csv"), std::nullopt);
    EXPECT_EQ(EmbeddedTable("Messier.csv"), std::nullopt);
    EXPECT_EQ(EmbeddedTable("catalog.Messier.csv"), std::nullopt);
}

TEST(EmbeddedTables, NgcAndIcDesignationsHaveNoLeadingZeros) {
    // "NGC 224" passes and "NGC 0224" doesn't, since the first digit can't be zero. One further
    // part after a space is allowed.
    const std::regex designation("^(NGC|IC) [1-9][0-9]*( \\S+)?$");
    for (const std::string file : {"ngc-types.csv", "NGC-IC.csv"}) {
        for (const auto& [id, row] : RowsById(file)) {
            if (id != "id") {
                EXPECT_TRUE(std::regex_match(id, designation)) << file << ": " << id;
            }
        }
    }
}

TEST(EmbeddedTables, TextTablesWriteSexagesimalPositionsAndTheirConstellation) {
    const std::regex ra("^[0-2][0-9]h[0-5][0-9]m[0-5][0-9]\\.[0-9]s$");
    // The escapes are the UTF-8 bytes of the typographic minus U+2212 and of the degree sign. An
    // ASCII hyphen fails here, although CatalogFields::Dms reads both.
    const std::regex dec("^(\\+|\xE2\x88\x92)[0-9]{2}\xC2\xB0[0-5][0-9]'$");
    for (const std::string file : {"caldwell.csv", "lbn_nebulae.csv", "ldn_nebulae.csv", "vdb_nebulae.csv"}) {
        for (const auto& [id, row] : RowsById(file)) {
            if (id != "name") {
                EXPECT_TRUE(std::regex_match(row.at("ra"), ra)) << file << ": " << id << " " << row.at("ra");
                EXPECT_TRUE(std::regex_match(row.at("dec"), dec)) << file << ": " << id << " " << row.at("dec");
                EXPECT_FALSE(row.at("constellation").empty()) << file << ": " << id;
            }
        }
    }
}

TEST(EmbeddedTables, MessierObjectsAreNumberedOneToOneHundredTen) {
    const auto lines = Lines(TableText("Messier.csv"));
    // One header and 110 rows. The exact count also keeps the indexes below within range.
    ASSERT_EQ(lines.size(), 111u);
    for (int number = 1; number <= 110; ++number) {
        EXPECT_EQ(CatalogTable::SplitCsv(lines[number])[0], "M" + std::to_string(number));
    }
}

TEST(EmbeddedTables, AndromedaGalaxyIsM31AtNgc224sPosition) {
    const auto ngc = RowsById("NGC-IC.csv").at("NGC 224");
    EXPECT_EQ(ngc.at("Messier"), "M31");
    EXPECT_NEAR(Number(ngc.at("alpha")), 10.6847, 0.001);
    EXPECT_NEAR(Number(ngc.at("delta")), 41.2690, 0.001);
    const auto messier = RowsById("Messier.csv").at("M31");
    EXPECT_EQ(messier.at("NGC/IC"), "NGC 224");
    // The positions are compared as text, so both tables must hold the same digits and not merely
    // close values.
    EXPECT_EQ(messier.at("alpha"), ngc.at("alpha"));
    EXPECT_EQ(messier.at("delta"), ngc.at("delta"));
    EXPECT_EQ(RowsById("ngc-types.csv").at("NGC 224").at("type"), "G");
}

TEST(EmbeddedTables, OrionNebulaIsM42WithItsOtherDesignations) {
    const auto messier = RowsById("Messier.csv").at("M42");
    EXPECT_EQ(messier.at("NGC/IC"), "NGC 1976");
    EXPECT_EQ(messier.at("Common name"), "Orion Nebula");
    EXPECT_NEAR(Number(messier.at("alpha")), 83.82, 0.01);
    EXPECT_NEAR(Number(messier.at("delta")), -5.39, 0.01);
    // The aliases share one field, separated by bars.
    const auto aliases = SplitAt(RowsById("ongc-crossrefs.csv").at("NGC 1976").at("aliases"), '|');
    EXPECT_THAT(aliases, ::testing::Contains("Sh2-281"));
}

TEST(EmbeddedTables, M102IsTheSpindleGalaxyNgc5866) {
    // The identification must agree in both directions, from the NGC row to M102 and from the
    // Messier row back.
    EXPECT_EQ(RowsById("NGC-IC.csv").at("NGC 5866").at("Messier"), "M102");
    EXPECT_EQ(RowsById("Messier.csv").at("M102").at("NGC/IC"), "NGC 5866");
}

TEST(EmbeddedTables, CaldwellRowsRunFromOneWithThePerseusDoubleClusterAsOneRow) {
    const auto lines = Lines(TableText("caldwell.csv"));
    ASSERT_EQ(lines.size(), 110u);
    const auto c14 = CatalogTable::SplitCsv(lines[14]);
    EXPECT_EQ(c14[0], "The Perseus Double Cluster (Caldwell 14)");
    // Between NGC 869 (02h19m) and NGC 884 (02h22m).
    EXPECT_EQ(c14[3].substr(0, 5), "+57\xC2\xB0");
    EXPECT_EQ(c14[2].substr(0, 4), "02h2");
    EXPECT_EQ(CatalogTable::SplitCsv(lines[1])[0], "Polarissima Cluster (NGC 188)");
    EXPECT_EQ(CatalogTable::SplitCsv(lines[1])[4], "Cepheus");
    EXPECT_EQ(CatalogTable::SplitCsv(lines[41])[0], "Hyades (Mel 25)");
    EXPECT_EQ(CatalogTable::SplitCsv(lines[41])[4], "Taurus");
}

TEST(EmbeddedTables, NamedStarsArePlacedFromHipparcos) {
    // The stars are keyed by common name here, since the table's own id doesn't tell which star a
    // row holds. If two rows shared a name, the later one would replace the earlier.
    std::map<std::string, std::map<std::string, std::string>> byName;
    for (const auto& [id, row] : RowsById("NamedStars.csv")) {
        byName[row.at("Common name")] = row;
    }
    const auto sirius = byName.at("Sirius");
    EXPECT_EQ(sirius.at("HIP"), "32349");
    EXPECT_NEAR(Number(sirius.at("alpha")), 101.287, 0.01);
    EXPECT_NEAR(Number(sirius.at("delta")), -16.716, 0.01);
    EXPECT_LT(Number(sirius.at("magnitude")), -1.0);
    const auto polaris = byName.at("Polaris");
    EXPECT_NEAR(Number(polaris.at("delta")), 89.264, 0.01);
}

TEST(EmbeddedTables, ConstellationFiguresAreEightyEightWithAboutNineHundredPoints) {
    const auto lines = Lines(TableText("constellations.csv"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "abbr;name;lines");
    // One header and 88 constellations.
    EXPECT_EQ(lines.size(), 89u);
    int points = 0;
    std::map<std::string, std::string> names;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = SplitAt(lines[i], ';');
        ASSERT_EQ(fields.size(), 3u) << lines[i];
        names[fields[0]] = fields[1];
        for (const auto& polyline : SplitAt(fields[2], '|')) {
            const auto polylinePoints = SplitAt(polyline, ' ');
            // ConstellationCatalog::Load drops a polyline with fewer than two points, so one in
            // the table would be lost from the figure without notice.
            EXPECT_GE(polylinePoints.size(), 2u) << fields[0];
            for (const auto& point : polylinePoints) {
                const auto coordinates = SplitAt(point, ',');
                // Fatal, because the next two lines read both coordinates.
                ASSERT_EQ(coordinates.size(), 2u) << fields[0] << ": " << point;
                const double ra = Number(coordinates[0]);
                const double dec = Number(coordinates[1]);
                // RA runs from 0 up to but not including 360, so a point on the zero meridian has
                // one spelling; both poles are allowed for Dec.
                EXPECT_TRUE(ra >= 0 && ra < 360 && dec >= -90 && dec <= 90) << fields[0] << ": " << point;
                // Counts points as written, so a vertex shared by two polylines counts twice.
                ++points;
            }
        }
    }
    EXPECT_GE(points, 800);
    EXPECT_LE(points, 1000);
    EXPECT_EQ(names.at("Ori"), "Orion");
    EXPECT_EQ(names.at("UMa"), "Ursa Major");
}

} // namespace
} // namespace halvorn
