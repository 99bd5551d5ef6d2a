#include "viewmodels/workflow/PreparedSetup.h"

#include "common/OperationErrors.h"
#include "mosaic/MosaicResult.h"
#include "support/MosaicSky.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "viewmodels/handoffs/FilterStacks.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/handoffs/OnDemandInputs.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "workflow/graph/Workflow.h"

#include "../ScannedFixture.h"

#include <QCoreApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>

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

    // Three panels of M 94, each with `ha[i]` Ha frames and two OIII frames.
    void ScanPanels(const std::vector<int>& ha) {
        std::vector<FrameResult> frames;
        for (std::size_t panel = 0; panel < ha.size(); ++panel) {
            const std::string target = "M 94 Panel " + std::to_string(panel + 1);
            const std::string folder = "/d/p" + std::to_string(panel + 1) + "/";
            for (int i = 0; i < ha[panel]; ++i) {
                frames.push_back(ScannedLight(folder + "h" + std::to_string(i) + ".fits", target, "Ha"));
            }
            for (int i = 0; i < 2; ++i) {
                frames.push_back(ScannedLight(folder + "o" + std::to_string(i) + ".fits", target, "OIII"));
            }
        }
        Scan(frames);
    }

    // Stores a stack of the panel's Ha frames under the frame set's key, cut from the one generated sky.
    void StorePanelStack(int panel, int set, int frames) {
        const std::vector<SessionFacts> facts = HandOffs().SessionFactsOf();
        for (const SessionFacts& session : facts) {
            if (session.Target == "M 94 Panel " + std::to_string(panel) && session.Filter == "Ha") {
                std::vector<std::unique_ptr<SessionGroup>> owned;
                const SessionGroup* group = ColourRun::SessionOf(session.Key, m_viewModel.Rail()->Sessions(), owned);
                ASSERT_NE(group, nullptr);
                const std::string path = m_sky.Panel(m_stacks, "panel" + std::to_string(panel) + ".fits",
                                                     (panel - 1) * 200, 0, 0, static_cast<unsigned>(panel));
                HandOffs().Stacks()->Put({.Key = StackEntries::StackKey(*group, set),
                                          .Path = path,
                                          .Kept = true,
                                          .Frames = frames,
                                          .Caption = "stored"});
                return;
            }
        }
        FAIL() << "no Ha session of panel " << panel;
    }

    struct Stitched {
        std::string Outcome;
        std::shared_ptr<WorkPicture> Picture;
        std::vector<std::string> Texts;
    };
    Stitched StitchHa(const WorkflowInputs& inputs, bool equalise) {
        Stitched stitched;
        std::mutex lock;
        const MosaicOptions options{
            .FlattenPanelsFirst = false, .EqualizePanelFrameCounts = equalise, .PanelTrims = {}};
        stitched.Outcome = RunInput([&] {
            stitched.Picture = inputs.MosaicFilter(
                'H', options, {},
                [&](std::string_view text) {
                    const std::lock_guard guard(lock);
                    stitched.Texts.emplace_back(text);
                },
                {});
        });
        return stitched;
    }

    halvorn::testing::MosaicSky m_sky;
    halvorn::testing::TempDir m_stacks;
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
    EXPECT_TRUE(setup.StackFiles().empty()) << "nothing is stacked yet";

    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M31"});
    const WorkflowInputs made = inputs.Inputs(false, false, false, 0, nullptr);
    EXPECT_FALSE(made.MosaicFilter);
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

