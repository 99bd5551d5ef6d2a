/*
 * Checks the reader that turns comma-separated text into CatalogueStar values, by way of Parse for
 * text in memory and Read for a file. Well-formed lists are compared star by star. Malformed ones
 * must throw InvalidDataException with the exact message, which contains the name given to Parse
 * and, for a bad data line, its number.
 */
#include "solve/StarListCsv.h"

#include "common/ReaderErrors.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn {

inline void PrintTo(const CatalogueStar& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Column names match in any case and with blanks around them, unknown columns are ignored, and
// both line endings may be mixed. The first row holds id 1, mag 9.5, dec 41.1, ra 192.7 and
// becomes {192.7, 41.1, 9.5}. The last line needs no line end.
TEST(StarListCsv, ReadsTheNamedColumnsInAnyOrder) {
    const std::string text = "id, MAG ,Dec,RA,note\r\n"
                             "1,9.5,41.1,192.7,bright\r\n"
                             "\r\n"
                             "2, 11.25 , -89.999 , 0 ,\n"
                             "3,-1.46,-16.716,101.287,Sirius";
    EXPECT_THAT(StarListCsv::Parse(text, "stars.csv"),
                ElementsAre(CatalogueStar{192.7, 41.1, 9.5}, CatalogueStar{0, -89.999, 11.25},
                            CatalogueStar{101.287, -16.716, -1.46}));
    // A header without stars is a valid empty list; text without a header is an error.
    EXPECT_TRUE(StarListCsv::Parse("ra,dec,mag\n", "stars.csv").empty());
}

struct BadList {
    std::string Name;
    std::string Text;
    std::string Message;
};

class StarListCsvRefuses : public ::testing::TestWithParam<BadList> {};

TEST_P(StarListCsvRefuses, WithAMessageNamingTheLine) {
    EXPECT_THAT([&] { StarListCsv::Parse(GetParam().Text, "stars.csv"); },
                ThrowsMessage<InvalidDataException>(StrEq(GetParam().Message)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StarListCsvRefuses,
    ::testing::Values(
        BadList{"Empty", "", "stars.csv has no header line: a star list names its columns ra, dec and mag first"},
        BadList{"NoMagColumn", "ra,dec,vmag\n1,2,3\n", "stars.csv has no column \"mag\" in its header line"},
        BadList{"ShortLine", "ra,dec,mag\n1,2,3\n\n4,5\n",
                "Line 4 of stars.csv has 2 fields where its header line names 3"},
        BadList{"TrailingComma", "ra,dec,mag\n1,2,3\n1,2,3,\n",
                "Line 3 of stars.csv has 4 fields where its header line names 3"},
        BadList{"Text", "ra,dec,mag\n1,2,bright\n",
                "Line 2 of stars.csv: \"bright\" in column mag is not a finite number"},
        BadList{"Blank", "ra,dec,mag\n1,,3\n", "Line 2 of stars.csv: \"\" in column dec is not a finite number"},
        BadList{"NaN", "ra,dec,mag\nnan,2,3\n", "Line 2 of stars.csv: \"nan\" in column ra is not a finite number"},
        BadList{"DecBeyondPole", "ra,dec,mag\n1,90.5,3\n",
                "Line 2 of stars.csv: declination 90.5 lies outside -90 to 90 degrees"}),
    [](const auto& info) { return info.param.Name; });

TEST(StarListCsv, ReadsAFileAndNamesAMissingOne) {
    const testing::TempDir folder;
    const auto path = folder / "list.csv";
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // Read opens it.
    std::ofstream(path) << "ra,dec,mag\n10,20,5\n";
    EXPECT_THAT(StarListCsv::Read(path), ElementsAre(CatalogueStar{10, 20, 5}));
    EXPECT_THROW(StarListCsv::Read(folder / "missing.csv"), std::filesystem::filesystem_error);
}

} // namespace
} // namespace halvorn
