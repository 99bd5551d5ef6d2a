#include "GpuTestFrames.h"

#include "gpu/FitsFormat.h"

#include "common/ReaderErrors.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnwick {
namespace {

using testing::TemporaryFolder;
using testing::WriteHeaderBlocks;

std::string Card(const std::string& key, const std::string& value) {
    auto card = key;
    card.resize(8, ' ');
    return card + "= " + value;
}

struct HeaderCase {
    const char* Name;
    std::vector<std::string> Cards;
    double Exposure;
    int Planes;
    bool HasSaturate;
    bool IsMosaic;
    int BitPix;
};

TEST(FitsFormat, HeaderCardsGiveTheRecordsFields) {
    const std::vector<HeaderCase> cases{
        {"zero exposure keeps 1", {Card("EXPTIME", "0")}, 1, 1, false, false, 16},
        {"the last positive exposure wins", {Card("EXPTIME", "120"), Card("EXPOSURE", "60")}, 60, 1, false, false, 16},
        {"NAXIS3 of 0 gives one plane", {Card("NAXIS3", "0")}, 1, 1, false, false, 16},
        {"a cube with a pattern is no mosaic", {Card("NAXIS3", "3"), Card("BAYERPAT", "'RGGB'")}, 1, 3, false, false,
         16},
        {"a mosaic", {Card("BAYERPAT", "'rggb    '")}, 1, 1, false, true, 16},
        {"SATURATE 0 is none", {Card("SATURATE", "0")}, 1, 1, false, false, 16},
        {"SATURATE 60000", {Card("SATURATE", "60000")}, 1, 1, true, false, 16},
        {"BITPIX with a comment", {Card("BITPIX", "-32 / float")}, 1, 1, false, false, -32},
    };
    const TemporaryFolder folder;
    for (const auto& test : cases) {
        const auto path = (folder.Path / "h.fits").string();
        WriteHeaderBlocks(path, test.Cards, true);
        const auto metadata = FitsFormat::ParseHeaderFast(path);
        EXPECT_EQ(metadata.Exposure, test.Exposure) << test.Name;
        EXPECT_EQ(metadata.Planes, test.Planes) << test.Name;
        EXPECT_EQ(metadata.HasSaturate, test.HasSaturate) << test.Name;
        EXPECT_EQ(metadata.IsMosaic(), test.IsMosaic) << test.Name;
        EXPECT_EQ(metadata.BitPix, test.BitPix) << test.Name;
        EXPECT_EQ(metadata.DataOffset, 2880) << test.Name;
    }
}

TEST(FitsFormat, EndInTheThirdBlockAndQuotedValues) {
    const TemporaryFolder folder;
    const auto path = (folder.Path / "long.fits").string();
    std::vector<std::string> cards(80, "COMMENT filler");
    cards.push_back(Card("OBJECT", "'M 31/M 32' / the field"));
    cards.push_back(Card("OBSERVER", "'O''Hara'"));
    WriteHeaderBlocks(path, cards, true);
    const auto metadata = FitsFormat::ParseHeaderFast(path);
    EXPECT_EQ(metadata.DataOffset, 8640);
    EXPECT_EQ(metadata.Header.at("OBJECT"), "M 31/M 32");
    EXPECT_EQ(metadata.Header.at("observer"), "O'Hara");
}

TEST(FitsFormat, TruncatedHeadersAndPayloadsFailWithThePath) {
    const TemporaryFolder folder;
    const auto noEnd = (folder.Path / "noend.fits").string();
    WriteHeaderBlocks(noEnd, {Card("BITPIX", "16")}, false);
    EXPECT_THROW(
        {
            try {
                FitsFormat::ParseHeaderFast(noEnd);
            } catch (const halvorn::InvalidDataException& error) {
                EXPECT_EQ(std::string(error.what()), "Unexpected EOF while parsing FITS header: " + noEnd);
                throw;
            }
        },
        halvorn::InvalidDataException);
    std::vector<std::byte> payload(100);
    try {
        FitsFormat::ReadRawPayloadBytes(noEnd, 2800, payload);
        ADD_FAILURE() << "a short payload read";
    } catch (const halvorn::InvalidDataException& error) {
        EXPECT_EQ(std::string(error.what()), "Unexpected EOF reading FITS payload from " + noEnd + " at offset 2880");
    }
}

TEST(FitsFormat, GreenPositionsAndPlaneOffsets) {
    EXPECT_EQ(GreenPositions(BayerLayout{0, 0, 1, 1}), (std::array<int, 4>{0, 1, 1, 0}));
    EXPECT_EQ(GreenPositions(BayerLayout{0, 1, 1, 0}), (std::array<int, 4>{0, 0, 1, 1}));
    const auto offsets = PlaneOffsets(BayerLayout{0, 0, 1, 1}, true);
    EXPECT_EQ(offsets[0], (PlaneOffset{-0.25, -0.25}));
    EXPECT_EQ(offsets[1], (PlaneOffset{0, 0}));
    EXPECT_EQ(offsets[2], (PlaneOffset{0.25, 0.25}));
    EXPECT_EQ(PlaneOffsets(BayerLayout{0, 0, 1, 1}, false)[0], (PlaneOffset{0, 0}));
}

} // namespace
} // namespace tarnwick
