/*
 * Runs hvtool as a child process to check how it tells filters apart and how it combines, splits,
 * blends and tunes stacks. Most tests draw small FITS files into a temporary folder from one
 * shared synthetic star field, run a subcommand on them, then check the exit code, the printed
 * JSON or error text and the files left behind. RunHvtool serves the runs whose JSON matters,
 * while RunProcess is called directly where a refusal or the error text is the point. Different
 * seeds and noise levels set the stacks apart, while the common field gives the lining up the same
 * stars to match. The last test does the same with real frames, and skips itself when they are
 * absent.
 */
#include "common/ChildProcess.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "support/Eventually.h"
#include "support/LoopbackServer.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;
namespace fs = std::filesystem;

// Several expected values below are written out for this size and not derived from it: the 160 x
// 120 preview, the patch at rows 150 to 179 and the "480×360" in a note. A change of the size has
// to change them as well.
const ColourField Layout{.Width = 480, .Height = 360, .StarCount = 90};

// A mono stack of the shared field: its sky, gain on the starlight and noise, with its cards.
std::string WriteStack(const TempDir& folder, const std::string& name, double sky, double gain, double noise,
                       unsigned seed, const FitsWriter::Cards& cards = {}, const ColourField& layout = Layout) {
    // The span below only points into this vector, so the vector has to stay alive until
    // WritePlanes returns; the same holds wherever spans are built over planes in these tests.
    const std::vector<float> plane = layout.Plane(sky, gain, noise, 1, seed);
    const std::span<const float> planes[] = {plane};
    const std::string path = (folder / name).string();
    FitsWriter::WritePlanes(path, planes, layout.Width, layout.Height, &cards);
    return path;
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns one. A wrong exit code is therefore recorded and the test goes on. Output is parsed
// only after exit 0; any other exit gives an object whose single entry is the error text.
Json RunHvtool(const std::vector<std::string>& arguments, int expectedExit = 0) {
    const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(run.ExitCode, expectedExit) << run.Errors;
    return run.ExitCode == 0 ? Json::parse(run.Output) : Json{{"Errors", run.Errors}};
}

// The answers are checked by index, so they must come in the order of the names. The flag changes
// the reading of the same kind of name: "Ha 7nm" has role H without it, while "Ha" with it has no
// role but DualBand 1, and "SII" gets DualBand 2. A plain "R" keeps its role under the flag.
TEST(FilterRoleCommand, ReadsNamesWithAndWithoutTheColourFlag) {
    const Json mono = RunHvtool({"filter-role", "Ha 7nm", "ZWO Duo-Band", "Baader R", "Lum"});
    ASSERT_EQ(mono.size(), 4U);
    EXPECT_EQ(mono[0], (Json{{"Name", "Ha 7nm"}, {"Role", "H"}, {"DualBand", 0}, {"RoleName", "Ha"}}));
    EXPECT_EQ(mono[1]["DualBand"], 1);
    EXPECT_TRUE(mono[1]["Role"].is_null());
    EXPECT_TRUE(mono[2]["Role"].is_null());
    EXPECT_EQ(mono[3]["RoleName"], "luminance");
    const Json colour = RunHvtool({"filter-role", "Ha", "SII", "R", "--colour-camera"});
    EXPECT_TRUE(colour[0]["Role"].is_null());
    EXPECT_EQ(colour[0]["DualBand"], 1);
    EXPECT_EQ(colour[1]["DualBand"], 2);
    EXPECT_EQ(colour[2]["Role"], "R");
}

// The 16-bit words of a TIFF the writer made: its data follows the 8-byte header.
std::vector<std::uint16_t> TiffWords(const fs::path& path, std::size_t count) {
    std::ifstream file(path, std::ios::binary);
    // The samples are read straight into memory, so the file must use the byte order of the
    // machine that runs the test. The count is in samples and not in pixels: 480 x 360 in three
    // colours takes 518,400 words. Words that a short file does not fill stay 0.
    file.seekg(8);
    std::vector<std::uint16_t> words(count);
    file.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(count * 2));
    return words;
}

