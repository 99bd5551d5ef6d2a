#include "edit/LayerLook.h"
#include "edit/LookJson.h"
#include "shared/WorkflowInputFiles.h"
#include "stores/MosaicRecipes.h"
#include "stores/projects/ProjectJson.h"
#include "stores/projects/ProjectStore.h"
#include "support/Process.h"
#include "support/SanitizedBuild.h"
#include "support/TempDir.h"
#include "workflow/recipes/WorkflowFile.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;

constexpr int MutantsPerKind = 300;
// The crop options are read by hvtool itself, one process per mutant (every fourth under the sanitizers, where each
// start costs about half a second).
constexpr int CropMutants = 200;

// What damage and crafting put into JSON: structure, numbers past the doubles, broken text, nesting without end.
const std::vector<std::string> Tokens = {"[", "]", "{", "}", ",", ":", "\"", "1e400", "-1e-400", "NaN", "null",
                                         "true", "\xff\xfe", "\\u0000", "\\ud800", "18446744073709551616",
                                         std::string(100'000, '['), std::string(70, '{') + "\"a\":"};

// The seed with one to three random changes: a byte replaced, a run removed, a token put in, a run repeated, the
// end cut off.
std::string Mutant(const std::string& seed, std::mt19937& random) {
    std::string text = seed;
    const int changes = std::uniform_int_distribution<int>(1, 3)(random);
    for (int change = 0; change < changes; ++change) {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 16)(random);
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            if (at < text.size()) {
                text[at] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            }
            break;
        case 1:
            text.erase(at, length);
            break;
        case 2:
            text.insert(at, Tokens[std::uniform_int_distribution<std::size_t>(0, Tokens.size() - 1)(random)]);
            break;
        case 3:
            text.insert(at, text.substr(at, length));
            break;
        default:
            text.resize(at);
            break;
        }
    }
    return text;
}

struct FileKind {
    std::string Name;
    std::string Seed;
    // Reads the file as the program does; gives when it took it, throws our exceptions when it refused it.
    std::function<void(const fs::path& file)> Read;
    std::string FileName = "mutant.json";
};

app::ProjectData SeedProject() {
    app::ProjectData data;
    data.Name = "M31";
    data.Title = "M31 · Ha";
    data.HasStars = true;
    data.Steps = {"Opened", "Stretched"};
    data.Inputs = {"inputs/L.fits", "inputs/Ha.fits"};
    data.FrameOn = true;
    return data;
}

app::MosaicRecipe SeedRecipe() {
    app::MosaicRecipe recipe;
    recipe.Id = "20250101-000000-abcdef";
    recipe.Panels = {"/data/p1.fits", "/data/p2.fits"};
    recipe.Summary = "2 panels";
    recipe.Width = 4000;
    recipe.Height = 3000;
    return recipe;
}

std::vector<FileKind> Kinds() {
    return {
        FileKind{"Project", app::ProjectJson::Text(SeedProject()),
                 [](const fs::path& file) {
                     app::ProjectStore::Load(file.parent_path());
                     app::ProjectStore(file.parent_path().parent_path()).Listing();
                 },
                 "project.json"},
        FileKind{"WorkflowSettings",
                 R"({"format": "veldrin-workflow", "version": 1, "workflow": "plain-lrgb", "title": "LRGB",
                     "target": "M 31", "saved": "2025-01-01 21:00", "steps": [{"id": "crop", "enabled": false},
                     {"id": "blend", "options": {"type": "haBlend", "redAmount": 0.5, "threshold": 0.1}}]})",
                 [](const fs::path& file) { WorkflowFile::Load(file); }, "mutant.vdflow"},
        FileKind{"WorkflowInputs",
                 R"({"Stacks": {"L": "l.fits", "R": "r.fits"}, "Camera": "c.fits", "DualBand": "d.fits",
                     "Panels": {"R": ["p1.fits", "p2.fits"]}})",
                 [](const fs::path& file) { halvorn::tools::ReadWorkflowInputFiles(file.string(), "hvtool workflow"); }},
        FileKind{"Look", LookToJson(LayerLook::Default(LayerKind::Sky)).dump(),
                 [](const fs::path& file) { ReadLookFile(file.string(), LayerKind::Sky); }},
        FileKind{"MosaicRecipe", app::MosaicRecipeText(SeedRecipe()),
                 [](const fs::path& file) { app::MosaicRecipes::Load(file); }, "20250101-000000-abcdef.json"},
    };
}

class FileKindMutation : public ::testing::TestWithParam<FileKind> {};

// Whatever a damaged or crafted file holds, its reader gives a result or one of our refusals (a sentence, no
// library text), never a crash and never another exception.
TEST_P(FileKindMutation, GivesAResultOrARefusal) {
    const FileKind& kind = GetParam();
    const TempDir folder;
    const fs::path file = folder / "Project" / kind.FileName;
    fs::create_directories(file.parent_path());
    std::mt19937 random(87);
    int refused = 0;
    for (int round = 0; round < MutantsPerKind; ++round) {
        const std::string text = Mutant(kind.Seed, random);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        try {
            kind.Read(file);
        } catch (const std::runtime_error& error) {
            ++refused;
            const std::string_view message = error.what();
            EXPECT_EQ(message.find("json.exception"), std::string_view::npos) << message;
            EXPECT_LT(message.size(), 2000u) << message;
        } catch (const std::invalid_argument& error) {
            ++refused;
            EXPECT_LT(std::string_view(error.what()).size(), 2000u) << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "round " << round << ": " << error.what() << "\n" << text.substr(0, 200);
        }
    }
    EXPECT_GT(refused, 0) << "the mutants reached the readers' refusals";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << kind.Seed;
    EXPECT_NO_THROW(kind.Read(file)) << "the seed itself is read";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindMutation, ::testing::ValuesIn(Kinds()),
                         [](const auto& info) { return info.param.Name; });

// The crop options reader lives in hvtool: each mutant is one run, which exits with the crop or a refusal.
TEST(FileKindMutation, CropOptionsGiveACropOrARefusal) {
    const TempDir folder;
    const std::string file = (folder / "crop.json").string();
    const std::string seed = R"({"AspectIndex": 2, "AutoTrim": true, "RotationDegrees": 30, "FlipHorizontal": false})";
    std::mt19937 random(87);
    for (int round = 0; round < CropMutants; ++round) {
        const std::string text = Mutant(seed, random);
        if (SanitizedBuildSkips(round)) {
            continue;
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const ProcessResult result = RunProcess(HVTOOL_PATH, {"crop-resolve", "640", "480", "--options", file});
        EXPECT_TRUE(result.ExitCode == 0 || result.ExitCode == 1)
            << "round " << round << " ended with " << result.ExitCode << ": " << result.Errors << "\n"
            << text.substr(0, 200);
        EXPECT_EQ(result.Errors.find("json.exception"), std::string::npos) << result.Errors;
    }
}

} // namespace
} // namespace halvorn
