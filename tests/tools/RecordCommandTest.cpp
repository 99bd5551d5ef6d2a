/*
 * Runs the tool's record command as a separate process on a small JSON file and checks its exit
 * code, standard output and error text. The fixture writes the text to a temporary folder and
 * hands the path to the tool, so a test sees only what a caller on the command line would see.
 * Good input, including a bare null, gives exit code 0 and one line in the stored form; bad input
 * gives exit code 1 and a message.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using ::testing::HasSubstr;

class RecordCommandTest : public ::testing::Test {
protected:
    // The file name is fixed, so a second call in one test replaces the first record; run the tool
    // on one text before writing the next. The unnamed stream closes at the end of its statement,
    // which puts the text on disk before the path is returned. Binary mode keeps line ends as
    // given.
    std::string Write(const std::string& text) const {
        const auto path = m_folder / "record.json";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    static ProcessResult Record(const std::string& path) { return RunProcess(HVTOOL_PATH, {"record", path}); }

private:
    TempDir m_folder;
};

// The stored form of a measured frame with special numbers, escaped texts, a field map and a plate solution.
constexpr const char* StoredText =
    R"({"Path":"/data/C\u00E9line/M31 \u0022Andromeda\u0022.fits","NStars":812,"UnsaturatedStars":790,)"
    R"("MedianFwhm":"NaN","PsfFwhm":2.5,"MoffatFwhm":null,"MoffatEccentricity":null,"AnalysisBin":2,)"
    R"("Measured":true,"MedianHfr":1.42,"HfrStDev":0.30000000000000004,"HfrStars":640,"CoherentEllip":1E-05,)"
    R"("PixelScale":1.25,"FwhmArcsec":3.12,"TrailAngle":172.5,"GhostStrength":null,"GhostDx":-3,"GhostDy":0,)"
    R"("SmearEllip":"Infinity","SmearAngle":0,"SmearNoise":null,"TailShift":null,"TailDx":0,"TailDy":0,)"
    R"("StreakExcess":null,"StreakZ":null,"StreakDx":0,"StreakDy":0,"StreakLength":0,)"
    R"("ShapeSignature":[0.5,"-Infinity",-0.0],"ShapeNoise":null,"ShapeDeviation":null,"WingShare":null,)"
    R"("WingRatio":null,"Field":{"Cols":1,"Rows":1,"Fwhm":[1],"E1":[0.0123],"E2":[-0.0045],"Count":[7]},)"
    R"("WEllipMedian":0,"FieldRotation":null,"NShapeStars":0,"SkyLevel":1021.4,"Pedestal":100,"SkyNoise":12.35,)"
    R"("Error":null,"Instrument":null,"Object":"M31","Filter":"Ha\u002BOIII","ExpTime":"300",)"
    R"("DateObs":"2024-10-05T22:14:03","PierSide":null,"Altitude":null,"Airmass":null,)"
    R"("Plate":{"RaDeg":10.6847,"DecDeg":41.2687,"PixelScaleArcsec":1.25,"RotationDeg":90,"FovWidthDeg":1.5,)"
    R"("FovHeightDeg":1,"Matched":42,"SensorWidth":4320,"SensorHeight":2880,"CdXX":0,"CdXY":-6.06E-06,)"
    R"("CdYX":6.06E-06,"CdYY":0,"HasWcs":true},"PlateVersion":"r2 file epoch 2016 stars 1200000",)"
    R"("ImageType":"Light","Width":3008,"Height":2008,"BitDepth":16,"Verdict":"bad",)"
    R"("Reasons":["FWHM 3.2\u2033 \u00D7 1.3"],"Warnings":[],"FwhmRatio":null,"HaloSpread":null,)"
    R"("HaloRatio":null,"HaloGlow":null,"HaloGlowRatio":null,"RigFwhmRatio":null,"StarRatio":null,)"
    R"("CloudGlow":null,"Transparency":null,"TransparencyLoss":null,"SkyRatio":1.4,"SkyNoiseRatio":null,)"
    R"("SessionSize":24,"SessionUnchecked":false,"CloudUnchecked":false,"BackgroundNoise":11.9,)"
    R"("CnnBadFraction":null,"CnnMeanBadProb":null,"CnnPatches":0,"CnnVerdict":null,"CnnModel":null,)"
    R"("CnnStretch":0,"IsLightFrame":true})";

TEST_F(RecordCommandTest, WritesAStoredRecordBackUnchanged) {
    const auto result = Record(Write(StoredText));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, std::string(StoredText) + "\n");
}

TEST_F(RecordCommandTest, WritesAnyReadableTextInTheStoredForm) {
    // Members out of order, blanks, an unknown member, a stale computed value and most members missing.
    const auto result = Record(Write(" {\n  \"Verdict\": \"good\",\n  \"Extra\": [1, 2],\n  \"IsLightFrame\": false,\n"
                                     "  \"Path\": \"/a.fits\", \"ImageType\": \"Flat\"\n}\n"));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_THAT(result.Output, ::testing::StartsWith(R"({"Path":"/a.fits","NStars":0,"UnsaturatedStars":0,)"));
    // A missing member doesn't always become zero: NStars falls back to 0, but AnalysisBin to 1.
    EXPECT_THAT(result.Output, HasSubstr(R"("AnalysisBin":1,)"));
    EXPECT_THAT(result.Output, HasSubstr(R"("ImageType":"Flat",)"));
    EXPECT_THAT(result.Output, HasSubstr(R"("Verdict":"good","Reasons":[],"Warnings":[],)"));
    EXPECT_THAT(result.Output, ::testing::EndsWith(R"("CnnStretch":0,"IsLightFrame":false})"
                                                   "\n"));
    EXPECT_EQ(result.Output.find("Extra"), std::string::npos);

    // The stored form is a fixed point: reading it and writing it again changes nothing.
    // Overwriting record.json is fine here because the first output is already held in memory.
    const auto again = Record(Write(result.Output));
    EXPECT_EQ(again.Output, result.Output);
}

TEST_F(RecordCommandTest, NullIsNoRecord) {
    const auto result = Record(Write("null"));
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(result.Output, "null\n");
}

TEST_F(RecordCommandTest, ADamagedRecordFailsWithItsReason) {
    const auto wrongKind = Record(Write(R"({"NStars":1.5})"));
    EXPECT_EQ(wrongKind.ExitCode, 1);
    // Nothing may reach standard output on failure, so a caller never takes half a record for a
    // whole one.
    EXPECT_EQ(wrongKind.Output, "");
    EXPECT_EQ(wrongKind.Errors, "The stored value 1.5 is not a whole number within range (member \"NStars\")\n");

    // The byte count starts at 1: the opening brace is byte 1, the quoted name fills 2 to 9, the
    // colon is 10, the digit 11, the comma 12, and the brace that may not follow it is 13.
    const auto notJson = Record(Write(R"({"NStars":1,})"));
    EXPECT_EQ(notJson.ExitCode, 1);
    EXPECT_EQ(notJson.Errors, "The stored record is not valid JSON (error at byte 13)\n");
}

// A stored record nested tens of thousands of levels deep once overflowed the stack.
TEST_F(RecordCommandTest, ARecordNestedTooDeeplyFailsAsInvalidData) {
    constexpr std::size_t depth = 50'000;
    // The brackets balance, so the text is well-formed and depth is the only ground for calling it
    // invalid JSON.
    const auto result = Record(Write(R"({"Path": )" + std::string(depth, '[') + std::string(depth, ']') + "}"));
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Output, "");
    EXPECT_EQ(result.Errors, "The stored record is not valid JSON (it nests deeper than 64 levels)\n");
}

TEST_F(RecordCommandTest, AMissingFileOrArgumentFails) {
    const auto missing = Record("/nonexistent/record.json");
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_THAT(missing.Errors, HasSubstr("/nonexistent/record.json"));

    // Record always passes a path, so the call without one goes to RunProcess directly.
    const auto noFile = RunProcess(HVTOOL_PATH, {"record"});
    EXPECT_EQ(noFile.ExitCode, 1);
    EXPECT_EQ(noFile.Errors, "usage: hvtool record FILE.json\n");
}

} // namespace
} // namespace halvorn
