/*
 * Checks how the scoring model's settings are read from the JSON file that shares the model's
 * folder and base name, model.json for model.onnx. Absent keys, or an absent file, leave the
 * defaults in place, while a present key with an unusable value raises InvalidDataException with a
 * message naming the file.
 */
#include "scoring/CnnModelSettings.h"

#include "common/ReaderErrors.h"
#include "support/ScoringPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace halvorn {
namespace {

// The temporary stream is closed at the end of the statement, so the text is on disk before the
// settings are read. Binary mode keeps the bytes exactly as given.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CnnModelSettings, DefaultsWithoutASettingsFile) {
    testing::TempDir folder;
    // No model file is written either: ReadBeside needs only the path.
    EXPECT_EQ(CnnModelSettings::ReadBeside(folder / "model.onnx"), CnnModelSettings{});
}

TEST(CnnModelSettings, TakesTheKeysThatArePresent) {
    struct SettingsCase {
        const char* Json;
        CnnModelSettings Expected;
    };
    // The defaults are 128, 200 and 0.5. The rows also show that unknown keys are ignored, a
    // leading UTF-8 byte order mark is skipped, 1024 is still allowed and a threshold may be
    // written as an integer.
    const SettingsCase cases[] = {
        {R"({"max_patches": 50})", {.PatchSize = 128, .MaxPatches = 50, .BadPatchThreshold = 0.5}},
        {R"({"patch_size": 64, "bad_patch_threshold": 0.35, "name": "stars v2"})",
         {.PatchSize = 64, .MaxPatches = 200, .BadPatchThreshold = 0.35}},
        {R"({"bad_patch_threshold": 1})", {.PatchSize = 128, .MaxPatches = 200, .BadPatchThreshold = 1}},
        {"\xEF\xBB\xBF{\"patch_size\": 1024}", {.PatchSize = 1024, .MaxPatches = 200, .BadPatchThreshold = 0.5}},
        {"{}", {}},
    };
    for (const auto& c : cases) {
        testing::TempDir folder;
        WriteText(folder / "model.json", c.Json);
        EXPECT_EQ(CnnModelSettings::ReadBeside(folder / "model.onnx"), c.Expected) << c.Json;
    }
}

TEST(CnnModelSettings, RefusesValuesOfTheWrongKind) {
    struct BadCase {
        const char* Json;
        const char* Message; // after the settings file's path
    };
    // A whole value written as 128.0 is refused, and null counts as a wrong value, not as an
    // absent key. 18446744073709551615 is 2^64 - 1, which must be rejected rather than wrap to a
    // small or negative number.
    const BadCase cases[] = {
        {R"({"patch_size": "128"})", "\"patch_size\" in the scoring model settings {} must be a whole number from 1 "
                                     "to 1024"},
        {R"({"patch_size": 128.0})", "\"patch_size\" in the scoring model settings {} must be a whole number from 1 "
                                     "to 1024"},
        {R"({"patch_size": 0})", "\"patch_size\" in the scoring model settings {} must be a whole number from 1 to "
                                 "1024"},
        {R"({"max_patches": 18446744073709551615})", "\"max_patches\" in the scoring model settings {} must be a "
                                                     "whole number from 1 to 10000"},
        {R"({"max_patches": -5})", "\"max_patches\" in the scoring model settings {} must be a whole number from 1 "
                                   "to 10000"},
        {R"({"bad_patch_threshold": "half"})", "\"bad_patch_threshold\" in the scoring model settings {} must be a "
                                               "number"},
        {R"({"bad_patch_threshold": null})", "\"bad_patch_threshold\" in the scoring model settings {} must be a "
                                             "number"},
        {R"([128])", "The scoring model settings {} are not a JSON object"},
        {R"({"patch_size": 128)", "The scoring model settings {} are not a JSON object"},
    };
    for (const auto& c : cases) {
        testing::TempDir folder;
        const auto path = folder / "model.json";
        WriteText(path, c.Json);
        std::string expected = c.Message;
        // The path differs on each run, so it is filled in here; every message must contain {}.
        expected.replace(expected.find("{}"), 2, path.string());
        try {
            CnnModelSettings::ReadBeside(folder / "model.onnx");
            // ADD_FAILURE does not stop the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.Json;
        } catch (const InvalidDataException& error) {
            EXPECT_EQ(std::string(error.what()), expected);
        }
    }
}

} // namespace
} // namespace halvorn
