/*
 * Runs hvtool as a child process and checks its exit code, the JSON it prints, its error text and
 * the files it leaves. The pictures are synthetic and written to temporary folders, and the
 * catalogue mirrors that answer are loopback servers inside the test process. Tests that depend on
 * the user's data folder point XDG_DATA_HOME at an empty one around the child runs and unset it
 * before the first ASSERT, which could otherwise return early and leave it set for later tests.
 */
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "process/GaiaCone.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

constexpr int Width = 400;
constexpr int Height = 300;

// A colour field of Gaussian stars on a sky, the whole field moved by (dx, dy).
std::string WriteField(const TempDir& folder, const std::string& name, double dx, double dy) {
    // The fixed seed makes each call draw the same stars and the same noise, so two fields differ
    // only by the offset added after the draw: a star at (100, 100) lands on (103, 96) for a move
    // of (3, -4).
    std::mt19937 random(21);
    // The 20 pixel margin leaves stars at least 16 pixels from the edges after the moves used
    // here, so no star's 10 pixel disc is cut off.
    std::uniform_real_distribution<double> x(20, Width - 20);
    std::uniform_real_distribution<double> y(20, Height - 20);
    // The exponent is drawn evenly, which gives fluxes from 100 to 10000 with many more faint
    // stars than bright ones.
    std::uniform_real_distribution<double> logFlux(2, 4);
    struct Spot {
        double X, Y, Flux;
    };
    std::vector<Spot> spots;
    for (int i = 0; i < 90; ++i) {
        // Braced initialisers are evaluated left to right, so x, y and flux take their random
        // numbers in a fixed order.
        spots.push_back({x(random) + dx, y(random) + dy, std::pow(10.0, logFlux(random))});
    }
    std::normal_distribution<float> noise(0, 0.5f);
    std::vector<std::vector<float>> planes(3, std::vector<float>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        for (int column = 0; column < Width; ++column) {
            double value = 50;
            for (const Spot& spot : spots) {
                const double r2 = (column - spot.X) * (column - spot.X) + (row - spot.Y) * (row - spot.Y);
                // With a variance of 2.25 (sigma 1.5 pixels) the profile has dropped to about
                // 2e-10 of its peak at 10 pixels, so skipping the rest saves time without a
                // visible edge.
                if (r2 < 100) {
                    // Dividing by 2π times the variance makes Flux the star's total: 10000 peaks
                    // at about 707 above the sky of 50, and 100 at about 7.
                    value += spot.Flux / (2 * M_PI * 2.25) * std::exp(-r2 / (2 * 2.25));
                }
            }
            // The planes share one signal, which makes the stars grey, but each draws its own
            // noise.
            for (auto& plane : planes) {
                plane[row * Width + column] = static_cast<float>(value) + noise(random);
            }
        }
    }
    // The spans only view the planes, which must stay alive and unresized until the file is
    // written.
    const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
    const std::string path = (folder.Path() / name).string();
    FitsWriter::WritePlanes(path, spans, Width, Height);
    return path;
}

TEST(AlignCommand, LinesAShiftedFieldUpOnItsReference) {
    const TempDir folder;
    const std::string reference = WriteField(folder, "ref.fits", 0, 0);
    const std::string moved = WriteField(folder, "moved.fits", 3.0, -4.0);
    const std::string out = (folder / "aligned.fits").string();
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"align", moved, reference, out});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["Moved"], true);
    // The shift reported is the one that brings the field back, hence the opposite sign to the (3,
    // -4) it was written with.
    EXPECT_NEAR(json["ShiftX"].get<double>(), -3.0, 0.1);
    EXPECT_NEAR(json["ShiftY"].get<double>(), 4.0, 0.1);
    EXPECT_NEAR(json["Scale"].get<double>(), 1, 1e-3);
    // The distance is the length of the shift, sqrt(9 + 16) = 5. The star count is taken from the
    // same JSON, so the test ties the two together without fixing how many stars match.
    EXPECT_EQ(json["Message"], fmt::format("Lined up on {} stars (moved 5 px, turned 0°).", json["Inliers"].get<int>()));
    EXPECT_EQ(FitsReader::Read(out).Planes.size(), 3u);

    // Lining a picture up on itself is the no-move case, which has its own message.
    const ProcessResult same = RunProcess(HVTOOL_PATH, {"align", reference, reference, (folder / "same.fits").string()});
    ASSERT_EQ(same.ExitCode, 0) << same.Errors;
    EXPECT_EQ(nlohmann::json::parse(same.Output)["Message"], "The pictures are on the same pixels.");
    EXPECT_EQ(nlohmann::json::parse(same.Output)["Moved"], false);
}

