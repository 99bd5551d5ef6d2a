/*
 * Tests hvvm's picture commands by running the program on small pictures made on the spot and
 * comparing its JSON, its error output and the pixels it hands on. Magick makes PNG inputs with
 * the convert tool, Shell runs hvvm where the environment or several processes matter, and Objects
 * splits the output into one value per command. The expected numbers follow from pixels chosen by
 * hand, so a changed input needs its expectations worked out again.
 */
#include "pictures/FitsWriter.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::ordered_json;

// The JSON objects hvvm printed, one per command.
std::vector<Json> Objects(const std::string& output) {
    std::vector<Json> objects;
    std::istringstream stream(output);
    // The white space is eaten first, so that the newline after the last object is not taken for
    // the start of another. Empty output gives an empty list.
    while (stream >> std::ws, stream.peek() != std::char_traits<char>::eof()) {
        // Reading from a stream stops at the end of one value.
        Json object;
        // An object may span several lines. Malformed JSON throws here, which fails the test.
        stream >> object;
        objects.push_back(std::move(object));
    }
    return objects;
}

// Returns nothing because ASSERT_EQ can be used only in a function returning void.
void Magick(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess("convert", arguments);
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
}

// Runs a shell script with the given variables; hvvm's path is $HVVM.
ProcessResult Shell(const std::string& script, const std::vector<std::string>& variables) {
    // With sh -c the argument after the script becomes $0. "hvvm-test" fills that place, so the
    // first of the variables is $1.
    std::vector<std::string> arguments{"-c", script, "hvvm-test"};
    arguments.insert(arguments.end(), variables.begin(), variables.end());
    return RunProcess("/bin/sh", arguments);
}

