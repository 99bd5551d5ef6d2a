#include "viewmodels/workflow/PreparedSetup.h"

#include "common/OperationErrors.h"
#include "viewmodels/handoffs/FilterStacks.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/OnDemandInputs.h"
#include "workflow/graph/Workflow.h"

#include "../ScannedFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvorn::app {
namespace {

class PreparedSetupTest : public ScannedFixture {
protected:
    HandOffsPanel& HandOffs() { return *m_viewModel.HandOffs(); }
    std::string FailureOf(const std::optional<std::string>& target) {
        try {
            PreparedSetup(HandOffs(), m_services, target, false, std::nullopt, {});
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no failure";
    }
    // Runs an input on a thread of its own, as the workflow runner does, while this thread is the UI thread.
    template <typename Input> std::string RunInput(Input input) {
        auto done = std::async(std::launch::async, [&]() -> std::string {
            try {
                input();
            } catch (const std::exception& error) {
                return error.what();
            }
            return "made";
        });
        while (done.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
            m_services.Settle();
        }
        return done.get();
    }
};

TEST_F(PreparedSetupTest, ATargetWithoutSourcesOrFiltersGetsNoSetupAndTheStatusSaysWhy) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha")});
    EXPECT_EQ(FailureOf(std::nullopt), "Select a frame of the target first.");
    EXPECT_EQ(FailureOf("M31"), "M31 has no filters for a workflow (it needs R, G and B, Ha and OIII, or a color "
                                "camera's frames).");
}

TEST_F(PreparedSetupTest, TheWorkflowsOfAnHooTargetStackOnDemandAndPassTheStackersMessageOn) {
    Scan({ScannedLight("/d/h/1.fits", "M31", "Ha"), ScannedLight("/d/h/2.fits", "M31", "Ha"),
          ScannedLight("/d/o/1.fits", "M31", "OIII"), ScannedLight("/d/o/2.fits", "M31", "OIII")});
    const WorkflowSetup setup = PreparedSetup(HandOffs(), m_services, "M31", false, std::nullopt, {});
    EXPECT_EQ(setup.Target, "M31");
    ASSERT_FALSE(setup.Workflows.empty());
    EXPECT_TRUE(setup.StackFiles.empty()) << "nothing is stacked yet";

    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M31"});
    const WorkflowInputs made = inputs.Inputs(false, false, false);
    EXPECT_FALSE(made.CameraStack);
    EXPECT_FALSE(made.DualBand);
    EXPECT_EQ(RunInput([&] { made.Stack('S', {}, {}); }), "The target has no S frames.");
    // The frames of the scan are not on the disk: the stacker's own message reaches the step.
    const std::string failure = RunInput([&] { made.Stack('H', {}, {}); });
    EXPECT_NE(failure, "made");
    EXPECT_NE(failure, "The target has no H frames.");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(RunInput([&] { made.Stack('H', {}, stop.get_token()); }), "Cancelled.");
}

TEST(ChosenMasters, TheUsersFixedMastersReplaceThePlansOwnKindByKind) {
    const ColourStackPlan plan{.Dark = "/m/dark.fits", .Bias = "/m/bias.fits", .Flat = "/m/flat.fits"};
    EXPECT_EQ(WithMasters(plan, std::nullopt), plan);
    const ColourStackPlan fixed = WithMasters(
        plan, ChosenMasters{.Dark = ChosenMaster{}, .Flat = ChosenMaster{.Path = "/m/other_flat.fits"},
                            .DarkFlat = ChosenMaster{.Path = "/m/dark_flat.fits"}});
    EXPECT_EQ(fixed.Dark, std::nullopt) << "None: no dark";
    EXPECT_EQ(fixed.Flat, "/m/other_flat.fits");
    EXPECT_EQ(fixed.Bias, "/m/bias.fits") << "automatic: the plan's own";
    EXPECT_EQ(fixed.DarkFlat, "/m/dark_flat.fits");
}

} // namespace
} // namespace halvorn::app