// A flat plane offers nothing to match, and the refusal must come before any output file exists.
TEST(AlignCommand, StarlessPictureIsRefusedAndNothingWritten) {
    const TempDir folder;
    const std::vector<float> flat(Width * Height, 10.0f);
    const std::vector<std::span<const float>> spans{flat};
    const std::string empty = (folder / "empty.fits").string();
    FitsWriter::WritePlanes(empty, spans, Width, Height);
    const std::string out = (folder / "aligned.fits").string();
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"align", empty, WriteField(folder, "ref.fits", 0, 0), out});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("Too few stars match to line the pictures up."), std::string::npos) << result.Errors;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ColourCalibrateCommand, FallsBackWithoutADatabaseAndRefusesMono) {
    const TempDir folder;
    const TempDir data;
    const std::string field = WriteField(folder, "field.fits", 0, 0);
    const std::string out = (folder / "calibrated.fits").string();
    ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    // The host lies in an address block reserved for documentation, so no real catalogue is
    // involved. With an empty data folder there is no star database either, and that is the reason
    // the fallback must give.
    const ProcessResult result = RunProcess(HVTOOL_PATH, {"colour-calibrate", field, out, "--gaia-hosts", "http://192.0.2.1/x"});
    const std::vector<float> flat(Width * Height, 10.0f);
    const std::vector<std::span<const float>> spans{flat};
    const std::string mono = (folder / "mono.fits").string();
    FitsWriter::WritePlanes(mono, spans, Width, Height);
    const std::string monoOut = (folder / "mono-out.fits").string();
    // This run stays inside the XDG_DATA_HOME bracket as well. One plane is enough to be refused,
    // whatever its stars.
    const ProcessResult refused = RunProcess(HVTOOL_PATH, {"colour-calibrate", mono, monoOut});
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto json = nlohmann::json::parse(result.Output);
    EXPECT_EQ(json["UsedMode"], "StellarLocus");
    EXPECT_EQ(json["FallbackReason"], "star database not loaded; used Planckian stellar locus");
    EXPECT_EQ(json["Plate"], nullptr);
    EXPECT_NE(result.Errors.find("Measuring unsaturated stars across the frame…"), std::string::npos);
    EXPECT_EQ(FitsReader::Read(out).Planes.size(), 3u);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_NE(refused.Errors.find("The picture cannot be colour-calibrated: it needs three planes and at least 20 "
                                  "unsaturated stars."),
              std::string::npos)
        << refused.Errors;
    EXPECT_FALSE(std::filesystem::exists(monoOut));
}

TEST(SpccModelCommand, GivesRatiosAndHeaderGuesses) {
    const ProcessResult ratios =
        RunProcess(HVTOOL_PATH, {"spcc-model", "--ratios", "0.818", "1.15", "--options", R"({"Mode":"Pcc"})"});
    ASSERT_EQ(ratios.ExitCode, 0) << ratios.Errors;
    const auto json = nlohmann::json::parse(ratios.Output);
    // A colour of 0.818 is the neutral point of the default white, so its ratio is 1; the redder
    // 1.15 must give more red than green.
    EXPECT_DOUBLE_EQ(json["Ratios"][0]["Rg"].get<double>(), 1.0);
    EXPECT_GT(json["Ratios"][1]["Rg"].get<double>(), 1.0);

    // The sensor is given as a number where a name is expected, which must fail the command.
    const ProcessResult wrong = RunProcess(HVTOOL_PATH, {"spcc-model", "--ratios", "1", "--options", R"({"Sensor":1})"});
    EXPECT_EQ(wrong.ExitCode, 1);
}

