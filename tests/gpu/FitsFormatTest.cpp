/*
 * Writes small FITS headers to a temporary folder and checks the fields, data offset and error
 * messages that FitsFormat gets from them. Further tests cover the green cells and plane offsets
 * of a Bayer layout, and compare a real frame with what astropy reads from it, which needs the
 * shared data folder and Python.
 */
#include "GpuTestFrames.h"
#include "support/TempDir.h"

#include "gpu/FitsFormat.h"

#include "common/ReaderErrors.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace tarnwick {
namespace {

using halvorn::testing::TempDir;
using testing::WriteHeaderBlocks;

// Pads the key to the eight columns a FITS keyword takes, so BITPIX and 16 give "BITPIX  = 16". A
// longer key would be cut.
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
    // Fields that a case does not set show the defaults: an exposure of 1, one plane, no
    // saturation. The lower-case, space-padded pattern must still count as a mosaic.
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
    const TempDir folder;
    for (const auto& test : cases) {
        const auto path = (folder.Path() / "h.fits").string();
        // The last argument decides whether the header gets its END card. The same file is
        // overwritten for each case.
        WriteHeaderBlocks(path, test.Cards, true);
        const auto metadata = FitsFormat::ParseHeaderFast(path);
        EXPECT_EQ(metadata.Exposure, test.Exposure) << test.Name;
        EXPECT_EQ(metadata.Planes, test.Planes) << test.Name;
        EXPECT_EQ(metadata.HasSaturate, test.HasSaturate) << test.Name;
        EXPECT_EQ(metadata.IsMosaic(), test.IsMosaic) << test.Name;
        EXPECT_EQ(metadata.BitPix, test.BitPix) << test.Name;
        // Data start at the next multiple of 2,880 bytes, and these few cards fit in one block.
        EXPECT_EQ(metadata.DataOffset, 2880) << test.Name;
    }
}

TEST(FitsFormat, EndInTheThirdBlockAndQuotedValues) {
    const TempDir folder;
    const auto path = (folder.Path() / "long.fits").string();
    // A block holds 36 cards of 80 bytes, so 80 fillers run past the second block, which ends at
    // card 72. END then falls in the third, and data start at 3 * 2,880 = 8,640.
    std::vector<std::string> cards(80, "COMMENT filler");
    // The slash inside the quotes belongs to the value; only the one after the closing quote
    // starts a comment.
    cards.push_back(Card("OBJECT", "'M 31/M 32' / the field"));
    // A doubled quote inside a string stands for a single one.
    cards.push_back(Card("OBSERVER", "'O''Hara'"));
    WriteHeaderBlocks(path, cards, true);
    const auto metadata = FitsFormat::ParseHeaderFast(path);
    EXPECT_EQ(metadata.DataOffset, 8640);
    EXPECT_EQ(metadata.Header.at("OBJECT"), "M 31/M 32");
    // Looked up in lower case on purpose: header keys are found whatever their case.
    EXPECT_EQ(metadata.Header.at("observer"), "O'Hara");
}

TEST(FitsFormat, TruncatedHeadersAndPayloadsFailWithThePath) {
    const TempDir folder;
    const auto noEnd = (folder.Path() / "noend.fits").string();
    WriteHeaderBlocks(noEnd, {Card("BITPIX", "16")}, false);
    EXPECT_THROW(
        {
            try {
                FitsFormat::ParseHeaderFast(noEnd);
            } catch (const halvorn::InvalidDataException& error) {
                // EXPECT_THROW checks only the type, so the message is compared here and the
                // exception thrown on for it.
                EXPECT_EQ(std::string(error.what()), "Unexpected EOF while parsing FITS header: " + noEnd);
                throw;
            }
        },
        halvorn::InvalidDataException);
    std::vector<std::byte> payload(100);
    try {
        // From offset 2,800 the 2,880-byte file has 80 of the 100 bytes wanted. The error names
        // the offset where the data ran out, not the one where the read began.
        FitsFormat::ReadRawPayloadBytes(noEnd, 2800, payload);
        // Without this the test would pass when nothing is thrown.
        ADD_FAILURE() << "a short payload read";
    } catch (const halvorn::InvalidDataException& error) {
        EXPECT_EQ(std::string(error.what()), "Unexpected EOF reading FITS payload from " + noEnd + " at offset 2880");
    }
}

TEST(FitsFormat, GreenPositionsAndPlaneOffsets) {
    // The greens are the two cells of the 2x2 pattern that the layout leaves free: (0,0) and (1,1)
    // taken leaves (0,1) and (1,0).
    EXPECT_EQ(GreenPositions(BayerLayout{0, 0, 1, 1}), (std::array<int, 4>{0, 1, 1, 0}));
    EXPECT_EQ(GreenPositions(BayerLayout{0, 1, 1, 0}), (std::array<int, 4>{0, 0, 1, 1}));
    const auto offsets = PlaneOffsets(BayerLayout{0, 0, 1, 1}, true);
    // A cell at 0 or 1 lies half a pixel from the middle of the pattern, which halves to -0.25 or
    // 0.25. The two greens average out to 0.
    EXPECT_EQ(offsets[0], (PlaneOffset{-0.25, -0.25}));
    EXPECT_EQ(offsets[1], (PlaneOffset{0, 0}));
    EXPECT_EQ(offsets[2], (PlaneOffset{0.25, 0.25}));
    EXPECT_EQ(PlaneOffsets(BayerLayout{0, 0, 1, 1}, false)[0], (PlaneOffset{0, 0}));
}

TEST(FitsFormat, RealFramesReadAsAstropyReadsThem) {
    const std::string folder = halvorn::testing::SharedDataFolder("osc-ngc7023");
    if (folder.empty()) {
        GTEST_SKIP() << "no shared frames";
    }
    std::filesystem::path frame;
    // Directory order is unspecified, so the smallest path is taken to get the same frame on each
    // run.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".fit" && (frame.empty() || entry.path() < frame)) {
            frame = entry.path();
        }
    }
    ASSERT_FALSE(frame.empty());
    // The script indexes EXPTIME and BAYERPAT directly, so a frame without them ends in a Python
    // error and a nonzero exit code; only BZERO has a default.
    const auto result = halvorn::testing::RunPython(R"(
import json, sys
from astropy.io import fits
with fits.open(sys.argv[1]) as f:
    h = f[0].header
    print(json.dumps({"offset": f.fileinfo(0)["datLoc"], "bitpix": h["BITPIX"], "width": h["NAXIS1"],
                      "height": h["NAXIS2"], "bzero": float(h.get("BZERO", 0)), "exptime": float(h["EXPTIME"]),
                      "bayer": h["BAYERPAT"]}))
)",
                                                    {frame.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto expected = nlohmann::json::parse(result.Output);
    const auto metadata = FitsFormat::ParseHeaderFast(frame.string());
    EXPECT_EQ(metadata.DataOffset, expected["offset"].get<std::int64_t>());
    EXPECT_EQ(metadata.BitPix, expected["bitpix"].get<int>());
    EXPECT_EQ(metadata.Width, expected["width"].get<int>());
    EXPECT_EQ(metadata.Height, expected["height"].get<int>());
    EXPECT_EQ(metadata.BZero, expected["bzero"].get<float>());
    EXPECT_EQ(metadata.Exposure, expected["exptime"].get<double>());
    EXPECT_EQ(metadata.Header.at("BAYERPAT"), expected["bayer"].get<std::string>());
    EXPECT_TRUE(metadata.IsMosaic());
}

} // namespace
} // namespace tarnwick