TEST(CombineCommand, MakesAnRgbPictureFromThreeStacksOfDifferentSkiesGainsAndNoise) {
    const TempDir folder;
    const std::string red = WriteStack(folder, "r.fits", 300, 0.6, 3, 1);
    const std::string green = WriteStack(folder, "g.fits", 150, 1.0, 2, 2);
    const std::string blue = WriteStack(folder, "b.fits", 80, 1.7, 4, 3);
    const std::string out = (folder / "rgb.fits").string();
    const Json json = RunHvtool({"combine", "--palette", "rgb", "R=" + red, "G=" + green, "B=" + blue, "--out", out,
                           "--tiff", (folder / "rgb.tif").string(), "--png", (folder / "rgb.png").string(),
                           "--preview-width", "200"});
    EXPECT_EQ(json["Palette"]["Name"], "RGB");
    EXPECT_EQ(json["Available"], Json::array({"RGB"}));
    // The values drawn into the stacks have to come back from the measurement: a sky of 300 for
    // red and a noise of 4 for blue.
    EXPECT_NEAR(json["Skies"]["R"]["Level"].get<double>(), 300, 0.5);
    EXPECT_NEAR(json["Skies"]["B"]["Sigma"].get<double>(), 4, 0.4);
    EXPECT_THAT(json["Note"].get<std::string>(), StartsWith("star balance R \u00d7"));
    EXPECT_EQ(json["Width"], Layout.Width);
    const FitsImage linear = FitsReader::Read(out);
    ASSERT_EQ(linear.Planes.size(), 3U);
    // The rendered sky sits near 0.14 and neutral; the picture is upright (the last row of the file is the
    // first row of the planes).
    const std::size_t pixels = static_cast<std::size_t>(Layout.Width) * Layout.Height;
    const std::vector<std::uint16_t> words = TiffWords(folder / "rgb.tif", pixels * 3);
    std::vector<double> greens;
    // Takes every 97th pixel, 1,782 of the 172,800. As 97 shares no factor with the width of 480,
    // the samples move through the columns instead of falling into the same few. Colours are
    // interleaved, so i * 3 + 1 is the green of pixel i.
    for (std::size_t i = 0; i < pixels; i += 97) {
        greens.push_back(words[i * 3 + 1] / 65535.0);
    }
    // The median stands for the sky, since stars cover too few pixels to move it as they would
    // move a mean. nth_element puts just the middle value in its place, which is all that is read
    // afterwards.
    std::nth_element(greens.begin(), greens.begin() + greens.size() / 2, greens.end());
    EXPECT_NEAR(greens[greens.size() / 2], 0.14, 0.03);
    EXPECT_EQ(ReadPngHeader(folder / "rgb.png").Width, 160U); // 480 binned 3 x 3 to at most 200
    // Binning by 2 would leave 240 columns, more than the 200 allowed, so the factor goes up to 3:
    // 480 / 3 = 160 and 360 / 3 = 120.
    EXPECT_EQ(ReadPngHeader(folder / "rgb.png").Height, 120U);
}

struct MappingCase {
    const char* Label;
    const char* Palette;
    const char* Roles;   // the stacks given
    char Lit;            // the stack with a bright patch
    const char* Shows;   // the output channels it must show in, of "RGB"
};

class NarrowbandMappings : public ::testing::TestWithParam<MappingCase> {};

TEST_P(NarrowbandMappings, PutEachLineIntoItsColours) {
    const MappingCase& c = GetParam();
    const TempDir folder;
    std::vector<std::string> arguments{"combine", "--palette", c.Palette};
    unsigned seed = 1;
    for (const char* role = c.Roles; *role != 0; ++role) {
        // The seed also sets the sky, so the stacks start at 150, 200 and 250 in turn. The lines
        // thus differ in background as well as in noise, and a raw level would not tell which one
        // reached a channel.
        std::vector<float> plane = Layout.Plane(100.0 + 50 * seed, 1, 2, 1, seed);
        if (*role == c.Lit) {
            // Adds 300 to a square of 30 x 30 pixels, columns 200 to 229 and rows 150 to 179, in
            // the lit stack alone. Against a noise of 2 this is far above chance.
            for (int y = 150; y < 180; ++y) {
                for (int x = 200; x < 230; ++x) {
                    plane[static_cast<std::size_t>(y) * Layout.Width + x] += 300;
                }
            }
        }
        const std::span<const float> planes[] = {plane};
        const fs::path path = folder / fmt::format("{}.fits", *role);
        FitsWriter::WritePlanes(path, planes, Layout.Width, Layout.Height);
        arguments.push_back(fmt::format("{}={}", *role, path.string()));
        ++seed;
    }
    const std::string out = (folder / "out.fits").string();
    arguments.insert(arguments.end(), {"--out", out});
    const Json json = RunHvtool(arguments);
    EXPECT_EQ(json["Note"], "") << "narrowband palettes are not balanced";
    const FitsImage linear = FitsReader::Read(out);
    ASSERT_EQ(linear.Planes.size(), 3U);
    // The first point, column 215 and row 165, is the middle of the patch; the second, column 40
    // and row 40, is well away from it.
    const std::size_t inside = static_cast<std::size_t>(165) * Layout.Width + 215;
    const std::size_t outside = static_cast<std::size_t>(40) * Layout.Width + 40;
    for (int channel = 0; channel < 3; ++channel) {
        // Taking the difference of two points in the same channel cancels that channel's sky, so
        // one limit of 100 serves all the stacks.
        const double lift = linear.Planes[channel][inside] - linear.Planes[channel][outside];
        const bool shows = std::string_view(c.Shows).find("RGB"[channel]) != std::string_view::npos;
        // Compares in both directions: a channel named in Shows must rise and one left out must
        // not. With Shows "GB", a rise in red fails just as a flat green does.
        EXPECT_EQ(lift > 100, shows) << "RGB"[channel] << " rises by " << lift;
    }
}