TEST(HvvmPicture, LoadPrintsSizesHeaderAndStatisticsOncePerCommand) {
    const UserFolders user; // the driver's view model keeps its settings and scan database here
    const TempDir folder;
    const auto ppm = folder / "pixels.ppm";
    // The lengths are given because the pixel bytes hold zeros, at which a plain C string would
    // end. The two pixels are white (255, 255, 255) and red (255, 0, 0).
    WriteBytes(ppm, std::string("P6\n2 1\n255\n", 11) + std::string("\xff\xff\xff\xff\x00\x00", 6));
    const auto png = folder / "pixels.png";
    Magick({ppm.string(), png.string()});

    const ProcessResult result =
        RunProcess(HVVM_PATH, {"picture", "load", png.string(), "--colour", ";", "picture", "load", png.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const std::vector<Json> objects = Objects(result.Output);
    ASSERT_EQ(objects.size(), 2U) << result.Output;
    const Json& colour = objects[0];
    EXPECT_EQ(colour["Width"], 2);
    EXPECT_EQ(colour["Height"], 1);
    // An ordered_json keeps its keys in order and compares them in order, so this checks the
    // sequence of the cards too.
    EXPECT_EQ(colour["Header"], (Json{{"IMAGETYP", "LIGHT"}, {"NAXIS1", "2"}, {"NAXIS2", "1"}}));
    // Data is the mean of the channels on a 16-bit scale: red gives (65535 + 0 + 0) / 3 = 21845,
    // and white gives 65535.
    EXPECT_EQ(colour["Data"]["Min"], 21845.0);
    EXPECT_EQ(colour["Data"]["Max"], 65535.0);
    ASSERT_EQ(colour["Planes"].size(), 3U);
    // Red is full in both pixels, so even its minimum is 65535. Green is full in one and zero in
    // the other, hence the mean of half.
    EXPECT_EQ(colour["Planes"][0]["Min"], 65535.0);
    EXPECT_EQ(colour["Planes"][1]["Mean"], 65535.0 / 2);
    // The second load lacks --colour: it leaves out the planes but has to give the same overall
    // statistics.
    EXPECT_FALSE(objects[1].contains("Planes"));
    EXPECT_EQ(objects[1]["Data"], colour["Data"]);
}

TEST(HvvmPicture, FailuresGoToStandardErrorWithExitCodeOne) {
    const UserFolders user; // the driver's view model keeps its settings and scan database here
    const TempDir folder;
    const auto text = folder / "notes.jpg";
    WriteBytes(text, "not a picture\n");
    const auto png = folder / "white.png";
    Magick({"-size", "3x3", "xc:white", png.string()});
    // Error is a part of the text expected on standard error. Printed is the number of objects
    // written before the failure: the ready command ahead of the missing file still prints its
    // one.
    struct Case {
        std::vector<std::string> Arguments;
        std::string Error;
        std::size_t Printed;
    };
    const std::vector<Case> cases{
        {{"picture", "load", text.string()}, "This is not a picture Veldrin can decode.", 0},
        {{"picture", "ready", png.string(), ";", "picture", "load", (folder / "missing.png").string()},
         "No such file or directory",
         1},
        {{"picture", "bake", png.string()}, "unknown command 'picture bake'", 0},
        {{"picture", "preview", png.string(), "out.png", "--width", "wide"}, "is not a whole number", 0},
        {{"picture"}, "usage: hvvm", 0},
    };
    for (const Case& given : cases) {
        // Names the arguments in a failure message, as the cases share the same checks.
        SCOPED_TRACE(fmt::format("{}", fmt::join(given.Arguments, " ")));
        const ProcessResult result = RunProcess(HVVM_PATH, given.Arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_NE(result.Errors.find(given.Error), std::string::npos) << result.Errors;
        EXPECT_EQ(Objects(result.Output).size(), given.Printed);
    }
}

// In the script $1 is hvvm, $2 the dark picture, $3 the bright one and $4 the preview. The
// semicolons are escaped so that the shell passes them to hvvm as arguments instead of ending the
// command there.
TEST(HvvmPicture, DeepDarkPicturesAreStretchedInThePreviewAndRunHeadlessWithoutADisplay) {
    const UserFolders user; // the driver's view model keeps its settings and scan database here
    const TempDir folder;
    const auto dark = folder / "dark.png";
    // Written with 16 bits because 1% to 3% of an 8-bit range would leave only a handful of grey
    // levels.
    Magick({"-size", "200x100", "gradient:gray(1%)-gray(3%)", "-depth", "16", dark.string()});
    const auto bright = folder / "bright.png";
    Magick({"-size", "200x100", "gradient:gray(30%)-gray(70%)", bright.string()});
    const auto preview = folder / "preview.png";

    // Without a platform, a display or a Wayland display, hvvm chooses the headless platform itself.
    const ProcessResult result = Shell(
        "unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; exec \"$1\" picture ready \"$2\" \\; picture ready \"$3\" "
        "\\; picture preview \"$2\" \"$4\" --width 50",
        {HVVM_PATH, dark.string(), bright.string(), preview.string()});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const std::vector<Json> objects = Objects(result.Output);
    ASSERT_EQ(objects.size(), 3U);
    // The dark gradient is not ready to show as it is, and its preview gets a curve; the bright
    // one is ready.
    EXPECT_EQ(objects[0]["Ready"], false);
    EXPECT_EQ(objects[1]["Ready"], true);
    EXPECT_EQ(objects[2]["Curve"], true);
    EXPECT_EQ(objects[2]["Width"], 50);
    // The height follows the picture's shape: 100 x 50 / 200 = 25.
    EXPECT_EQ(objects[2]["Height"], 25);
    const ProcessResult size = RunProcess("identify", {"-format", "%w %h", preview.string()});
    EXPECT_EQ(size.Output, "50 25");
    // No partly written file may be left beside the finished preview.
    EXPECT_FALSE(std::filesystem::exists(folder / "preview.png.part"));
}

// A copy made in a virtual X display pastes into another program (xclip) as the picture's high bytes.
TEST(HvvmPicture, ACopiedPicturePastesIntoAnotherProgram) {
    const UserFolders user; // the driver's view model keeps its settings and scan database here
    const TempDir folder;
    constexpr int Width = 5;
    constexpr int Height = 3;
    // Stored rows run bottom first: the bottom row holds the cases of rounding and holding to 0..65535.
    const std::vector<float> bottom{-5.0F, 70000.0F, 32767.5F, 32768.5F, std::numeric_limits<float>::quiet_NaN()};
    std::vector<std::vector<float>> planes(3, std::vector<float>(Width * Height));
    for (int plane = 0; plane < 3; ++plane) {
        for (int i = 0; i < Width * Height; ++i) {
            // The first five samples are the bottom row, the same in all three planes. The others
            // differ by place and plane, such as 1000 x (10 + 20) = 30000 at i = 10 in plane 2, so
            // a flipped row or swapped channel shows.
            planes[plane][i] = i < Width ? bottom[i] : static_cast<float>(1000 * (i + 10 * plane));
        }
    }
    const auto fits = folder / "finished.fits";
    // The spans only view the vectors in planes, which must stay alive and unresized until the
    // file is written.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    FitsWriter::WritePlanes(fits, spans, Width, Height);

    // Xvfb picks a free display and writes its number to descriptor 3, which is sent to a file;
    // the first loop waits about 10 seconds for it. An X selection is served by the program that
    // owns it, so the copy runs in the background with --hold and is killed only after xclip has
    // pasted. The second loop waits about 30 seconds for the closing brace of its JSON. The script
    // exits with xclip's status and sends the logs to standard error for the failure message.
    const std::string script = R"(
        folder=$1
        Xvfb -displayfd 3 -nolisten tcp 3>"$folder/display" 2>"$folder/xvfb.log" &
        xvfb=$!
        for i in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
        export DISPLAY=:$(cat "$folder/display")
        unset QT_QPA_PLATFORM WAYLAND_DISPLAY
        "$2" picture copy "$3" --hold 30 >"$folder/copied.json" 2>"$folder/hvvm.log" &
        copier=$!
        for i in $(seq 300); do grep -q '}$' "$folder/copied.json" 2>/dev/null && break; sleep 0.1; done
        xclip -selection clipboard -t image/png -o >"$folder/pasted.png"
        pasted=$?
        kill $copier $xvfb
        wait $copier $xvfb 2>/dev/null
        cat "$folder/copied.json" "$folder/hvvm.log" >&2
        exit $pasted
    )";
    const ProcessResult copy = Shell(script, {folder.Path().string(), HVVM_PATH, fits.string()});
    ASSERT_EQ(copy.ExitCode, 0) << copy.Errors;
    const Json copied = Json::parse(ReadBytes(folder / "copied.json"));
    EXPECT_EQ(copied, (Json{{"Copied", true}, {"Width", Width}, {"Height", Height}}));

    const ProcessResult pixels = RunProcess("convert", {(folder / "pasted.png").string(), "-depth", "8", "rgb:-"});
    ASSERT_EQ(pixels.ExitCode, 0) << pixels.Errors;
    // Raw RGB has no header: 5 x 3 pixels of three bytes are 45 bytes.
    ASSERT_EQ(pixels.Output.size(), static_cast<std::size_t>(Width * Height * 3));
    // Here y counts from the top, unlike the stored rows. The cast to an unsigned byte keeps
    // values such as 128 from turning negative where char is signed.
    const auto byteAt = [&](int x, int y, int channel) {
        return static_cast<int>(static_cast<std::uint8_t>(pixels.Output[(y * Width + x) * 3 + channel]));
    };
    // The bottom row pastes last: 0, 65535, 32768 (a half to even), 32768, and NaN as 0.
    const int expectedBottom[] = {0, 255, 128, 128, 0};
    for (int x = 0; x < Width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(byteAt(x, Height - 1, channel), expectedBottom[x]) << x;
        }
    }
    // The top row is stored last: samples 1000 x (10..14 + 10 x plane), their high bytes.
    for (int x = 0; x < Width; ++x) {
        for (int channel = 0; channel < 3; ++channel) {
            // For x = 0 in the first channel this is 10000 >> 8 = 39, and for x = 4 in the last
            // one 34000 >> 8 = 132.
            EXPECT_EQ(byteAt(x, 0, channel), (1000 * (2 * Width + x + 10 * channel)) >> 8);
        }
    }
}

} // namespace
} // namespace halvorn