TEST(SpccModelCommand, GuessesTheSensorAndFiltersFromTheHeaderOfAnyFrame) {
    struct Case {
        const char* Name;
        FitsWriter::Cards Cards;
        bool Colour;
        const char* Sensor;
        const char* Filters;
    };
    // Each case leaves the guess a different clue: a Bayer card although the file has one plane, a
    // pixel size beside a mono camera's name, a pixel size alone, and no cards at all with only
    // the caller's word.
    const std::vector<Case> cases{
        {"a colour camera's raw mosaic", {{"INSTRUME", "ZWO ASI2600MC Pro"}, {"BAYERPAT", "RGGB"}}, false,
         "SonyImx571Bsi", "SonyBayerOsc"},
        {"a mono camera by its pixel size", {{"INSTRUME", "ZWO ASI294MM"}, {"XPIXSZ", "4.63"}}, false,
         "SonyImx294Bsi", "BroadbandLrgb"},
        {"small pixels and no camera name", {{"XPIXSZ", "2.4"}}, false, "SonyImx183Bsi", "BroadbandLrgb"},
        {"a picture its caller knows is in colour", {}, true, "SonyImx571Bsi", "SonyBayerOsc"},
    };
    const TempDir folder;
    // The plane is flat and the same for all cases, so only the header cards and --colour can
    // change the guess.
    const std::vector<float> plane(64 * 48, 100.0f);
    const std::vector<std::span<const float>> spans{plane};
    for (const Case& c : cases) {
        const std::string path = (folder / "frame.fits").string();
        FitsWriter::WritePlanes(path, spans, 64, 48, &c.Cards);
        std::vector<std::string> arguments{"spcc-model", "--guess", path};
        if (c.Colour) {
            arguments.push_back("--colour");
        }
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        // A failed run ends the whole test here, while a wrong guess below is reported and the
        // remaining cases still run.
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Errors;
        const auto options = nlohmann::json::parse(result.Output)["Options"];
        EXPECT_EQ(options["Sensor"], c.Sensor) << c.Name;
        EXPECT_EQ(options["Filters"], c.Filters) << c.Name;
        EXPECT_EQ(options["Mode"], "Spcc") << c.Name;
    }
}

TEST(GaiaConeCommand, AsksTheMirrorsAndKeepsTheAnswer) {
    // Fifteen rows follow, from RA 10.00 to 10.14 and magnitude 9 to 10.4. The last two columns
    // are empty, which is why TeffK is expected to be null.
    std::string answer = "RA_ICRS\tDE_ICRS\tGmag\tBP-RP\tTeff\tE(BP-RP)\n";
    for (int i = 0; i < 15; ++i) {
        answer += fmt::format("{}\t{}\t{}\t0.8\t\t\n", 10 + i * 0.01, 20, 9 + i * 0.1);
    }
    // The failing mirror is listed first, so a good result proves that the command moved on to the
    // next one.
    LoopbackServer failing([](const std::string&) { return LoopbackServer::Reply{.Status = 500}; });
    // The reply is built from a captured reference; the answer is declared before the server and
    // therefore outlives it.
    LoopbackServer answering([&](const std::string&) { return LoopbackServer::Reply{.Body = answer}; });
    const TempDir data;
    const std::vector<std::string> command{
        "gaia-cone", "10", "20", "0.3", "--gaia-hosts",
        fmt::format("{},{}", failing.Address("/viz-bin/asu-tsv"), answering.Address("/viz-bin/asu-tsv")),
        "--attempt-seconds", "2"};
    // The child takes the cache folder from its environment; this test's own process never reads it.
    ::setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    const ProcessResult first = RunProcess(HVTOOL_PATH, command);
    // The same command in the same data folder must now be served from the file the first run
    // kept.
    const ProcessResult second = RunProcess(HVTOOL_PATH, command);
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(first.ExitCode, 0) << first.Errors;
    const auto json = nlohmann::json::parse(first.Output);
    EXPECT_EQ(json["Count"], 15);
    EXPECT_EQ(json["FromCache"], false);
    EXPECT_EQ(json["Stars"][0]["TeffK"], nullptr);
    EXPECT_EQ(json["Query"], GaiaCone::QueryText(10, 20, 0.3));
    // The cache file's name carries 40 and 80, four times the centre's 10 and 20.
    EXPECT_EQ(json["CachePath"], (data.Path() / "Halvorn/gaia-cache/gaia_dr3_40_80_r2.tsv").string());
    EXPECT_EQ(nlohmann::json::parse(second.Output)["FromCache"], true);
    // Exactly one request over both runs shows that the second did not ask this mirror again.
    EXPECT_EQ(answering.Requests("/viz-bin/asu-tsv" + GaiaCone::QueryText(10, 20, 0.3)), 1);
}

} // namespace
} // namespace halvorn