// HOO has one row per line, and its OIII row expects two channels at once; SHO sends each of its
// three lines to one channel. The labels become part of the test names, so they must be unique and
// hold only letters and digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, NarrowbandMappings,
                         ::testing::Values(MappingCase{"HooHaIntoRed", "hoo", "HO", 'H', "R"},
                                           MappingCase{"HooOiiiIntoGreenAndBlue", "hoo", "HO", 'O', "GB"},
                                           MappingCase{"ShoSiiIntoRed", "sho", "SHO", 'S', "R"},
                                           MappingCase{"ShoHaIntoGreen", "sho", "SHO", 'H', "G"},
                                           MappingCase{"ShoOiiiIntoBlue", "sho", "SHO", 'O', "B"}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(CombineCommand, LrgbTakesTheLuminancesDetailAndOffersBothPalettes) {
    const TempDir folder;
    const std::string l = WriteStack(folder, "l.fits", 500, 3, 2, 4);
    const Json json = RunHvtool({"combine", "--palette", "lrgb", "L=" + l, "R=" + WriteStack(folder, "r.fits", 100, 1, 3, 1),
                           "G=" + WriteStack(folder, "g.fits", 120, 1, 3, 2),
                           "B=" + WriteStack(folder, "b.fits", 90, 1, 3, 3), "--out", (folder / "lrgb.fits").string()});
    // Red, green and blue are enough for plain RGB too, so both palettes are offered, with LRGB
    // first. Skies has an entry for each of the four stacks, the luminance included.
    EXPECT_EQ(json["Available"], Json::array({"LRGB", "RGB"}));
    EXPECT_EQ(json["Skies"].size(), 4U);
}

// The table is built before any test has its temporary folder, which is why the arguments carry a
// placeholder. Message is a part of the error text and need not be the whole of it.
struct RefusalCase {
    const char* Label;
    std::vector<std::string> Arguments; // after "combine"; {DIR} is the folder of the stacks
    const char* Message;
};

class CombineRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CombineRefusals, SayWhatIsWrongAndWriteNothing) {
    const TempDir folder;
    WriteStack(folder, "g.fits", 150, 1, 2, 2);
    WriteStack(folder, "r.fits", 150, 1, 2, 1);
    const std::vector<float> plane = Layout.Plane(100, 1, 2, 1, 4);
    // The same plane three times is enough here, because the refusal is about the number of planes
    // and not about their content.
    const std::span<const float> colour[] = {plane, plane, plane};
    FitsWriter::WritePlanes(folder / "colour.fits", colour, Layout.Width, Layout.Height);
    std::vector<std::string> arguments{"combine"};
    // Works on a copy of each argument, as the parameter itself is const. The 5 is the length of
    // "{DIR}": in "R={DIR}/r.fits" it is found at 2 and the folder's path takes its place. Just
    // the first placeholder in an argument is replaced.
    for (std::string argument : GetParam().Arguments) {
        if (const std::size_t at = argument.find("{DIR}"); at != std::string::npos) {
            argument.replace(at, 5, folder.Path().string());
        }
        arguments.push_back(argument);
    }
    const ProcessResult run = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_THAT(run.Errors, HasSubstr(GetParam().Message));
    EXPECT_FALSE(fs::exists(folder / "out.fits"));
}

// The test writes r.fits, g.fits and colour.fits before each run, so these inputs can be read and
// the refusal comes from the mistake in the row. The file missing.fits is left unwritten on
// purpose for the last row.
INSTANTIATE_TEST_SUITE_P(
    Table, CombineRefusals,
    ::testing::Values(
        RefusalCase{"MissingBlue",
                    {"--palette", "rgb", "R={DIR}/r.fits", "G={DIR}/g.fits", "--out", "{DIR}/out.fits"},
                    "The B channel is missing or of another size."},
        RefusalCase{"UnknownRole", {"--palette", "rgb", "X={DIR}/r.fits", "--out", "{DIR}/out.fits"}, "no role letter"},
        RefusalCase{"ReplacesAnInput",
                    {"--palette", "hoo", "H={DIR}/r.fits", "O={DIR}/g.fits", "--out", "{DIR}/g.fits"},
                    "would replace"},
        RefusalCase{"ColourStack",
                    {"--palette", "hoo", "H={DIR}/colour.fits", "O={DIR}/g.fits", "--out", "{DIR}/out.fits"},
                    "colour.fits is a colour picture: combine takes one mono stack per filter."},
        RefusalCase{"UnreadableFile",
                    {"--palette", "hoo", "H={DIR}/missing.fits", "O={DIR}/g.fits", "--out", "{DIR}/out.fits"},
                    "missing.fits"}),
    [](const auto& info) { return std::string(info.param.Label); });

