/*
 * Takes a stitched mosaic out of a workflow step, trims a panel in the mosaic view model and
 * writes the result back into the step. The fixture stitches two panels and stores the result in
 * the node "stitch" under the output "main". MosaicFineTune::SetupFor makes a setup from that
 * node, the view model is built from the setup, and ApplyToWorkflow replaces the picture, trims
 * and note. The tests call Settle after a change before they look at its outcome.
 */
#include "../ManualServices.h"
#include "../workflow/CountingWorkflow.h"

#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "support/MosaicSky.h"
#include "viewmodels/mosaic/MosaicFineTune.h"
#include "workflow/graph/WorkPicture.h"
#include "workflow/graph/Workflow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::MosaicSky;
using halvorn::testing::NoStepTools;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;
using halvorn::testing::TempDir;

// A workflow whose one stitch step has stitched two panels of the generated sky.
class MosaicFineTuneTest : public ::testing::Test {
protected:
    // Members are initialized in the order they are declared, so m_tools must stay above
    // m_workflow, which is built from it.
    MosaicFineTuneTest() : m_workflow(m_tools) {
        const MosaicSky sky;
        const std::vector<std::shared_ptr<MosaicPanel>> panels{
            MosaicStitcher::LoadPanelFromFile(sky.Panel(m_dir, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
            MosaicStitcher::LoadPanelFromFile(sky.Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {},
                                              std::nullopt)};
        auto result = std::make_shared<MosaicResult>(MosaicStitcher::Stitch(panels, {}, {}, {}, {}, nullptr, nullptr));
        WorkNode node;
        node.Id = "stitch";
        node.Title = "Stitch the Ha panels";
        node.Options = StepOptions::Of(MosaicOptions{}, NumberCulture::Invariant());
        auto picture = WorkPicture::Of("Ha mosaic", result->Planes, result->Width, result->Height, false);
        // The picture alone is not enough for fine-tuning: SetupFor needs the stitch result kept
        // with it and gives no setup once it is gone.
        picture->KeepMosaic(result);
        node.Outputs = PictureMap{{"main", picture}};
        m_workflow.Nodes.push_back(std::move(node));
        m_workflow.Folder = m_dir / "cache";
        // A copy of the planes before any trim, to tell later whether the step's picture has
        // really changed.
        m_stitched = result->Planes;
    }

    TempDir m_dir;
    NoStepTools m_tools;
    Workflow m_workflow;
    ManualServices m_services;
    std::vector<std::vector<float>> m_stitched;
};

TEST_F(MosaicFineTuneTest, TheTrimmedMosaicReplacesTheStepsPictureWithItsTrimsAndNote) {
    std::vector<std::string> notes;
    // The callback receives the note of each write-back, so the length of notes counts how often
    // the step was written.
    std::optional<MosaicSetup> setup =
        MosaicFineTune::SetupFor(m_workflow, "stitch", m_dir.Path(), NumberCulture::Invariant(),
                                 [&](const std::string& note) { notes.push_back(note); });
    ASSERT_TRUE(setup);
    MosaicViewModel model(std::move(*setup), MosaicServices{.Culture = NumberCulture::Invariant()},
                          m_services.Services());
    ASSERT_EQ(model.SelectedPanelIndex(), 0);
    // Applies to the selected panel, which is panel 0 from the start. The slider's 30 is stored as
    // a background trim of 0.3.
    model.SetPanelBackground(30);
    m_services.Settle();
    const int revision = m_workflow.Node("stitch").Revision;
    model.ApplyToWorkflow();
    m_services.Settle();
    // Nothing has changed since the first call, so this one must not write again: there is still
    // one note and the revision has gone up by one.
    model.ApplyToWorkflow();

    const WorkNode& node = m_workflow.Node("stitch");
    ASSERT_EQ(notes.size(), 1u) << "written back once";
    EXPECT_EQ(node.Revision, revision + 1);
    EXPECT_EQ(node.Note, notes[0]);
    EXPECT_TRUE(node.Note.starts_with("2 panels · ")) << node.Note;
    EXPECT_TRUE(node.Note.ends_with(" · 1 panel fine-tuned")) << node.Note;
    const MosaicOptions* options = node.Options.As<MosaicOptions>();
    ASSERT_NE(options, nullptr);
    // Two panels were stitched, but only the one that was moved from its default has a trim.
    ASSERT_TRUE(options->PanelTrims && options->PanelTrims->size() == 1);
    EXPECT_DOUBLE_EQ(options->PanelTrims->at(0).Background, 0.3);
    const auto& picture = *node.Outputs->at("main");
    EXPECT_NE(picture.GetPlanes(), m_stitched);
    EXPECT_EQ(picture.Mosaic()->Planes, picture.GetPlanes()) << "later trims start from the picture as it now is";
}

TEST_F(MosaicFineTuneTest, AFailedWriteBackKeepsTheStepsPictureAndCanBeAppliedAgain) {
    std::optional<MosaicSetup> setup =
        MosaicFineTune::SetupFor(m_workflow, "stitch", m_dir.Path(), NumberCulture::Invariant(), {});
    ASSERT_TRUE(setup);
    MosaicViewModel model(std::move(*setup), MosaicServices{.Culture = NumberCulture::Invariant()},
                          m_services.Services());
    // A file where the cache folder should be: the picture cannot spill there.
    std::ofstream(m_dir / "blocked") << "x";
    // A folder cannot be made below a regular file, so writing the picture fails here.
    m_workflow.Folder = m_dir / "blocked" / "cache";
    model.ApplyToWorkflow();
    m_services.Settle();
    EXPECT_FALSE(model.AppliedToWorkflow());
    EXPECT_TRUE(model.StatusIsError());
    // 44 is the length of the fixed beginning of the message; the rest is not compared.
    EXPECT_EQ(model.Status().left(44), QStringLiteral("Applying the mosaic to the workflow failed: "));
    // The same view model is used again with a usable folder. No panel was trimmed in this test,
    // so an unchanged mosaic can be applied as well.
    m_workflow.Folder = m_dir / "cache";
    model.ApplyToWorkflow();
    m_services.Settle();
    EXPECT_TRUE(model.AppliedToWorkflow());
}

// The first call finds a picture without a stitch result. For the second the step also loses its
// options, while the result stays absent.
TEST_F(MosaicFineTuneTest, AStepWithoutAMosaicHasNoFineTune) {
    m_workflow.Nodes.front().Outputs->at("main")->KeepMosaic(nullptr);
    EXPECT_FALSE(MosaicFineTune::SetupFor(m_workflow, "stitch", m_dir.Path(), NumberCulture::Invariant(), {}));
    m_workflow.Nodes.front().Options = StepOptions();
    EXPECT_FALSE(MosaicFineTune::SetupFor(m_workflow, "stitch", m_dir.Path(), NumberCulture::Invariant(), {}));
}

} // namespace
} // namespace halvorn::app
