/*
 * Runs FitsExtraCards::Arrange over a table of card lists and compares the result with the exact
 * list expected, so both the choice of cards and their order are checked. Two plain tests then ask
 * KindOf and WritesBare about single keywords. The parts are linked: the kind that KindOf gives a
 * reserved keyword explains why the table drops a value such as EQUINOX = J2000 and why OBJECT =
 * 42 must not be written bare.
 */
#include "pictures/FitsExtraCards.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

using Cards = FitsExtraCards::Cards;

// One row of the table. Given is the list as the caller passes it and Written is the whole
// expected result, so a card missing from Written is one that Arrange has to drop.
struct ArrangeCase {
    std::string Name;
    Cards Given;
    Cards Written;
};

class FitsExtraCardsArrange : public ::testing::TestWithParam<ArrangeCase> {};

// Cards compares as an ordered list, so a card that is kept but lands in the wrong place fails as
// well.
TEST_P(FitsExtraCardsArrange, KeepsWhatTheStandardAllowsInTheGivenOrder) {
    EXPECT_EQ(FitsExtraCards::Arrange(GetParam().Given), GetParam().Written);
}

// In the matrix case the alternate letter decides: PC1_1 goes because of CD1_1 and PC1_1B because
// of CD2_2B, while PC2_2A stays, since no CD card ends in A. In the wrong-kind case 30 February,
// hour 24 and a blank instead of the T are refused, but second 60 and the short form 30/07/05
// pass. A refused EQUINOX does not block the later valid one. The names at the end become part of
// the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitsExtraCardsArrange,
    ::testing::Values(
        ArrangeCase{"OrderKept",
                    {{"OBJECT", "M 31"}, {"exptime", "10"}, {"AIRMASS", "1.1"}},
                    {{"OBJECT", "M 31"}, {"EXPTIME", "10"}, {"AIRMASS", "1.1"}}},
        // The standard puts WCSAXES before every other WCS keyword; the camera wrote it after CDELT1.
        ArrangeCase{
            "AxisCountGoesFirst",
            {{"CDELT1", "-0.0006"}, {"CTYPE1", "RA---TAN"}, {"WCSAXES", "2"}, {"CTYPE1A", "X"}, {"WCSAXESA", "1"}},
            {{"WCSAXES", "2"}, {"WCSAXESA", "1"}, {"CDELT1", "-0.0006"}, {"CTYPE1", "RA---TAN"}, {"CTYPE1A", "X"}}},
        // A count below an axis some WCS card names is dropped (of PV only the first number is an axis).
        ArrangeCase{"ContradictedAxisCountDropped",
                    {{"WCSAXES", "2"}, {"CTYPE3", "FREQ"}, {"WCSAXESA", "3"}, {"PC1_2A", "0.5"}, {"PV1_3", "1"}},
                    {{"WCSAXESA", "3"}, {"CTYPE3", "FREQ"}, {"PC1_2A", "0.5"}, {"PV1_3", "1"}}},
        ArrangeCase{
            "PcMatrixBesideCdDropped",
            {{"PC1_1", "1"}, {"CD1_1", "1e-4"}, {"CDELT1", "1e-4"}, {"PC2_2A", "1"}, {"PC1_1B", "1"}, {"CD2_2B", "1"}},
            {{"CD1_1", "1e-4"}, {"CDELT1", "1e-4"}, {"PC2_2A", "1"}, {"CD2_2B", "1"}}},
        ArrangeCase{"StorageAndStructureLeftOut",
                    {{"BZERO", "32768"},      {"BSCALE", "1"},       {"BLANK", "0"},    {"CHECKSUM", "x"},
                     {"DATASUM", "1"},        {"XTENSION", "IMAGE"}, {"PCOUNT", "0"},   {"GCOUNT", "1"},
                     {"GROUPS", "T"},         {"naxis4", "1"},       {"TFIELDS", "1"},  {"TTYPE1", "COMPRESSED_DATA"},
                     {"TFORM1", "1PB"},       {"THEAP", "0"},        {"TCRPX2", "1"},   {"PTYPE1", "x"},
                     {"ZIMAGE", "T"},         {"ZNAXIS1", "931"},    {"ZTILE2", "1"},   {"ZCMPTYPE", "RICE_1"},
                     {"ZNAME1", "BLOCKSIZE"}, {"ZVAL1", "32"},       {"CONTINUE", "x"}, {"ZQUANTIZ", "NONE"},
                     {"TDIMMER", "4"}},
                    {{"TDIMMER", "4"}}},
        ArrangeCase{"BadKeywordsLeftOut",
                    {{"TOOLONGKEY", "1"}, {"BAD KEY", "1"}, {"", "1"}, {"Caf\xc3\xa9", "1"}, {"X_Y-1", "1"}},
                    {{"X_Y-1", "1"}}},
        ArrangeCase{
            "ValuesOfTheWrongKindLeftOut",
            {{"EQUINOX", "J2000"},
             {"CRVAL1", "T"},
             {"CRPIX1", "NaN"},
             {"EXTVER", "1.5"},
             {"DATE-OBS", "2024-07-30 22:44:36"},
             {"DATE", "30/07/2024"},
             {"DATE-END", "2024-02-30"},
             {"DATE-AVG", "2024-07-30T24:00:00"},
             {"DATE-LOC", ""},
             {"LATPOLE", std::string(71, '1')},
             {"OBJECT", "42"},
             {"EQUINOX", "2000"},
             {"DATE-BEG", "2024-02-29T23:59:60.25"},
             {"DATE", "30/07/05"}},
            {{"OBJECT", "42"}, {"EQUINOX", "2000"}, {"DATE-BEG", "2024-02-29T23:59:60.25"}, {"DATE", "30/07/05"}}},
        ArrangeCase{"LaterValueTakesTheEarlierPlace",
                    {{"OBJECT", "M 94"}, {"GAIN", "80"}, {"object", "M 31"}, {"HISTORY", "a"}, {"HISTORY", "b"}},
                    {{"OBJECT", "M 31"}, {"GAIN", "80"}, {"HISTORY", "a"}, {"HISTORY", "b"}}},
        ArrangeCase{"ControlCharactersDropped",
                    {{"NOTE", "a\tb\nc\x7f"}, {"EXPTIME", "1\x7f"}},
                    {{"NOTE", "abc"}, {"EXPTIME", "1"}}}),
    [](const auto& info) { return info.param.Name; });