// A solution about the picture's centre, as the solver writes it.
FitsWriter::Cards WcsCards(int width = Layout.Width, int height = Layout.Height) {
    // FITS counts pixel centres from 1, so the middle of n pixels is (n + 1) / 2: 240.5 for 480
    // columns and 180.5 for 360 rows. The scale is 0.0006 degrees, or 2.16 arcseconds, per pixel
    // with no rotation. The minus sign in CD1_1 makes right ascension fall as the column number
    // grows. Other tests look for 315.4, 68.16 and "NGC 7023" in their results, so these values
    // have to change together with them.
    return {{"CTYPE1", "RA---TAN"},
            {"CTYPE2", "DEC--TAN"},
            {"CRVAL1", "315.4"},
            {"CRVAL2", "68.16"},
            {"CRPIX1", fmt::format("{}", (width + 1) / 2.0)},
            {"CRPIX2", fmt::format("{}", (height + 1) / 2.0)},
            {"CD1_1", "-0.0006"},
            {"CD1_2", "0"},
            {"CD2_1", "0"},
            {"CD2_2", "0.0006"},
            {"OBJECT", "NGC 7023"}};
}

TEST(CombineCommand, SigintWhileTheCatalogueIsAskedStopsWithNothingWritten) {
    const TempDir folder;
    // Atomic because the server's callback sets it while the interrupter thread polls it.
    std::atomic<bool> asked = false;
    LoopbackServer server([&](const std::string&) {
        asked = true;
        // Promises 100,000 bytes but stops after 10, so hvtool is still waiting for the rest when
        // the signal comes.
        return LoopbackServer::Reply{.Body = std::string(100000, 'x'), .How = LoopbackServer::Delivery::Stall,
                                     .Sent = 10};
    });
    const std::string out = (folder / "rgb.fits").string();
    // The green stack alone carries a WCS, so the plate has to come from it. The host option sends
    // the catalogue query to the loopback server, and --folder names a folder that the test does
    // not create.
    const std::vector<std::string> arguments{
        "combine", "--palette", "rgb", "R=" + WriteStack(folder, "r.fits", 120, 1, 2, 1),
        "G=" + WriteStack(folder, "g.fits", 100, 1, 2, 2, WcsCards()), "B=" + WriteStack(folder, "b.fits", 90, 1, 2, 3),
        "--out", out, "--calibrate", "--gaia-hosts", server.Address("/viz"), "--folder", (folder / "no-db").string()};
    const UserFolders folders;
    ChildProcess hvtool(HVTOOL_PATH, arguments);
    // Finish holds this thread until hvtool has ended, so the signal has to be sent from another
    // one, started beforehand.
    std::thread interrupter([&] {
        // An event: the catalogue was asked (and its answer stalls for ever).
        Eventually([&] { return asked.load(); });
        ::kill(hvtool.Id(), SIGINT);
    });
    const ChildExit exit = hvtool.Finish({}, {}, {});
    // The thread uses asked and hvtool by reference and so must end before they go out of scope;
    // destroying a std::thread that was not joined would also end the whole test program.
    interrupter.join();
    // Without this check, an exit by signal would not prove that the stalled query was what got
    // interrupted.
    EXPECT_TRUE(asked) << "the combination asks the catalogue for the plate's stars";
    // 130 is the shell's convention for a program stopped by SIGINT: 128 + 2.
    EXPECT_EQ(exit.ExitCode, 130) << exit.Errors;
    EXPECT_THAT(exit.Errors, HasSubstr("cancelled"));
    EXPECT_FALSE(fs::exists(out));
    // The unfinished file under its temporary name has to be gone as well as the final one.
    EXPECT_FALSE(fs::exists(out + ".part"));
}

