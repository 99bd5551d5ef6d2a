/*
 * Loads the whole file into memory, parses the text header through a stream and then takes the
 * binary samples from the same bytes by offset. DecodeToPnm puts a decoder run in front of that.
 */
#include "support/PnmFile.h"

#include "support/FitsFixture.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace halvorn::testing {

PnmPicture ReadPnm(const std::filesystem::path& path) {
    const std::string bytes = ReadBytes(path);
    std::istringstream in(bytes);
    std::string magic;
    PnmPicture picture;
    in >> magic >> picture.Width >> picture.Height >> picture.MaxValue;
    if (!in || (magic != "P5" && magic != "P6") || picture.MaxValue <= 0 || picture.MaxValue > 65535) {
        throw std::runtime_error("not a binary PGM or PPM file: " + path.string());
    }
    picture.Channels = magic == "P5" ? 1 : 3;
    const std::size_t count = static_cast<std::size_t>(picture.Width) * static_cast<std::size_t>(picture.Height) *
                              static_cast<std::size_t>(picture.Channels);
    const std::size_t sampleBytes = picture.MaxValue > 255 ? 2 : 1;
    // One white-space byte ends the header.
    const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
    if (bytes.size() < start + count * sampleBytes) {
        throw std::runtime_error("short PNM file: " + path.string());
    }
    picture.Samples.resize(count);
    for (std::size_t at = 0; at < count; ++at) {
        const auto byte = [&](std::size_t index) { return static_cast<std::uint8_t>(bytes[start + index]); };
        // Two-byte samples have the high byte first: 01 02 gives 258.
        picture.Samples[at] =
            sampleBytes == 1 ? byte(at) : static_cast<std::uint16_t>(byte(2 * at) << 8 | byte(2 * at + 1));
    }
    return picture;
}

PnmPicture DecodeToPnm(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& output) {
    const ProcessResult result = RunProcess(program, arguments);
    // EXPECT_EQ records the failure but carries on, so ReadPnm still runs and may throw as well.
    EXPECT_EQ(result.ExitCode, 0) << program << ": " << result.Errors;
    return ReadPnm(output);
}

} // namespace halvorn::testing
