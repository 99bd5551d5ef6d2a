/*
 * Checks which blur, noise and star tools the editor offers once the installed programs have been
 * looked for. Small shell scripts in a temporary folder stand for the real programs, and their
 * paths are handed to OutsideTools. FindAsync queues the search and m_services runs it when a test
 * asks, so the state before and after can both be checked. The model shares DenoiseSettings with
 * the fixture and sets it from what it finds.
 */
#include "viewmodels/editor/EditorOutsideTools.h"

#include "../ManualServices.h"
#include "process/tools/OutsideTools.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "viewmodels/editor/DenoiseSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

// An RC-Astro that lists the given products for "--json --no-banner".
std::string RcAstroListing(const std::string& products) {
    // The script answers when its first argument is --json; a call with other arguments prints
    // nothing and still succeeds. The products sit inside single quotes, so a single quote in them
    // would end the shell string early.
    return "if [ \"$1\" = \"--json\" ]; then printf '%s' '{\"products\":[" + products + "]}'; fi\nexit 0";
}

// Entries without the surrounding brackets, which RcAstroListing adds; every entry but the last
// needs its trailing comma for the result to parse as JSON. The case table keeps c_str() pointers
// into this string and the next, so neither may become a local or be changed.
const std::string ThreeTools = R"({"key":"bxt","displayName":"BlurXTerminator"},)"
                               R"({"key":"nxt","displayName":"NoiseXTerminator"},)"
                               R"({"key":"sxt","displayName":"StarXTerminator"})";
const std::string WithoutSharpening = R"({"key":"nxt","displayName":"NoiseXTerminator"},)"
                                      R"({"key":"sxt","displayName":"StarXTerminator"})";

constexpr const char* BuiltInBlurNote =
    "BlurXTerminator is not installed. Using Veldrin's own deconvolution (Richardson-Lucy, the blur measured from the "
    "stars).";
constexpr const char* BuiltInBlurNoteInstalled =
    "Using Veldrin's own deconvolution (Richardson-Lucy, the blur measured from the stars).";
constexpr const char* BuiltInDenoiseNote =
    "NoiseXTerminator and DeepSNR are not set up; using Veldrin's own wavelet noise reduction.";
constexpr const char* NoStarTool = "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings.";

// What is installed, and what the editor must show after asking.
struct DiscoveryCase {
    const char* Name;
    const char* RcAstroProducts; // null: no RC-Astro
    bool StandIns;               // StarNet2 and DeepSNR installed
    bool BlurIsBuiltIn;
    const char* BlurBadge;
    const char* BlurNote;
    bool DenoiseIsBuiltIn;
    const char* DenoiseName;
    const char* DenoiseBadge;
    const char* DenoiseNote;
    // Expected m_denoise.Full() afterwards: false in the DeepSNR row, true for NoiseXTerminator
    // and the built-in wavelet.
    bool DenoiseFull;
    bool StarToolAvailable;
    const char* StarBadge;
    const char* StarNote;
    bool CanUnscreen;
};

class EditorOutsideToolsTest : public ::testing::Test {
protected:
    // Empty search roots keep programs installed on the test machine out of the result, so a test
    // finds just what it sets through a custom path.
    std::shared_ptr<OutsideTools> Tools() {
        return std::make_shared<OutsideTools>(
            ProgramSearchRoots{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}});
    }

    TempDir m_folder;
    testing::ManualServices m_services;
    DenoiseSettings m_denoise;
};

class EditorOutsideToolsDiscovery : public EditorOutsideToolsTest,
                                    public ::testing::WithParamInterface<DiscoveryCase> {};

TEST_P(EditorOutsideToolsDiscovery, ShowsWhatCanRunOnceFound) {
    const DiscoveryCase& row = GetParam();
    auto tools = Tools();
    if (row.RcAstroProducts != nullptr) {
        tools->SetRcAstroCustomPath(
            WriteFakeProgram(m_folder / "rc" / "rc-astro", RcAstroListing(row.RcAstroProducts)).string());
    }
    if (row.StandIns) {
        // StarNet2 is given by its folder, DeepSNR by the program file itself.
        tools->SetStarNetCustomPath(WriteFakeProgram(m_folder / "sn" / "starnet2", "exit 0").parent_path().string());
        tools->SetDeepSnrCustomPath(WriteFakeProgram(m_folder / "deepsnr", "exit 0").string());
    }
    // A row expecting true starts at false, so a search that left the setting alone would fail the
    // check below.
    m_denoise.SetFull(!row.DenoiseFull); // discovery sets it either way
    EditorOutsideTools found(tools, m_denoise);
    found.FindAsync(m_services.Services());
    // Until the search has reported, even the built-in blur is not offered, although every row has
    // a blur method afterwards.
    EXPECT_TRUE(found.Finding());
    EXPECT_FALSE(found.BlurAvailable());
    EXPECT_EQ(found.StarToolBadge(), "Unavailable");
    m_services.Settle();

    EXPECT_FALSE(found.Finding());
    EXPECT_TRUE(found.BlurAvailable());
    EXPECT_TRUE(found.DenoiseAvailable());
    EXPECT_EQ(found.BlurIsBuiltIn(), row.BlurIsBuiltIn);
    EXPECT_EQ(found.BlurIsExternal(), !row.BlurIsBuiltIn);
    EXPECT_EQ(found.BlurToolBadge(), row.BlurBadge);
    EXPECT_EQ(found.BlurToolNote(), row.BlurNote);
    EXPECT_EQ(found.DenoiseIsBuiltIn(), row.DenoiseIsBuiltIn);
    EXPECT_EQ(found.DenoiseToolName(), row.DenoiseName);
    EXPECT_EQ(found.DenoiseToolBadge(), row.DenoiseBadge);
    EXPECT_EQ(found.DenoiseToolNote(), row.DenoiseNote);
    EXPECT_EQ(m_denoise.Full(), row.DenoiseFull);
    EXPECT_EQ(found.StarToolAvailable(), row.StarToolAvailable);
    EXPECT_EQ(found.ShowStarButtons(), row.StarToolAvailable);
    EXPECT_EQ(found.StarToolBadge(), row.StarBadge);
    EXPECT_EQ(found.StarToolNote(), row.StarNote);
    EXPECT_EQ(found.CanUnscreen(), row.CanUnscreen);
}

