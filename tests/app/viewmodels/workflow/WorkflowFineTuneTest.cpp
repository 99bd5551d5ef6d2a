/*
 * Checks the fine-tuning of a stitched mosaic from a workflow step: when it is offered, how the
 * adjustments come back into the step, and what happens when the workflow is gone by then. The
 * fixture stitches two generated panels and puts the result into a step by hand, so no run is
 * needed. A test selects the step, takes a setup from the workflow model and builds a stitcher
 * from it, which hands its changes back through that setup. The stitcher's work runs on manual
 * services, so its effects are read after Settle.
 */
#include "../ManualServices.h"
#include "CountingWorkflow.h"

#include "common/NumberCulture.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "support/MosaicSky.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "workflow/graph/WorkPicture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;
using halvorn::testing::MosaicSky;
using halvorn::testing::PanelWidth;
using halvorn::testing::SkyWidth;
using testing::CountingWorkflow;

// A workflow whose stitch step has stitched two panels of the generated sky, its step selected.
class WorkflowFineTuneTest : public ::testing::Test {
protected:
    WorkflowFineTuneTest() {
        WorkflowSetup setup = m_parts.Setup();
        Workflow& flow = *setup.Workflows[0];
        const MosaicSky sky;
        const std::vector<std::shared_ptr<MosaicPanel>> panels{
            MosaicStitcher::LoadPanelFromFile(sky.Panel(m_dir, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
            MosaicStitcher::LoadPanelFromFile(sky.Panel(m_dir, "b.fits", SkyWidth - PanelWidth, 0, 0, 2), {}, {},
                                              std::nullopt)};
        auto result = std::make_shared<MosaicResult>(MosaicStitcher::Stitch(panels, {}, {}, {}, {}, nullptr, nullptr));
        WorkNode node;
        node.Id = "stitch";
        node.Title = "Stitch the Ha panels";
        node.Kind = NodeKind::Process;
        node.Options = StepOptions::Of(MosaicOptions{}, NumberCulture::Invariant());
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        // Running the step would give no picture; the tests rely on the outputs set below instead.
        node.Run = [](NodeRun&, const StepOptions&) -> PictureMap { return {}; };
        auto picture = WorkPicture::Of("Ha mosaic", result->Planes, result->Width, result->Height, false);
        // The picture carries the full stitch result along with its pixels, which sets this step
        // apart from "load" and "scale", whose pictures come without one.
        picture->KeepMosaic(result);
        node.Outputs = PictureMap{{"main", picture}};
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
        setup.Culture = &NumberCulture::Invariant();
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    }
    std::unique_ptr<MosaicViewModel> Stitcher(MosaicSetup setup) {
        return std::make_unique<MosaicViewModel>(std::move(setup), MosaicServices{.Culture = NumberCulture::Invariant()},
                                                 m_services.Services());
    }

    halvorn::testing::TempDir m_dir;
    CountingWorkflow m_parts;
    ManualServices m_services;
    std::unique_ptr<WorkflowViewModel> m_model;
};

TEST_F(WorkflowFineTuneTest, OnlyAStitchedStepOffersTheFineTune) {
    const struct {
        const char* Step;
        bool Offered;
    } cases[] = {{"stitch", true}, {"load", false}, {"scale", false}};
    for (const auto& test : cases) {
        m_model->SetSelectedNodeIdText(QString::fromLatin1(test.Step));
        EXPECT_EQ(m_model->CanFineTuneMosaicStep(), test.Offered) << test.Step;
        EXPECT_EQ(m_model->CreateMosaicFineTuneSetup(false).has_value(), test.Offered) << test.Step;
        // A new spy for each step, so its count starts at 0 and does not include the request of
        // the step before.
        QSignalSpy asked(m_model.get(), &WorkflowViewModel::MosaicFineTuneRequested);
        m_model->FineTuneMosaicStep();
        EXPECT_EQ(asked.count(), test.Offered ? 1 : 0) << test.Step;
        if (test.Offered) {
            EXPECT_FALSE(asked.at(0).at(0).toBool()) << "no pause: the run is not continued on apply";
        }
    }
}

TEST_F(WorkflowFineTuneTest, TheButtonsFineTuneWritesTheStepBackAndSaysSo) {
    m_model->SetSelectedNodeIdText(QStringLiteral("stitch"));
    std::optional<MosaicSetup> setup = m_model->CreateMosaicFineTuneSetup(false);
    ASSERT_TRUE(setup);
    auto stitcher = Stitcher(std::move(*setup));
    EXPECT_EQ(stitcher->Mode(), QStringLiteral("fine-tune"));
    const Workflow& flow = m_model->SelectedItem()->Flow();
    // Copied as a number before the change, while flow stays a reference to the live workflow; the
    // difference of 1 shows that the step was written exactly once.
    const int revision = flow.Node("stitch").Revision;
    // The stitcher takes a percentage and the step's options hold a fraction, so 20 comes back as
    // 0.2 below.
    stitcher->SetPanelBrightness(20);
    // Lets the work set off by the new brightness finish before the result is applied.
    m_services.Settle();
    stitcher->ApplyToWorkflow();
    m_services.Settle();
    EXPECT_TRUE(stitcher->AppliedToWorkflow());
    EXPECT_EQ(flow.Node("stitch").Revision, revision + 1);
    EXPECT_EQ(m_model->Status(),
              QStringLiteral("Updated Stitch the Ha panels with your per-panel adjustments (remembered for future "
                             "runs). Click 'Run all' to update the combined mosaic."));
    EXPECT_FALSE(m_model->StatusIsError());
    // As gives a null pointer when the options are of another type, so it is checked before use.
    const MosaicOptions* options = flow.Node("stitch").Options.As<MosaicOptions>();
    ASSERT_NE(options, nullptr);
    ASSERT_TRUE(options->PanelTrims);
    EXPECT_DOUBLE_EQ(options->PanelTrims->at(0).Brightness, 0.2);
}

TEST_F(WorkflowFineTuneTest, ContinueHandsAnOpenFineTuneBackFirstAndOnlyOnce) {
    int handBacks = 0;
    // The hand-back receives the rest of the continuing as a function and has to call it when it
    // is done. It is dropped once used, so the second Continue finds none and the count stays at
    // 1.
    m_model->SetPendingFineTune([&](std::function<void()> then) {
        ++handBacks;
        then();
    });
    EXPECT_TRUE(m_model->HasPendingFineTune());
    m_model->Continue();
    m_model->Continue();
    EXPECT_EQ(handBacks, 1);
    EXPECT_FALSE(m_model->HasPendingFineTune());
}

// A stitcher still ending after its workflow window went writes nothing.
TEST_F(WorkflowFineTuneTest, AHandBackAfterTheWorkflowWentWritesNothing) {
    m_model->SetSelectedNodeIdText(QStringLiteral("stitch"));
    std::optional<MosaicSetup> setup = m_model->CreateMosaicFineTuneSetup(false);
    ASSERT_TRUE(setup);
    auto stitcher = Stitcher(std::move(*setup));
    // The model goes while the stitcher made from its setup lives on, so the hand-back below has
    // no workflow left to write to and has to end without an error.
    m_model.reset();
    stitcher->ApplyToWorkflow();
    m_services.Settle();
    EXPECT_FALSE(stitcher->StatusIsError());
}

} // namespace
} // namespace halvorn::app