TEST(SplitDualBandCommand, SplitsTheLineFromTheOxygenAndTakesTheLeakOut) {
    const TempDir folder;
    // A colour stack: the line in red with 8 % of it leaking into green and 3 % into blue, OIII in green and blue.
    ColourField field = Layout;
    // Sky 0 and noise 0 leave the bare starlight, so the same light can be added to three planes
    // without adding the same noise to them.
    const std::vector<float> line = field.Plane(0, 1, 0, 1, 1);
    std::vector<std::vector<float>> planes{field.Plane(300, 0, 3, 1, 1), field.Plane(200, 0.4, 3, 1, 2),
                                           field.Plane(150, 0.4, 3, 1, 3)};
    // For a pixel where the line is 1000, red ends at 300 + 1000 = 1300, green at 200 + 400 + 80 =
    // 680 and blue at 150 + 400 + 30 = 580, before noise. The 400 is OIII, drawn at 0.4 of the
    // same starlight; the 80 and 30 are the leak.
    for (std::size_t i = 0; i < line.size(); ++i) {
        planes[0][i] += line[i];
        planes[1][i] += 0.08F * line[i];
        planes[2][i] += 0.03F * line[i];
    }
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    // The command line says nothing about the filter, so this card is the one place where the run
    // can find its name.
    const FitsWriter::Cards cards{{"FILTER", "Optolong L-eXtreme"}};
    FitsWriter::WritePlanes(folder / "duo.fits", spans, field.Width, field.Height, &cards);
    const Json json = RunHvtool({"split-dualband", (folder / "duo.fits").string(), "--line-out",
                           (folder / "line.fits").string(), "--oiii-out", (folder / "oiii.fits").string()});
    EXPECT_NEAR(json["LineSigma"].get<double>(), 3, 0.3);
    // Green and blue have independent noise of 3 each. Their plain average would have about 3 / √2
    // = 2.1, so a value below 3 shows that both went into the OIII picture.
    EXPECT_LT(json["OiiiSigma"].get<double>(), 3);
    EXPECT_THAT(json["Note"].get<std::string>(), StartsWith("Ha from the red; OIII from green and blue (blue \u00d7"));
    // A colour picture read back has three entries in Planes; none here means that the line was
    // written as a mono picture.
    EXPECT_EQ(FitsReader::Read(folder / "line.fits").Planes.size(), 0U);
    EXPECT_EQ(FitsReader::Read(folder / "oiii.fits").Width, field.Width);
}

TEST(HaBlendCommand, BlendsHaIntoRedAndTellsHowItWasMatched) {
    const TempDir folder;
    std::vector<std::vector<float>> rgb{Layout.Plane(120, 1, 2, 1, 1), Layout.Plane(100, 1, 2, 1, 2),
                                        Layout.Plane(80, 1, 2, 1, 3)};
    const std::vector<std::span<const float>> spans(rgb.begin(), rgb.end());
    FitsWriter::WritePlanes(folder / "rgb.fits", spans, Layout.Width, Layout.Height);
    // Ha is drawn with 0.3 of the red's gain and a sky of 50 against 120, so the two differ in
    // scale and in offset and there is something to match. The check on the note stops just before
    // the factor and leaves its value open.
    const std::string ha = WriteStack(folder, "ha.fits", 50, 0.3, 2, 4);
    const std::string out = (folder / "blend.fits").string();
    const Json json = RunHvtool({"ha-blend", (folder / "rgb.fits").string(), ha, out, "--k-ha", "0.5", "--options",
                           R"({"RedAmount": 1.0})"});
    EXPECT_THAT(json["Note"].get<std::string>(), StartsWith("Ha matched to the red (\u00d7"));
    EXPECT_EQ(FitsReader::Read(out).Planes.size(), 3U);
    // The mono Ha file takes the place of the colour picture, so the lack of three planes is the
    // reason for the refusal.
    const ProcessResult wrong = RunProcess(HVTOOL_PATH, {"ha-blend", ha, ha, (folder / "x.fits").string()});
    EXPECT_EQ(wrong.ExitCode, 1);
    EXPECT_THAT(wrong.Errors, HasSubstr("The picture to blend into needs red, green and blue."));
}

// A narrowband colour picture of the shared field: red brighter than green and blue, each with its own noise.
std::string WriteNarrowband(const TempDir& folder) {
    std::vector<std::vector<float>> planes{Layout.Plane(120, 1, 3, 1, 1), Layout.Plane(60, 0.5, 3, 1, 2),
                                           Layout.Plane(50, 0.5, 3, 1, 3)};
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder / "nb.fits").string();
    FitsWriter::WritePlanes(path, spans, Layout.Width, Layout.Height);
    return path;
}

// Note is compared in full, so its wording, decimals and order of the lines all count. Unchanged
// says whether the planes written must equal those read, value for value.
struct TuneCase {
    const char* Name;
    std::vector<std::string> Flags;
    const char* Note;
    bool Unchanged;
};

class NarrowbandTuneCommand : public ::testing::TestWithParam<TuneCase> {};