// Ha and OIII over two nights (of two exposures): each filter's input takes the session of both nights joined,
// whose key holds the keys of its nights; the frames are not on the disk, so the stacker's own message comes back.
TEST_F(PreparedSetupTest, TheInputsOfATargetOfTwoNightsFindTheNightsJoined) {
    std::vector<FrameResult> frames;
    for (const auto& [filter, folder] : {std::pair("Ha", "h"), std::pair("OIII", "o")}) {
        for (int i = 0; i < 3; ++i) {
            frames.push_back(ScannedLight("/d/" + std::string(folder) + "/a" + std::to_string(i) + ".fits", "M31",
                                          filter, false, "10", "2024-07-30T22:44:36"));
            frames.push_back(ScannedLight("/d/" + std::string(folder) + "/b" + std::to_string(i) + ".fits", "M31",
                                          filter, false, "20", "2025-06-30T02:34:20"));
        }
    }
    Scan(frames);
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M31"});
    const WorkflowInputs made = inputs.Inputs(false, false, false, 0, nullptr);
    const std::string stack = RunInput([&] { made.Stack('H', {}, {}); });
    const std::string picture = RunInput([&] { made.ColourPicture({.Palette = ColourPalette::Hoo}, {}, {}); });
    for (const std::string& failure : {stack, picture}) {
        EXPECT_NE(failure, "made");
        EXPECT_THAT(failure, ::testing::Not(::testing::HasSubstr("no longer in the list")));
        EXPECT_THAT(failure, ::testing::HasSubstr("/d/"));
    }
}

// The NGC 7023 colour camera's frames of two nights (four of 10 s, two of 20 s): the recommended workflow, opened
// to stack anew as the target line and the session line open it, runs to its end over one stack of both nights.
TEST_F(PreparedSetupTest, TheColourCameraWorkflowOfTwoNightsRunsToItsEnd) {
    std::vector<FrameResult> frames;
    for (const std::filesystem::path& path : testing::SharedDataFiles("osc-ngc7023")) {
        const bool first = path.filename().string().find("_10.0s_") != std::string::npos;
        frames.push_back(ScannedLight(path.string(), "NGC 7023", "IRCUT", true, first ? "10" : "20",
                                      first ? "2024-07-30T22:44:36" : "2025-06-30T02:34:20"));
    }
    if (frames.empty()) {
        GTEST_SKIP() << "the NGC 7023 frames are not here";
    }
    ASSERT_EQ(frames.size(), 6u);
    Scan(frames);
    // The window's own run goes on threads and the event loop, while the main window's stacking moves by hand.
    app::QtServices windowServices;
    WorkflowViewModel model(PreparedSetup(HandOffs(), m_services, "NGC 7023", true, std::nullopt, {}),
                            windowServices.Services());
    model.RunAll();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (model.Busy() && std::chrono::steady_clock::now() < end) {
        m_services.Settle();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (model.Paused()) {
            model.Continue();
        }
    }
    ASSERT_FALSE(model.Busy()) << model.Status().toStdString();
    EXPECT_EQ(model.Status().toStdString().substr(0, 36), "Done. Open the result in the editor.");
    EXPECT_FALSE(model.StatusIsError());
    const StepView* stack = model.ViewOf("pic");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->State, NodeState::Done) << stack->Error.value_or("");
    model.Dispose();
}

// A picture refused at its planning says why to the step, and the answer is given once (a second one would throw
// on the UI thread).
TEST_F(PreparedSetupTest, AColourPictureRefusedAtItsPlanningSaysWhy) {
    std::vector<FrameResult> frames;
    for (const auto& [filter, folder] : {std::pair("Ha", "h"), std::pair("OIII", "o")}) {
        for (int i = 0; i < 2; ++i) {
            FrameResult frame = ScannedLight("/d/" + std::string(folder) + "/" + std::to_string(i) + ".fits", "M31", filter);
            frame.Measured = false;
            frames.push_back(frame);
        }
    }
    Scan(frames);
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M31"});
    const WorkflowInputs made = inputs.Inputs(false, false, false, 0, nullptr);
    EXPECT_EQ(RunInput([&] { made.ColourPicture({.Palette = ColourPalette::Hoo}, {}, {}); }),
              "Ha has fewer than two good, measured frames to stack: scan with Metrics on first.");
    m_services.Settle();
}