INSTANTIATE_TEST_SUITE_P(
    States, EditorOutsideToolsDiscovery,
    ::testing::Values(
        DiscoveryCase{"Nothing", nullptr, false, true, "Built-in", BuiltInBlurNote, true,
                      "Veldrin wavelet (built-in)", "Built-in", BuiltInDenoiseNote, true, false, "Unavailable",
                      NoStarTool, false},
        DiscoveryCase{"RcAstroWithThreeTools", ThreeTools.c_str(), false, false, "BlurXTerminator", "", false,
                      "NoiseXTerminator", "NoiseXTerminator", "", true, true, "StarXTerminator", "", true},
        DiscoveryCase{"RcAstroWithoutSharpening", WithoutSharpening.c_str(), false, true, "Built-in",
                      BuiltInBlurNoteInstalled, false, "NoiseXTerminator", "NoiseXTerminator", "", true, true,
                      "StarXTerminator", "", true},
        DiscoveryCase{"StandInsRouted", nullptr, true, true, "Built-in", BuiltInBlurNote, false, "DeepSNR",
                      "DeepSNR", "", false, true, "StarNet2", "", false}),
    [](const auto& info) { return info.param.Name; });

TEST_F(EditorOutsideToolsTest, AStarsLayerKeepsTheButtonsAndSaysSeparated) {
    EditorOutsideTools found(Tools(), m_denoise);
    found.SetHasStars(true);
    EXPECT_EQ(found.StarToolBadge(), "Separated");
    EXPECT_TRUE(found.ShowStarButtons());
    // This search finds no star tool, yet the badge must not fall back to Unavailable while there
    // is a stars layer.
    found.FindAsync(m_services.Services());
    m_services.Settle();
    EXPECT_EQ(found.StarToolBadge(), "Separated");
    found.SetHasStars(false);
    EXPECT_EQ(found.StarToolBadge(), "Unavailable");
    EXPECT_FALSE(found.ShowStarButtons());
}

// A null tools pointer is accepted: the search still runs and ends, leaving the built-in blur and
// denoise usable and no star tool.
TEST_F(EditorOutsideToolsTest, NoToolsGivenFindsOnlyTheBuiltInMethods) {
    EditorOutsideTools found(nullptr, m_denoise);
    found.FindAsync(m_services.Services());
    m_services.Settle();
    EXPECT_TRUE(found.BlurIsBuiltIn());
    EXPECT_TRUE(found.DenoiseIsBuiltIn());
    EXPECT_FALSE(found.StarToolAvailable());
}

TEST_F(EditorOutsideToolsTest, AnEditorClosedWhileFindingIsLeftAlone) {
    auto tools = Tools();
    tools->SetRcAstroCustomPath(WriteFakeProgram(m_folder / "rc-astro", RcAstroListing(ThreeTools)).string());
    auto found = std::make_unique<EditorOutsideTools>(tools, m_denoise);
    found->FindAsync(m_services.Services());
    found.reset(); // the stop is asked before the pool runs the job
    // The queued job still runs once, but it must post nothing back, since a reply would be meant
    // for a model already destroyed.
    EXPECT_EQ(m_services.RunBackground(), 1);
    EXPECT_EQ(m_services.RunPosted(), 0);
}

// Unlike RcAstroWithoutSharpening, where a readable list lacking bxt switches blur to the built-in
// method, output that is not JSON, with exit code 3, takes no tool away.
TEST_F(EditorOutsideToolsTest, AFailingListingStillFollowsWhatIsInstalled) {
    auto tools = Tools();
    tools->SetRcAstroCustomPath(WriteFakeProgram(m_folder / "rc-astro", "echo 'not json'; exit 3").string());
    EditorOutsideTools found(tools, m_denoise);
    found.FindAsync(m_services.Services());
    m_services.Settle();
    // An unreadable listing trusts RC-Astro with every tool.
    EXPECT_FALSE(found.BlurIsBuiltIn());
    EXPECT_EQ(found.DenoiseToolName(), "NoiseXTerminator");
    EXPECT_EQ(found.StarToolName(), "StarXTerminator");
}

} // namespace
} // namespace halvorn::app
