/*
 * Writes small pictures with TiffWriter into a temporary directory and checks them at two levels.
 * The byte helpers walk the raw file from the header to the first directory and its entries, while
 * tiffdump and Python's tifffile act as independent readers that must agree on size and samples.
 * The byte checks expect little-endian files and read them in the host's own byte order, so both
 * must match. The remaining tests cover scaling by the peak, the fallback to mono and the size
 * refusal.
 */
#include "edit/TiffWriter.h"

#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace halvorn {
namespace {

using ::testing::HasSubstr;

// A file that cannot be opened gives an empty vector, not an error, so the size checks in the
// tests are what notice it.
std::vector<unsigned char> Bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Copies with memcpy because a value may start at an unaligned offset. The caller must keep at + 4
// within the file, as nothing is checked here.
std::uint32_t Long(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint16_t Short(const std::vector<unsigned char>& bytes, std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, 2);
    return value;
}

// The value field of the directory entry with this tag.
std::uint32_t EntryValue(const std::vector<unsigned char>& bytes, std::uint16_t tag) {
    // The header holds the directory's offset at byte 4. The directory is a 16-bit entry count
    // followed by 12-byte entries whose last 4 bytes, from byte 8, hold the value or its offset.
    const std::uint32_t directory = Long(bytes, 4);
    const int count = Short(bytes, directory);
    for (int i = 0; i < count; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        if (Short(bytes, entry) == tag) {
            return Long(bytes, entry + 8);
        }
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

// What tifffile reads back: the array's shape, its sample kind and its samples in file order.
nlohmann::json ReadWithTifffile(const std::filesystem::path& path) {
    const auto result = testing::RunPython(R"(
import sys, json, tifffile
data = tifffile.imread(sys.argv[1])
print(json.dumps({"Shape": list(data.shape), "Kind": data.dtype.kind, "Samples": data.flatten().tolist()}))
)",
                                           {path.string()});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

// The numbers follow from the layout of header, pixels, directory, then arrays. Colour16 has 8 +
// 36 pixel bytes, so its directory starts at 44; ten entries take 2 + 120 + 4 = 126 bytes, which
// puts the bits array at 170, and its three shorts end the file at 176.
struct LayoutCase {
    const char* Name;
    int Kind; // 0: 16-bit mono, 1: 16-bit colour, 2: float colour
    std::size_t FileBytes;
    std::uint32_t Directory;
    std::uint32_t BitsPerSample; // the value field: inline 16 or the array's offset
};

class TiffLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TiffLayout, ExampleFilesHaveTheirSizeAndReadBackEverywhere) {
    const LayoutCase& c = GetParam();
    testing::TempDir dir;
    const auto path = dir / "picture.tif";
    std::vector<double> expected;
    if (c.Kind == 2) {
        // Stored bottom-up: the file's first row is the stored last row.
        const std::vector<std::vector<float>> planes{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f},
                                                     {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.125f},
                                                     {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f}};
        EXPECT_EQ(TiffWriter::WriteFloat(path, planes, 3, 2), 1.0);
        // Rows swap and planes interleave, so the first samples expected are 0.4, 0.75 and 0.6:
        // the start of the stored last row in each plane.
        for (int row : {1, 0}) {
            for (int x = 0; x < 3; ++x) {
                for (const auto& plane : planes) {
                    expected.push_back(plane[row * 3 + x]);
                }
            }
        }
    } else {
        const int channels = c.Kind == 0 ? 1 : 3;
        StretchedImage image{.Pixels = {}, .Width = 3, .Height = 2, .Channels = channels};
        for (int i = 0; i < 6 * channels; ++i) {
            // The step of 10007 keeps the samples distinct, and from i = 7 on the colour case
            // wraps (70049 becomes 4513), so swapped bytes, channels or pixels would show.
            image.Pixels.push_back(static_cast<std::uint16_t>(i * 10007 % 65536));
            expected.push_back(image.Pixels.back());
        }
        TiffWriter::Write(path, image);
    }
    const auto bytes = Bytes(path);
    // Must stop the test on a mismatch, since the reads below index into the bytes unchecked.
    ASSERT_EQ(bytes.size(), c.FileBytes);
    EXPECT_EQ(bytes[0], 'I');
    EXPECT_EQ(bytes[1], 'I');
    EXPECT_EQ(Short(bytes, 2), 42);
    EXPECT_EQ(Long(bytes, 4), c.Directory);
    EXPECT_EQ(EntryValue(bytes, 258), c.BitsPerSample);
    EXPECT_EQ(EntryValue(bytes, 273), 8u);

    const auto dump = testing::RunProcess("tiffdump", {path.string()});
    EXPECT_EQ(dump.ExitCode, 0) << dump.Errors;
    EXPECT_THAT(dump.Output, HasSubstr("ImageWidth (256) LONG (4) 1<3>"));
    EXPECT_THAT(dump.Output, HasSubstr("ImageLength (257) LONG (4) 1<2>"));
    EXPECT_EQ(dump.Errors, "");

    const nlohmann::json read = ReadWithTifffile(path);
    EXPECT_EQ(read["Kind"], c.Kind == 2 ? "f" : "u");
    ASSERT_EQ(read["Samples"].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_FLOAT_EQ(read["Samples"][i].get<double>(), expected[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(, TiffLayout,
                         ::testing::Values(LayoutCase{"Mono16", 0, 146, 20, 16},
                                           LayoutCase{"Colour16", 1, 176, 44, 170},
                                           LayoutCase{"ColourFloat", 2, 230, 80, 218}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TiffWriter, FloatPlanesAbove1AreDividedByTheirPeakAndSayBy) {
    testing::TempDir dir;
    const auto path = dir / "layer.tif";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The peak of 4 ignores the NaN, which is written as 0. Divided and with its rows swapped, the
    // picture reads 0, 0.25, then 0.5, 1.
    const std::vector<std::vector<float>> planes{{2.0f, 4.0f, nan, 1.0f}};
    EXPECT_EQ(TiffWriter::WriteFloat(path, planes, 2, 2), 4.0);
    const nlohmann::json read = ReadWithTifffile(path);
    EXPECT_EQ(read["Samples"], nlohmann::json({0.0, 0.25, 0.5, 1.0}));
}

TEST(TiffWriter, TwoPlanesWriteTheFirstAsAMonoFile) {
    testing::TempDir dir;
    const auto path = dir / "two.tif";
    const std::vector<std::vector<float>> planes{{0.5f}, {0.25f}};
    TiffWriter::WriteFloat(path, planes, 1, 1);
    const auto bytes = Bytes(path);
    // Header, one float sample and a directory of eleven entries (2 + 132 + 4 = 138). With one
    // channel the values fit inside their entries, so no arrays follow.
    EXPECT_EQ(bytes.size(), 8u + 4 + 138);
    EXPECT_EQ(EntryValue(bytes, 277), 1u);
    EXPECT_EQ(EntryValue(bytes, 262), 1u);
    EXPECT_EQ(EntryValue(bytes, 339), 3u);
    EXPECT_EQ(ReadWithTifffile(path)["Samples"], nlohmann::json({0.5}));
}

TEST(TiffWriter, TooBigPicturesAreRefusedBeforeAFileExists) {
    testing::TempDir dir;
    const auto path = dir / "big.tif";
    // 40000 x 30000 x 3 samples of 2 bytes are 7.2 GB, beyond what 32-bit file offsets reach.
    // Pixels stays empty, so the refusal has to come from the dimensions alone.
    const StretchedImage big{.Pixels = {}, .Width = 40000, .Height = 30000, .Channels = 3};
    EXPECT_THROW(
        {
            try {
                TiffWriter::Write(path, big);
            } catch (const TiffTooBigException& e) {
                EXPECT_STREQ(e.what(), "The picture is too big for a TIFF file.");
                // Rethrown so that the enclosing EXPECT_THROW still sees the exception after its
                // text was checked.
                throw;
            }
        },
        TiffTooBigException);
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace halvorn
