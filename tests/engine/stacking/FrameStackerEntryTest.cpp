/*
 * Checks which lists of frame files FrameStacker::CanStackOnGpu accepts, using files that hold a
 * FITS header and no pixels. Each table row is written to a temporary folder, its paths are
 * collected in the order listed, and the single verdict for the whole list is compared with the
 * expected one.
 */
#include "stacking/FrameStacker.h"

#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace halvorn {
namespace {

// A FITS primary header alone (the graphics card's test reads no pixels).
struct Header {
    int Bitpix = 16;
    std::vector<long long> Axes{4000, 3000};
};

void WriteHeader(const std::filesystem::path& path, const Header& header) {
    std::string text;
    const auto card = [&](const std::string& line) { text += fmt::format("{:<80}", line); };
    card("SIMPLE  =                    T");
    card(fmt::format("BITPIX  = {:>20}", header.Bitpix));
    card(fmt::format("NAXIS   = {:>20}", header.Axes.size()));
    for (std::size_t i = 0; i < header.Axes.size(); ++i) {
        // The index is padded to three places so the keyword fills eight columns and the value
        // ends in column 30, as in the cards above.
        card(fmt::format("NAXIS{:<3d}= {:>20}", i + 1, header.Axes[i]));
    }
    card("END");
    // Pads to one FITS block of 2880 bytes: two axes make six cards, 480 characters, so 2400
    // spaces follow. More than 36 cards would be cut off.
    text.resize(2880, ' ');
    // The temporary stream closes at the end of this statement, so the header is on disk before
    // the paths are judged.
    std::ofstream(path, std::ios::binary) << text;
}

struct GpuCase {
    std::string Name;
    std::vector<std::pair<std::string, Header>> Files; // name and header; a header of BITPIX 0 writes a text file
    bool Expected;
};

class CanStackOnGpu : public ::testing::TestWithParam<GpuCase> {};

TEST_P(CanStackOnGpu, JudgesEveryFrameTheCardWouldRead) {
    testing::TempDir folder;
    std::vector<std::string> paths;
    for (const auto& [name, header] : GetParam().Files) {
        const auto path = folder / name;
        if (header.Bitpix == 0) {
            std::ofstream(path) << "not a picture\n";
        } else {
            WriteHeader(path, header);
        }
        paths.push_back(path.string());
    }
    EXPECT_EQ(FrameStacker::CanStackOnGpu(paths), GetParam().Expected);
}

// 4001 x 3001 is 12007001 pixels, an odd count, while 4000 x 3001 is even. The .xisf, .tif and
// .CR2 files hold a header that passes under a .fits name, so their refusal rests on the name
// alone.
INSTANTIATE_TEST_SUITE_P(
    FrameStacker, CanStackOnGpu,
    ::testing::Values(
        GpuCase{"EvenSixteenBitFrames", {{"a.FITS", {16, {4000, 3001}}}, {"b.fts", {16, {4000, 3001}}}}, true},
        GpuCase{"FloatFrames", {{"a.fit", {-32, {100, 80}}}, {"b.fits", {-32, {100, 80, 1}}}}, true},
        GpuCase{"AnOddPixelCount", {{"a.fits", {16, {4001, 3001}}}}, false},
        GpuCase{"EightBitSamples", {{"a.fits", {8, {100, 80}}}}, false},
        GpuCase{"ThirtyTwoBitIntegers", {{"a.fits", {32, {100, 80}}}}, false},
        GpuCase{"ALaterFrameOfEightBits", {{"a.fits", {16, {100, 80}}}, {"b.fits", {8, {100, 80}}}}, false},
        GpuCase{"ALaterColourCube", {{"a.fits", {16, {100, 80}}}, {"b.fits", {16, {100, 80, 3}}}}, false},
        GpuCase{"ALaterFrameThatIsNoPicture", {{"a.fits", {16, {100, 80}}}, {"b.fits", {0, {}}}}, false},
        GpuCase{"AFrameOfAnotherSize", {{"a.fits", {16, {100, 80}}}, {"b.fits", {16, {120, 80}}}}, true},
        GpuCase{"AnXisfFrame", {{"a.fits", {16, {100, 80}}}, {"b.xisf", {16, {100, 80}}}}, false},
        GpuCase{"ATiffFrame", {{"a.tif", {16, {100, 80}}}}, false},
        GpuCase{"ACameraRawFrame", {{"a.fits", {16, {100, 80}}}, {"b.CR2", {16, {100, 80}}}}, false}),
    [](const auto& info) { return info.param.Name; });

TEST(FrameStacker, NoFramesNeverGoToTheGraphicsCard) {
    // An empty list has no frame that could fail a check, so its refusal needs a test of its own.
    EXPECT_FALSE(FrameStacker::CanStackOnGpu({}));
}

} // namespace
} // namespace halvorn