TEST_F(PreparedSetupTest, AMosaicsPanelsAreStackedOnDemandAndStitchedUnderItsBaseName) {
    ScanPanels({2, 2, 2});
    const WorkflowSetup setup = PreparedSetup(HandOffs(), m_services, "M 94 Panel 1", false, std::nullopt, {});
    EXPECT_EQ(setup.Target, "M 94 (3 panels)");
    ASSERT_FALSE(setup.Workflows.empty());
    EXPECT_EQ(setup.Workflows.front()->Title, "Mosaic HOO (3 panels)") << "a mosaic workflow is recommended";

    EXPECT_TRUE(setup.StackFiles().empty());
    for (int panel = 1; panel <= 3; ++panel) {
        StorePanelStack(panel, StackFrameSets::Good, 2);
    }
    EXPECT_EQ(setup.StackFiles().size(), 3u) << "the stacks made since the window opened are in use";
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M 94 Panel 1"});
    const WorkflowInputs made = inputs.Inputs(false, false, false, 3, nullptr);
    EXPECT_EQ(made.PanelCount, 3);
    ASSERT_TRUE(made.MosaicFilter);
    const Stitched stitched = StitchHa(made, false);
    ASSERT_EQ(stitched.Outcome, "made");
    EXPECT_EQ(stitched.Picture->Label(), "M 94 \u00b7 H mosaic");
    ASSERT_NE(stitched.Picture->Mosaic(), nullptr) << "the fine-tuning finds the stitch";
    EXPECT_EQ(stitched.Picture->Mosaic()->WarpedPanels.size(), 3u);
    EXPECT_EQ(stitched.Texts.front(), "Panel 1/3 (M 94 Panel 1 \u00b7 Ha): ensuring stack\u2026");
}

// The panels' remembered frame counts are 4, 3 and 5: equalised, the first and third are had under their matched
// keys with 3 frames, the second under its plain key. A panel the cap or its absence misses would be stacked, and
// the scan's frames are not on the disk.
TEST_F(PreparedSetupTest, EqualisedPanelsAreHadUnderTheirCappedKeys) {
    ScanPanels({4, 3, 5});
    StorePanelStack(1, StackFrameSets::Matched, 3);
    StorePanelStack(2, StackFrameSets::Good, 3);
    StorePanelStack(3, StackFrameSets::Matched, 3);
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M 94 Panel 2"});
    EXPECT_EQ(StitchHa(inputs.Inputs(false, false, false, 3, nullptr), true).Outcome, "made");
    const std::string plain = StitchHa(inputs.Inputs(false, false, false, 3, nullptr), false).Outcome;
    EXPECT_NE(plain, "made") << "without equalising, the first panel's plain stack is missing";
}

TEST_F(PreparedSetupTest, APanelWithoutTwoFramesOfTheFilterIsLeftOut) {
    ScanPanels({2, 1, 2});
    StorePanelStack(1, StackFrameSets::Good, 2);
    StorePanelStack(3, StackFrameSets::Good, 2);
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M 94 Panel 1"});
    const Stitched stitched = StitchHa(inputs.Inputs(false, false, false, 3, nullptr), false);
    ASSERT_EQ(stitched.Outcome, "made");
    EXPECT_EQ(stitched.Picture->Mosaic()->WarpedPanels.size(), 2u);
    for (const std::string& text : stitched.Texts) {
        EXPECT_EQ(text.find("Panel 2/3"), std::string::npos) << text;
    }
}

// "Stack again" marks every panel's stack: the stored one is not taken, so the frames are stacked (and here fail,
// as they are not on the disk) rather than the old stack stitched.
TEST_F(PreparedSetupTest, StackingAgainDoesNotTakeAPanelsStoredStack) {
    ScanPanels({2, 2, 2});
    for (int panel = 1; panel <= 3; ++panel) {
        StorePanelStack(panel, StackFrameSets::Good, 2);
    }
    const OnDemandInputs inputs(HandOffs(), m_services, NumberCulture::Invariant(),
                                {.Target = "M 94 Panel 1", .StackAgain = true});
    const Stitched stitched = StitchHa(inputs.Inputs(false, false, false, 3, nullptr), false);
    EXPECT_NE(stitched.Outcome, "made");
    EXPECT_EQ(StitchHa(OnDemandInputs(HandOffs(), m_services, NumberCulture::Invariant(), {.Target = "M 94 Panel 1"})
                           .Inputs(false, false, false, 3, nullptr),
                       false)
                  .Outcome,
              "made")
        << "the same stored stacks without stacking again";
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