TEST_P(NarrowbandTuneCommand, WritesTheTunedPictureAndItsNote) {
    const TuneCase& c = GetParam();
    const TempDir folder;
    const std::string in = WriteNarrowband(folder);
    const std::string out = (folder / "tuned.fits").string();
    std::vector<std::string> arguments{"nb-tune", in, out};
    arguments.insert(arguments.end(), c.Flags.begin(), c.Flags.end());
    const Json json = RunHvtool(arguments);
    EXPECT_EQ(json["Note"], c.Note);
    // The input is read back from its file, so both pictures have gone through the same writing
    // and reading and can be compared exactly.
    const FitsImage before = FitsReader::Read(in);
    const FitsImage after = FitsReader::Read(out);
    ASSERT_EQ(after.Planes.size(), 3U);
    EXPECT_EQ(after.Width, Layout.Width);
    // Also fails when a row that should alter the picture leaves it as it was.
    EXPECT_EQ(after.Planes == before.Planes, c.Unchanged);
    EXPECT_FALSE(fs::exists(out + ".part"));
}

// The neutral row has to set ChromaSmooth to 0 itself: the second row gives no options and reports
// 50 %, which is the default. In the third row GainSii 20 is told as 20.00 and SmoothHa 0.4 as 40
// %. The HOO note names two lines, the SHO notes three.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowbandTuneCommand,
    ::testing::Values(
        TuneCase{"Neutral",
                 {"--palette", "hoo", "--options", R"({"ChromaSmooth": 0})"},
                 "gain Ha 1.00, OIII 1.00 \u00b7 colour noise 0 % \u00b7 smooth Ha 0 %, OIII 0 %",
                 true},
        TuneCase{"ColourSmoothing",
                 {"--palette", "sho", "--bin", "4"},
                 "gain SII 1.00, Ha 1.00, OIII 1.00 \u00b7 colour noise 50 % \u00b7 smooth SII 0 %, Ha 0 %, OIII 0 %",
                 false},
        TuneCase{"Gains",
                 {"--palette", "sho", "--options", R"({"ChromaSmooth": 0, "GainSii": 20, "SmoothHa": 0.4})"},
                 "gain SII 20.00, Ha 1.00, OIII 1.00 \u00b7 colour noise 0 % \u00b7 smooth SII 0 %, Ha 40 %, OIII 0 %",
                 false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(NarrowbandTuneCommandRefusal, SaysWhatIsWrong) {
    const TempDir folder;
    const std::string in = WriteNarrowband(folder);
    const std::string mono = WriteStack(folder, "mono.fits", 50, 1, 2, 4);
    const std::string out = (folder / "x.fits").string();
    // Each row has one thing wrong. A missing palette and "rgb", which is no narrowband palette,
    // both end in the usage text; a bin of 0 lies just under the lowest value allowed; the last
    // row names its input as the output.
    const struct {
        std::vector<std::string> Arguments;
        const char* Error;
    } cases[] = {
        {{"nb-tune", mono, out, "--palette", "hoo"}, "The picture to tune needs red, green and blue."},
        {{"nb-tune", in, out}, "usage: hvtool nb-tune"},
        {{"nb-tune", in, out, "--palette", "rgb"}, "usage: hvtool nb-tune"},
        {{"nb-tune", in, out, "--palette", "hoo", "--options", R"({"Gain": 2})"}, "unknown option"},
        {{"nb-tune", in, out, "--palette", "hoo", "--bin", "0"}, "--bin must be a whole number from 1 to 64"},
        {{"nb-tune", in, in, "--palette", "hoo"}, "which it is made from"},
    };
    for (const auto& c : cases) {
        const ProcessResult run = RunProcess(HVTOOL_PATH, c.Arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.Error;
        EXPECT_THAT(run.Errors, HasSubstr(c.Error));
    }
    // The rows that name this output share it, so one look after the loop covers them all.
    EXPECT_FALSE(fs::exists(out));
}

TEST(CombineFilesCommand, DescribesGuessesRolesAndLinesFilesUp) {
    const TempDir folder;
    // The red stack is a smaller frame of the same stars. The spread keeps the full 480 x 360, so
    // that the pattern stays the same in 460 x 350 pixels, and the shift of (-6, -8) is √(36 + 64)
    // = 10 pixels, the figure expected in the note.
    ColourField moved = Layout;
    moved.Width = 460;
    moved.Height = 350;
    moved.SpreadWidth = Layout.Width;
    moved.SpreadHeight = Layout.Height;
    moved.ShiftX = -6;
    moved.ShiftY = -8;
    // The files give their roles away in different ways: a letter at the end of the name, the same
    // with a FILTER card, and a colour word within the name. The name extra.fits holds no hint and
    // must get no role.
    const std::string green = WriteStack(folder, "NGC7023_G.fits", 150, 1, 2, 2, WcsCards());
    const std::string red = WriteStack(folder, "NGC7023_R.fits", 200, 1, 2, 1, {{"FILTER", "Red"}}, moved);
    const std::string blue = WriteStack(folder, "night2_blue_300s.fits", 100, 1, 2, 3);
    const std::string other = WriteStack(folder, "extra.fits", 100, 1, 2, 5);
    const Json described = RunHvtool({"combine-files", green, red, blue, other, "--palette", "rgb", "--describe-only"});
    ASSERT_EQ(described["Files"].size(), 4U);
    EXPECT_EQ(described["Files"][0]["Role"], "G");
    EXPECT_EQ(described["Files"][1]["Filter"], "Red");
    EXPECT_EQ(described["Files"][1]["Width"], 460);
    EXPECT_EQ(described["Files"][2]["Role"], "B");
    EXPECT_TRUE(described["Files"][3]["Role"].is_null());
    EXPECT_EQ(described["Files"][0]["Target"], "NGC 7023");
    // Describing alone must not combine anything, and the missing note shows that it did not.
    EXPECT_FALSE(described.contains("Note"));

    const UserFolders folders;
    const std::string out = (folder / "rgb.fits").string();
    // The file without a role is passed along again and must not stop the combination. The
    // catalogue host is a port on this machine, so no query goes out to the public service, and
    // the result must not depend on an answer.
    const Json combined = RunHvtool({"combine-files", green, red, blue, other, "--palette", "rgb", "--out", out,
                               "--gaia-hosts", "http://127.0.0.1:9/none"});
    EXPECT_THAT(combined["Note"].get<std::string>(),
                HasSubstr(" \u00b7 R moved 10 px, turned 0\u00b0 (460\u00d7350 onto 480\u00d7360)"));
    // Target, size and plate all come from the green stack, which has the cards and onto which the
    // red one was moved.
    EXPECT_EQ(combined["Target"], "NGC 7023");
    EXPECT_EQ(combined["Width"], 480);
    EXPECT_NEAR(combined["Plate"]["RaDeg"].get<double>(), 315.4, 1e-6);
    EXPECT_TRUE(fs::exists(out));

    const ProcessResult missing =
        RunProcess(HVTOOL_PATH, {"combine-files", green, red, "--palette", "lrgb", "--out", out});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_THAT(missing.Errors, HasSubstr("LRGB needs a luminance stack."));
    // Roles given by hand win over the guess: the file named as green becomes H, and extra.fits,
    // which had no role, becomes O. The letter may be in lower case.
    const ProcessResult overridden = RunProcess(
        HVTOOL_PATH, {"combine-files", green, other, "--palette", "hoo", "--role", green + "=H", "--role",
                      other + "=o", "--out", (folder / "hoo.fits").string()});
    EXPECT_EQ(overridden.ExitCode, 0) << overridden.Errors;
    // Progress is told on the error stream even when the run succeeds, which keeps the output free
    // for the JSON.
    EXPECT_THAT(overridden.Errors, HasSubstr("Lining up the OIII stack\u2026"));
}

// The real NGC 7023 night (the first four frames) stacked by hvtool stack, its planes saved as red, green and blue
// stack files as other software would, the red one cut smaller and moved, the green one given the WCS a solve
// would write: combined again by their file names.
TEST(CombineFilesRealNight, LinesTheSplitNgc7023StackUpAndCarriesThePlate) {
    const std::string frames = SharedDataFolder("osc-ngc7023");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared NGC 7023 frames are absent";
    }
    const TempDir folder;
    std::vector<std::string> stack{"stack", "--out", (folder / "ngc.fits").string()};
    // The directory is listed in no fixed order, so the frames may be stacked in any order. The
    // checks below therefore take the size from the finished stack and look at shifts between its
    // own planes.
    for (const auto& entry : fs::directory_iterator(frames)) {
        if (entry.path().filename().string().find("20240730") != std::string::npos) {
            stack.push_back(entry.path().string());
        }
    }
    // Stops the test here if stacking failed, since all that follows is cut from this file.
    ASSERT_EQ(RunProcess(HVTOOL_PATH, stack).ExitCode, 0);
    const FitsImage night = FitsReader::Read(folder / "ngc.fits");
    ASSERT_EQ(night.Planes.size(), 3U);
    const int width = night.Width;
    const int height = night.Height;
    FitsWriter::Cards cards{{"OBJECT", "NGC 7023"}};
    // Copies a window of w x h pixels that starts at (x0, y0) out of one plane. The window must
    // lie inside the picture, as nothing here checks it: the red one ends 33 columns and 25 rows
    // short of the far edges. Its first pixel is number 5 * width + 7 of the plane.
    const auto write = [&](const std::string& name, int plane, int x0, int y0, int w, int h,
                           const FitsWriter::Cards& extra) {
        std::vector<float> cut(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                cut[static_cast<std::size_t>(y) * w + x] =
                    night.Planes[plane][static_cast<std::size_t>(y + y0) * width + (x + x0)];
            }
        }
        const std::span<const float> planes[] = {cut};
        FitsWriter::WritePlanes(folder / name, planes, w, h, &extra);
        return (folder / name).string();
    };
    FitsWriter::Cards solved = cards;
    // The object's name is already among the cards, so it is skipped here to keep it from being
    // written twice. The real size is passed in so that the reference pixel is the centre of this
    // picture.
    for (const auto& card : WcsCards(width, height)) {
        if (card.first != "OBJECT") {
            solved.push_back(card);
        }
    }
    const std::string green = write("NGC7023_G.fits", 1, 0, 0, width, height, solved);
    const std::string blue = write("NGC7023_B.fits", 2, 0, 0, width, height, cards);
    // The red file starts 7 columns and 5 rows into the picture: its pixels lie (7, 5) from the green's.
    const std::string red = write("NGC7023_R.fits", 0, 7, 5, width - 40, height - 30, cards);
    const UserFolders folders;
    // Red is named first, yet the note must say that it was moved onto the full-size picture, so
    // the order of the arguments does not decide which stack is the reference.
    const Json json = RunHvtool({"combine-files", red, green, blue, "--palette", "rgb", "--out",
                                 (folder / "rgb.fits").string(), "--gaia-hosts", "http://127.0.0.1:9/none"});
    ASSERT_EQ(json["Files"].size(), 3U);
    EXPECT_EQ(json["Files"][0]["Role"], "R");
    EXPECT_EQ(json["Files"][1]["Role"], "G");
    EXPECT_EQ(json["Files"][2]["Role"], "B");
    const std::string note = json["Note"].get<std::string>();
    const std::string suffix = fmt::format(" ({}×{} onto {}×{})", width - 40, height - 30, width, height);
    EXPECT_THAT(note, HasSubstr(suffix));
    const std::size_t moved = note.find("R moved ");
    // Has to stop the test: npos + 8 would wrap round to 7 and the number would be read from the
    // wrong place.
    ASSERT_NE(moved, std::string::npos) << note;
    // The 8 is the length of "R moved "; stod then reads the number and stops at the text behind
    // it. The expected shift is √(49 + 25) = 8.6 pixels.
    const double shift = std::stod(note.substr(moved + 8));
    EXPECT_NEAR(shift, std::hypot(7.0, 5.0), 0.3) << note;
    EXPECT_EQ(json["Target"], "NGC 7023");
    EXPECT_EQ(json["Width"], width);
    EXPECT_NEAR(json["Plate"]["DecDeg"].get<double>(), 68.16, 1e-6);

    const ProcessResult noLuminance =
        RunProcess(HVTOOL_PATH, {"combine-files", red, green, blue, "--palette", "lrgb", "--out",
                                 (folder / "lrgb.fits").string()});
    EXPECT_EQ(noLuminance.ExitCode, 1);
    EXPECT_THAT(noLuminance.Errors, HasSubstr("LRGB needs a luminance stack."));
    // Binned 2 x 2: half the scale, which the lining up does not accept.
    std::vector<float> binned(static_cast<std::size_t>(width / 2) * (height / 2));
    // Halving the size in whole numbers drops the last column or row when the size is odd, so the
    // four pixels of a block are inside the picture.
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) {
                // k runs through the block row by row: k / 2 is the row and k % 2 the column, so k
                // = 2 is the left pixel of the lower row.
                sum += night.Planes[0][static_cast<std::size_t>(2 * y + k / 2) * width + 2 * x + k % 2];
            }
            // Dividing by 4 gives the mean, which keeps the sky at its level and leaves the scale
            // as the thing that is different.
            binned[static_cast<std::size_t>(y) * (width / 2) + x] = static_cast<float>(sum / 4);
        }
    }
    const std::span<const float> binnedPlanes[] = {binned};
    FitsWriter::WritePlanes(folder / "NGC7023_bin2_R.fits", binnedPlanes, width / 2, height / 2, &cards);
    const ProcessResult halfScale = RunProcess(
        HVTOOL_PATH, {"combine-files", (folder / "NGC7023_bin2_R.fits").string(), green, blue, "--palette", "rgb",
                      "--out", (folder / "bin.fits").string()});
    // The size of a star pattern has to agree too: stars at half the distance count as no match,
    // and the run is refused instead of the picture being enlarged.
    EXPECT_EQ(halfScale.ExitCode, 1);
    EXPECT_THAT(halfScale.Errors, HasSubstr("The red stack (NGC7023_bin2_R.fits) could not be lined up with the "
                                            "green stack: too few stars match."));
}

} // namespace
} // namespace halvorn