// An indexed keyword is reserved only with its numbers complete: CTYPE2A is text, but CTYPE
// without an axis is free, and so is PC1, which lacks the second index that CD1_2 has. A free
// keyword puts no demand on its value.
TEST(FitsExtraCards, ReservedKeywordsHaveTheirKindsAndOthersAreFree) {
    EXPECT_EQ(FitsExtraCards::KindOf("OBJECT"), FitsValueKind::String);
    EXPECT_EQ(FitsExtraCards::KindOf("CTYPE2A"), FitsValueKind::String);
    EXPECT_EQ(FitsExtraCards::KindOf("PS1_0"), FitsValueKind::String);
    EXPECT_EQ(FitsExtraCards::KindOf("CD1_2"), FitsValueKind::Real);
    EXPECT_EQ(FitsExtraCards::KindOf("CDELT1"), FitsValueKind::Real);
    EXPECT_EQ(FitsExtraCards::KindOf("EQUINOX"), FitsValueKind::Real);
    EXPECT_EQ(FitsExtraCards::KindOf("WCSAXES"), FitsValueKind::Integer);
    EXPECT_EQ(FitsExtraCards::KindOf("DATE-OBS"), FitsValueKind::Date);
    EXPECT_EQ(FitsExtraCards::KindOf("EXPTIME"), FitsValueKind::Free);
    EXPECT_EQ(FitsExtraCards::KindOf("CTYPE"), FitsValueKind::Free);
    EXPECT_EQ(FitsExtraCards::KindOf("PC1"), FitsValueKind::Free);
}

// Bare means written without quotes. The value has to read as a number or a logical, so Infinity
// and the decimal comma in 1,5 fail. Its length counts too: a card has 80 characters and the value
// starts after the first 10, which leaves 70, so 71 digits do not fit. An empty value is bare for
// NOTE but not for OBJECT, which holds text.
TEST(FitsExtraCards, NumbersAndLogicalsAreBareUnlessTheKeywordHoldsText) {
    EXPECT_TRUE(FitsExtraCards::WritesBare("GAIN", "1e5"));
    EXPECT_TRUE(FitsExtraCards::WritesBare("ROWORDER", "T"));
    EXPECT_TRUE(FitsExtraCards::WritesBare("NOTE", ""));
    EXPECT_FALSE(FitsExtraCards::WritesBare("GAIN", "Infinity"));
    EXPECT_FALSE(FitsExtraCards::WritesBare("GAIN", "1,5"));
    EXPECT_FALSE(FitsExtraCards::WritesBare("GAIN", std::string(71, '1')));
    EXPECT_FALSE(FitsExtraCards::WritesBare("OBJECT", "42"));
    EXPECT_FALSE(FitsExtraCards::WritesBare("CTYPE3", "T"));
    EXPECT_FALSE(FitsExtraCards::WritesBare("OBJECT", ""));
}

} // namespace
} // namespace halvorn
