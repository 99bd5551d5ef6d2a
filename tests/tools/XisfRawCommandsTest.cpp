/*
 * Checks that hvtool's fits-info and fits-stats commands read XISF and camera raw files, and that
 * damaged XISF blocks are refused without a huge allocation. Each test writes its own input into a
 * temporary folder, either byte by byte in C++ or through a Python script, then runs the program
 * and compares its JSON or its error text. Tests are skipped where the raw library is missing or
 * the program cannot start under the memory limit.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// For calls that must succeed. On a failure stderr is reported first; parse then throws if the
// output is not JSON, which ends the test.
nlohmann::json RunHvtool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

// A 4 x 2 one-channel 16-bit XISF mosaic holding 1 ... 8, with a colour-filter pattern and an object name.
void WriteXisfMosaic(const std::filesystem::path& path) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xisf version=\"1.0\">"
                            "<Image geometry=\"4:2:1\" sampleFormat=\"UInt16\" location=\"attachment:4096:16\">"
                            "<Property id=\"Observation:Object:Name\" type=\"String\" value=\"M 94\"/>"
                            "<ColorFilterArray pattern=\"RGGB\" width=\"2\" height=\"2\"/></Image></xisf>";
    // The layout is an 8-byte signature, the XML length in 4 bytes, 4 zero bytes, then the XML
    // from offset 16.
    std::string file = "XISF0100";
    for (int i = 0; i < 4; ++i) {
        // Writes the length lowest byte first, whatever the byte order of the machine.
        file += static_cast<char>((xml.size() >> (8 * i)) & 0xFF);
    }
    file += std::string(4, '\0') + xml;
    // The padding puts the samples at offset 4096, where the XML's location says they are. The XML
    // has to stay below that, or resize would cut it off.
    file.resize(4096, '\0');
    for (std::uint16_t sample = 1; sample <= 8; ++sample) {
        // Each sample is two bytes, low byte first. Values up to 8 leave the high byte zero, and 8
        // samples fill the 16 bytes declared.
        file += static_cast<char>(sample);
        file += '\0';
    }
    std::ofstream(path, std::ios::binary) << file;
}

TEST(XisfRawCommands, InfoAndStatsReadXisfFiles) {
    TempDir folder;
    const auto path = folder / "mosaic.xisf";
    WriteXisfMosaic(path);

    const auto info = RunHvtool({"fits-info", path.string()});
    // The size reported is that after 2 x 2 binning: the 4 x 2 mosaic becomes 2 x 1, and RawWidth
    // keeps the 4.
    EXPECT_EQ(info["Width"], 2);
    EXPECT_EQ(info["Height"], 1);
    EXPECT_EQ(info["Bayer"], true);
    EXPECT_EQ(info["RawWidth"], 4);
    EXPECT_EQ(info["AnalysisBin"], 2);
    EXPECT_EQ(info["Header"]["BAYERPAT"], "RGGB");
    EXPECT_EQ(info["Header"]["OBJECT"], "M 94");
    EXPECT_EQ(info["Header"]["BITPIX"], "16");

    // The binned plane: the means of the cells (1, 2, 5, 6) and (3, 4, 7, 8).
    const auto stats = RunHvtool({"fits-stats", path.string()});
    EXPECT_EQ(stats["Data"]["Count"], 2);
    EXPECT_EQ(stats["Data"]["Min"], 3.5);
    EXPECT_EQ(stats["Data"]["Max"], 5.5);
}

TEST(XisfRawCommands, InfoAndStatsReadCameraRawFiles) {
    TempDir folder;
    const auto path = folder / "NGC7000_flat-dark_002.dng";
    // The script writes a 26 x 24 mosaic whose samples rise by 10, with tags for the camera, the
    // filter pattern and an exposure of 30/1 seconds.
    const auto written = RunPython(R"PY(
import sys
import numpy as np, tifffile
data = (np.arange(26 * 24).reshape(24, 26) * 10).astype('<u2')
tags = [(50706, 'B', 4, (1, 4, 0, 0), True), (271, 's', 0, 'Nikon', True), (272, 's', 0, 'D850', True),
        (33421, 'H', 2, (2, 2), True), (33422, 'B', 4, (1, 0, 2, 1), True), (33434, '2I', 1, (30, 1), True)]
tifffile.imwrite(sys.argv[1], data, photometric=32803, extratags=tags, subfiletype=0)
)PY",
                                   {path.string()});
    ASSERT_EQ(written.ExitCode, 0) << written.Errors;

    const ProcessResult probe = RunProcess(HVTOOL_PATH, {"fits-info", path.string()});
    // Only this message leads to a skip. Any other failure falls through to RunHvtool, which
    // reports it.
    if (probe.Errors.starts_with("RAW files need LibRaw: ")) {
        GTEST_SKIP() << probe.Errors;
    }
    const auto info = RunHvtool({"fits-info", path.string()});
    EXPECT_EQ(info["Width"], 13);
    EXPECT_EQ(info["Height"], 12);
    EXPECT_EQ(info["Bayer"], true);
    EXPECT_EQ(info["RawWidth"], 26);
    EXPECT_EQ(info["AnalysisBin"], 2);
    // G R / B G from the top: the bottom rows read B G, then G R.
    EXPECT_EQ(info["Header"]["BAYERPAT"], "BGGR");
    EXPECT_EQ(info["Header"]["INSTRUME"], "Nikon D850");
    EXPECT_EQ(info["Header"]["EXPTIME"], "30");
    // No tag gives the frame type, so it comes from "flat-dark" in the file name. The NGC7000
    // there is not taken as an object, as the last header check shows.
    EXPECT_EQ(info["Header"]["IMAGETYP"], "DARKFLAT");
    EXPECT_EQ(info["Header"]["RAWFORMAT"], "DNG");
    EXPECT_FALSE(info["Header"].contains("OBJECT"));

    // Samples 0, 10, ..., 6230: the binned plane's cell means run from 135 to 6095.
    const auto stats = RunHvtool({"fits-stats", path.string()});
    EXPECT_EQ(stats["Data"]["Count"], 156);
    // The first cell holds 0, 10, 260 and 270, so its mean is 540 / 4 = 135. The last holds 5960,
    // 5970, 6220 and 6230, which gives 6095.
    EXPECT_EQ(stats["Data"]["Min"], 135.0);
    EXPECT_EQ(stats["Data"]["Max"], 6095.0);

    const ProcessResult refused = RunProcess(HVTOOL_PATH, {"fits-info", (folder / "missing.cr2").string()});
    EXPECT_EQ(refused.ExitCode, 1);
}

// A block header declaring 2 GB over a few compressed bytes is refused as damaged without reserving the 2 GB: the
// reader runs here with 1 GB of address space.
TEST(XisfRawCommands, AHugeDeclaredBlockSizeReservesNoMemory) {
    TempDir folder;
    const auto mosaic = folder / "mosaic.xisf";
    WriteXisfMosaic(mosaic);
    const auto limited = [](const std::filesystem::path& path) {
        // The shell takes the program as $0 and the file as $1, so paths with spaces survive. exec
        // replaces the shell, so the exit code is hvtool's own. ulimit counts in units of 1024
        // bytes.
        return RunProcess("/bin/sh",
                          {"-c", "ulimit -v 1000000 && exec \"$0\" fits-info \"$1\"", HVTOOL_PATH, path.string()});
    };
    // An intact file is tried first: if even that fails, the limit is to blame and not the reader.
    const ProcessResult probe = limited(mosaic);
    if (probe.ExitCode != 0) {
        GTEST_SKIP() << "hvtool does not run in 1 GB of address space here (a sanitizer build): " << probe.Errors;
    }
    const std::vector<std::pair<std::string, std::string>> codecs = {{"zlib", "Truncated zlib data in XISF file"},
                                                                     {"zstd", "Corrupt zstd data in XISF file"},
                                                                     {"lz4", "Corrupt LZ4 data in XISF file"}};
    for (const auto& [codec, message] : codecs) {
        const auto path = folder / (codec + ".xisf");
        // The packed data is a sound stream of 128 bytes; just the declared size of 2000000000 is
        // wrong.
        const auto written = RunPython(R"PY(
import sys, zlib, zstandard, lz4.block
codec, path = sys.argv[1], sys.argv[2]
plain = bytes(range(32)) * 4
packed = {"zlib": lambda: zlib.compress(plain), "zstd": lambda: zstandard.ZstdCompressor().compress(plain),
          "lz4": lambda: lz4.block.compress(plain, store_size=False)}[codec]()
xml = ('<?xml version="1.0" encoding="UTF-8"?><xisf version="1.0"><Image geometry="4:4:1" sampleFormat="UInt16" '
       f'compression="{codec}:2000000000" location="attachment:4096:{len(packed)}"/></xisf>').encode()
head = b"XISF0100" + len(xml).to_bytes(4, "little") + bytes(4) + xml
open(path, "wb").write(head.ljust(4096, b"\0") + packed)
)PY",
                                       {codec, path.string()});
        ASSERT_EQ(written.ExitCode, 0) << written.Errors;
        const ProcessResult result = limited(path);
        EXPECT_EQ(result.ExitCode, 1) << codec;
        // Compares all of stderr, so a message about memory running out would fail the test.
        EXPECT_EQ(result.Errors, message + "\n") << codec;
    }
}

} // namespace
} // namespace halvorn
