#include "viewmodels/stack/StackPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "support/BuildUpSteps.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "workflow/ColourPicture.h"
#include "workflow/ColourPictureFile.h"

#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The card over rows of one session, its services run by hand (the stores' openings done); the machine's figures and
// the scan are the test's.
class StackPanelTest : public ::testing::Test {
protected:
    StackPanelTest() {
        fs::create_directories(m_dir / "night");
        m_services.Settle();
    }

    // A light frame of the night folder: measured and good, or unmeasured (the run measures it first).
    FrameRow* Row(const std::string& name, bool measured = true) {
        auto result = std::make_shared<FrameResult>();
        result->Path = (m_dir / "night" / name).string();
        result->ImageType = "Light Frame";
        result->Measured = measured;
        result->Verdict = measured ? "good" : "unknown";
        result->MedianFwhm = measured ? 2.0 : 0.0;
        result->Width = 3000;
        result->Height = 2000;
        result->AnalysisBin = 2;
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        m_all.push_back(m_rows.back().get());
        return m_rows.back().get();
    }

    // The session of every row made so far; the first row selected.
    void MakeSession() {
        m_session.Fill("rig\x1fM 94\x1fIRCUT\x1f" "10\x1f" "2025-03-26", "M 94", "IRCUT", "2025-03-26", m_all);
        for (FrameRow* row : m_all) {
            row->SetSession(&m_session);
        }
        m_state.SetSelectedRow(m_all.front());
    }

    // The sessions made anew from the rows as the window's rail does after a regroup: one per night of
    // m_nightOf (a row without one is of the first night); the selected row is looked up again by its path.
    void Regroup() {
        std::map<std::string, std::vector<FrameRow*>> nights;
        for (FrameRow* row : m_all) {
            const auto night = m_nightOf.find(row->Result().Path);
            nights[night != m_nightOf.end() ? night->second : "2025-03-26"].push_back(row);
        }
        for (auto& [night, rows] : nights) {
            auto& session = m_groups.emplace_back(std::make_unique<SessionGroup>());
            session->Fill(QString::fromStdString("rig\x1fM 94\x1fIRCUT\x1f" "10\x1f" + night), "M 94", "IRCUT",
                          QString::fromStdString(night), rows);
            for (FrameRow* row : rows) {
                row->SetSession(session.get());
            }
        }
    }

    // What the window's frame list does with the frames measured before a stack: new rows in the old places (the
    // old ones kept alive here, out of every list, so that a card still holding them is seen), the sessions
    // regrouped, the focus frame selected again and the card told.
    void ReplaceRows(std::vector<FrameResult> measured, const std::string& focus) {
        for (FrameResult& result : measured) {
            const auto old = std::ranges::find_if(m_all, [&](const FrameRow* row) { return row->Result().Path == result.Path; });
            if (old == m_all.end()) {
                continue;
            }
            m_rows.push_back(std::make_unique<FrameRow>(std::make_shared<FrameResult>(std::move(result)), m_look));
            m_retired.push_back(*old);
            *old = m_rows.back().get();
            ++m_replaced;
        }
        Regroup();
        const auto selected = std::ranges::find_if(m_all, [&](const FrameRow* row) { return row->Result().Path == focus; });
        m_state.SetSelectedRow(selected != m_all.end() ? *selected : nullptr);
        m_panel.FollowRows();
    }

    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(m_dir / "stacks", error)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
    std::vector<FrameRow*> m_all;
    std::vector<const FrameRow*> m_retired; // rows that were replaced, no longer in any list
    int m_replaced = 0;
    std::map<std::string, std::string> m_nightOf; // a row's night by path, for Regroup
    std::vector<std::unique_ptr<SessionGroup>> m_groups;
    SessionGroup m_session;
    PanelState m_state;
    bool m_useGpu = false;
    std::int64_t m_memory = 0;
    std::int64_t m_free = -1;
    QString m_status;
    std::function<void(std::stop_token)> m_gate; // what the card's start gate does; none: it lets every run go
    ScanCache* m_cache = nullptr;                // the scan store frames are measured with; none: no store
    std::optional<ColourPicture> m_colour;       // the colour picture on screen
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
    StackPanel m_panel{m_saver,
                       {.Runner = m_runner,
                        .Status = [this](const QString& text, bool) { m_status = text; },
                        .Entries = m_entries,
                        .Shown = m_shown,
                        .Night = m_night,
                        .AllRows = [this]() -> const std::vector<FrameRow*>& { return m_all; },
                        .State = m_state,
                        .Select = [this](FrameRow* row) { m_state.SetSelectedRow(row); },
                        .UseGpu = [this] { return m_useGpu; },
                        .SetUseGpu = [this](bool on) { m_useGpu = on; },
                        .HasGpu = [] { return false; },
                        .GpuLabel = [] { return QStringLiteral("Use the GPU"); },
                        .Gpu = nullptr,
                        .AvailableMemory = [this] { return m_memory; },
                        .TemporaryFreeBytes = [this] { return m_free; },
                        .PreviewSide = [] { return StackPanel::PreviewSide; },
                        .StartGate =
                            [this](std::stop_token stop) {
                                if (m_gate) {
                                    m_gate(stop);
                                }
                            },
                        .ScanStore = [this] { return m_cache; },
                        .ReplaceMeasured = [this](std::vector<FrameResult> measured, const std::string& focus,
                                                  const std::vector<std::string>&) { ReplaceRows(std::move(measured), focus); },
                        .ShownColour = [this] { return m_colour ? &*m_colour : nullptr; }}};
};

struct RefusalCase {
    const char* Name;
    bool ScanBusy;
    std::int64_t Memory;
    bool Gpu;
    std::int64_t Free;
    const char* Problem;
};

TEST_F(StackPanelTest, RefusalsStartNoRun) {
    for (int i = 0; i < 40; ++i) {
        Row("f" + std::to_string(i) + ".fits");
    }
    MakeSession();
    const std::vector<RefusalCase> cases{
        {"scan", true, 0, false, -1, "Wait for the scan to finish first."},
        {"memory", false, 1'000'000'000, false, -1,
         "Stacking 3000x2000 frames needs about 1.1 GB of free memory; this machine has 0.9 GB."},
        {"scratch", false, 0, true, 1'000'000'000,
         "This stack needs about 2.7 GB of scratch space, and the temporary folder ("},
    };
    for (const RefusalCase& test : cases) {
        m_state.SetScanRunning(test.ScanBusy, false);
        m_memory = test.Memory;
        m_useGpu = test.Gpu;
        m_free = test.Free;
        m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
        ASSERT_TRUE(m_panel.StackVisible());
        m_panel.RunStack();
        EXPECT_THAT(m_panel.StackProblem().toStdString(), StartsWith(test.Problem)) << test.Name;
        EXPECT_FALSE(m_panel.IsStacking()) << test.Name;
        EXPECT_EQ(m_services.PendingJobs(), 0u) << test.Name;
    }
}

// The card says what full resolution costs and gains for colour-camera frames, and nothing for mono ones; it is
// off until chosen, as the settings' default has it.
TEST_F(StackPanelTest, FullResolutionSaysWhatItCostsAndGains) {
    Row("a.fits");
    Row("b.fits");
    MakeSession();
    m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
    ASSERT_EQ(m_panel.StackFrames().size(), 2u);
    EXPECT_FALSE(m_panel.StackFullResolution());
    EXPECT_EQ(m_panel.StackFullResolutionNote().toStdString(),
              "Off: 2 × 2 super-pixels, half the sensor's width and height, quick. On keeps the full size: twice the "
              "detail across and down, for about 4× the time and memory.");
    m_panel.SetStackFullResolution(true);
    EXPECT_EQ(m_panel.StackFullResolutionNote().toStdString(),
              "On: the sensor's full size, twice the detail across and down, for about 4× the time and memory of "
              "2 × 2 super-pixels.");
    m_panel.SetStackFullResolution(false);

    for (FrameRow* row : m_all) {
        row->SharedResult()->AnalysisBin = 1; // a mono camera's frames
    }
    EXPECT_TRUE(m_panel.StackFullResolutionNote().isEmpty());
}

TEST_F(StackPanelTest, MenuEntriesOpenTheCardTheyName) {
    for (int i = 0; i < 4; ++i) {
        Row("f" + std::to_string(i) + ".fits");
    }
    MakeSession();
    const struct {
        QVariantMap Entry;
        int Set;
    } cases[]{
        {{{"What", "OpenSet"}, {"Set", StackFrameSets::Good}, {"Session", QVariant::fromValue<QObject*>(&m_session)}},
         StackFrameSets::Good},
        {{{"What", "OpenSet"}, {"Set", -1}, {"Session", QVariant::fromValue<QObject*>(&m_session)}},
         StackFrameSets::Good},
        {{{"What", "OpenNights"}, {"Set", StackFrameSets::All}, {"Session", QVariant::fromValue<QObject*>(&m_session)}},
         StackFrameSets::All},
    };
    for (const auto& test : cases) {
        m_panel.CloseStack();
        m_panel.Act(test.Entry);
        EXPECT_TRUE(m_panel.StackVisible());
        EXPECT_EQ(m_panel.StackFrameSet(), test.Set);
    }
    EXPECT_EQ(m_panel.SessionToStack(), &m_session) << "the nights session the card was opened for";
    EXPECT_TRUE(m_panel.SessionMenu(nullptr).isEmpty());
}

// Opening the card for a session leaves the user's selected frame alone when it is one the card can start from;
// only a selection outside the session (or an unmeasured frame beside measured ones) moves to the first measured
// frame.
TEST_F(StackPanelTest, OpeningTheCardKeepsTheSelectedFrameOfItsSession) {
    for (int i = 0; i < 4; ++i) {
        Row("f" + std::to_string(i) + ".fits", i != 1);
    }
    MakeSession();
    FrameRow* outside = Row("other.fits");
    const struct {
        const char* What;
        FrameRow* Selected;
        FrameRow* After;
    } cases[]{
        {"a measured frame of the session", m_all[2], m_all[2]},
        {"the last frame of the session", m_all[3], m_all[3]},
        {"an unmeasured frame beside measured ones", m_all[1], m_all[0]},
        {"a frame of no session", outside, m_all[0]},
        {"nothing", nullptr, m_all[0]},
    };
    for (const auto& test : cases) {
        m_panel.CloseStack();
        m_state.SetSelectedRow(test.Selected);
        m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
        EXPECT_TRUE(m_panel.StackVisible()) << test.What;
        EXPECT_EQ(m_state.SelectedRow(), test.After) << test.What;
    }
}

TEST_F(StackPanelTest, AStackMadeOutsideTheCardCountsAsStacking) {
    EXPECT_FALSE(m_panel.MakingStacks());
    m_state.SetColourRunning(true);
    EXPECT_TRUE(m_panel.MakingStacks());
    EXPECT_FALSE(m_panel.IsStacking()) << "the card's own run is not started by another";
}

// What the editor and the Save menu are handed of the stack on screen: nothing for a frame; a stack not stored by
// the last run has no file; a colour picture is named after its target and palette.
TEST_F(StackPanelTest, TheStackOnScreenIsDescribedForTheEditor) {
    EXPECT_FALSE(m_panel.ShownFile().has_value()) << "a frame is on screen";
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    m_shown.DisplayStack(picture, std::nullopt, "Three frames", StackFrameSets::Good, nullptr, "key-1", 3);
    const std::optional<ShownStackFile> stack = m_panel.ShownFile();
    ASSERT_TRUE(stack.has_value());
    EXPECT_EQ(stack->Title, m_shown.ShownStackTitle().toStdString());
    EXPECT_EQ(stack->Caption, "Three frames");
    EXPECT_TRUE(stack->Path.empty()) << "no run stored this stack";
    EXPECT_TRUE(stack->FileStem.empty());
    m_colour = ColourPicture{.Palette = ColourPalette::Rgb, .Target = "M 94", .AllFrames = true};
    const std::optional<ShownStackFile> colour = m_panel.ShownFile();
    ASSERT_TRUE(colour.has_value());
    EXPECT_EQ(colour->FileStem, ColourPictureFile::FileStem("M 94", ColourPalette::Rgb, true));
    m_shown.ShowFrame();
    EXPECT_FALSE(m_panel.ShownFile().has_value());
}

TEST_F(StackPanelTest, AnotherStackOrTheFrameOnScreenClosesTheReplay) {
    struct Case {
        const char* Name;
        bool ShowOther; // another stack shown, else the frame again
    };
    for (const Case& c : {Case{"another stack", true}, Case{"the frame", false}}) {
        BuildUpPanel& buildUp = *m_panel.BuildUp();
        buildUp.Begin();
        buildUp.OnBuildUpStep(testing::BuildUpSteps::Step(1, 2));
        m_shown.DisplayStack(QImage(4, 4, QImage::Format_ARGB32), std::nullopt, "Stack of 2 frames", 0, nullptr, "",
                             2);
        EXPECT_TRUE(buildUp.BuildUpVisible()) << c.Name << ": the stack it built stays";
        if (c.ShowOther) {
            m_shown.DisplayStack(QImage(4, 4, QImage::Format_ARGB32), std::nullopt, "Stack of 3 frames", 1, nullptr,
                                 "other", 3);
        } else {
            m_shown.ShowFrame();
        }
        EXPECT_FALSE(buildUp.BuildUpVisible()) << c.Name;
        EXPECT_EQ(buildUp.BuildUpCount(), 0) << c.Name;
    }
}

TEST_F(StackPanelTest, OneFrameIsNoStack) {
    Row("only.fits");
    MakeSession();
    m_panel.OpenStackForSession(&m_session, std::nullopt);
    EXPECT_EQ(m_panel.StackSummary(), "This session has only one of the good frames.");
    m_panel.RunStack();
    EXPECT_FALSE(m_panel.IsStacking());
    EXPECT_EQ(m_services.PendingJobs(), 0u);
}

TEST_F(StackPanelTest, CancelAndFailureEndIdleWithTheCardShown) {
    Row("missing1.fits");
    Row("missing2.fits");
    MakeSession();
    for (const bool cancel : {true, false}) {
        m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
        m_panel.RunStack();
        ASSERT_TRUE(m_panel.IsStacking());
        EXPECT_EQ(m_panel.StackPhase(), "Reading the masters…");
        m_panel.RunStack(); // a second press does nothing
        EXPECT_EQ(m_services.PendingJobs(), 1u);
        if (cancel) {
            m_panel.CancelStack();
        }
        m_services.Settle();
        EXPECT_FALSE(m_panel.IsStacking()) << cancel;
        EXPECT_TRUE(m_panel.StackVisible()) << cancel;
        EXPECT_FALSE(m_panel.HasStack()) << cancel;
        if (cancel) {
            EXPECT_EQ(m_panel.StackProblem(), "Cancelled.");
        } else {
            EXPECT_THAT(m_panel.StackProblem().toStdString(), HasSubstr("could not be read"));
        }
        EXPECT_EQ(m_entries.EntryOf(&m_session), std::nullopt);
        EXPECT_TRUE(std::ranges::none_of(TemporaryFiles(), [](const std::string& name) {
            return name.ends_with(".part");
        }));
    }
}

// A run waits at the start gate with its own token: a cancel while it waits ends it as cancelled, before any frame
// is read; a gate that lets it go lets it run on (to the frames that are not there).
TEST_F(StackPanelTest, TheStartGateHoldsTheRunUntilItLetsGoOrTheRunIsCancelled) {
    Row("missing1.fits");
    Row("missing2.fits");
    MakeSession();
    for (const bool cancel : {true, false}) {
        bool gatePassed = false;
        bool stopSeen = false;
        m_gate = [&](std::stop_token stop) {
            gatePassed = true;
            if (cancel) {
                m_panel.CancelStack(); // as Esc does while the run is held
            }
            stopSeen = stop.stop_requested();
        };
        m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
        m_panel.RunStack();
        ASSERT_TRUE(m_panel.IsStacking()) << cancel;
        m_services.Settle();
        EXPECT_TRUE(gatePassed) << cancel;
        EXPECT_EQ(stopSeen, cancel);
        EXPECT_FALSE(m_panel.IsStacking()) << cancel;
        if (cancel) {
            EXPECT_EQ(m_panel.StackProblem(), "Cancelled.");
        } else {
            EXPECT_THAT(m_panel.StackProblem().toStdString(), HasSubstr("could not be read"));
        }
    }
}

TEST_F(StackPanelTest, AnUnwritableFolderMakesATemporaryStack) {
    Row("missing1.fits");
    Row("missing2.fits");
    MakeSession();
    // A file where the folder should be: no folder can be made there, whoever runs the test.
    std::ofstream(m_dir / "night" / "Stacks") << "x";
    m_panel.OpenStackForSession(&m_session, StackFrameSets::Good);
    m_panel.SetStackKeep(true);
    m_panel.RunStack();
    // A file named "Stacks" is in the way of the folder.
    EXPECT_THAT(m_panel.StackProblem().toStdString(), StartsWith("Could not save the stack "));
    EXPECT_THAT(m_panel.StackProblem().toStdString(),
                HasSubstr(": a file stands where its folder should be. Move that file away, or choose another "
                          "folder. This stack is kept as a temporary one."));
    m_panel.CancelStack();
    m_services.Settle();
}

// Frames never measured are measured before the stack and their measurements stored for the next scan; a frame
// that cannot be read stops the stack, is counted, and leaves nothing stored.
TEST_F(StackPanelTest, UnmeasuredFramesAreMeasuredAndStoredBeforeTheStack) {
    const auto cache = ScanCache::Open(m_dir / "measured.db");
    m_cache = cache.get();
    for (const char* name : {"light_1.fits", "light_2.fits", "light_3.fits"}) {
        testing::WriteSmallLight(m_dir / "night" / name, 7);
        Row(name, false);
    }
    std::ofstream(m_dir / "night" / "light_4.fits") << "SIMPLE  = broken";
    Row("light_4.fits", false);
    MakeSession();
    m_panel.OpenStackForSession(&m_session, std::nullopt);
    ASSERT_EQ(m_panel.StackFrames().size(), 4u);
    m_panel.RunStack();
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsStacking());
    EXPECT_FALSE(m_panel.HasStack());
    EXPECT_EQ(m_panel.StackProblem(), "1 of the frames could not be measured.");
    ASSERT_FALSE(m_panel.RunCounters().Phases.isEmpty());
    EXPECT_EQ(m_panel.RunCounters().Phases.front(), "Measuring the frames - 1 of 4");
    EXPECT_EQ(m_panel.RunCounters().Phases.back(), "Measuring the frames - 4 of 4");
    cache->Flush();
    for (const char* name : {"light_1.fits", "light_2.fits", "light_3.fits"}) {
        const auto stored = cache->TryGet((m_dir / "night" / name).string(), true, false);
        ASSERT_TRUE(stored.has_value()) << name << " is stored for the next scan";
        EXPECT_TRUE(stored->Measured) << name;
    }
    EXPECT_FALSE(cache->TryGet((m_dir / "night" / "light_4.fits").string(), true, false).has_value());
    m_cache = nullptr;
    cache->Dispose();
}

// Three real frames, never measured: they are measured on the run's thread, stacked, stored and shown.
TEST_F(StackPanelTest, RealFramesAreMeasuredStackedStoredAndShown) {
    const std::string data = testing::SharedDataFolder("osc-m94");
    if (data.empty()) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(data)) {
        frames.push_back(entry.path());
    }
    std::ranges::sort(frames);
    for (int i = 0; i < 3; ++i) {
        // A tile-compressed frame under a frame extension is a frame.
        const std::string name = frames[static_cast<std::size_t>(i)].stem().string();
        fs::copy_file(frames[static_cast<std::size_t>(i)], m_dir / "night" / name);
        Row(name, false);
    }
    MakeSession();
    m_panel.OpenStackForSession(&m_session, std::nullopt);
    EXPECT_EQ(m_panel.StackFrameSet(), StackFrameSets::Matched);
    ASSERT_EQ(m_panel.StackFrames().size(), 3u);
    m_panel.SetStackKeep(true);
    m_panel.RunStack();
    m_services.Settle();
    ASSERT_TRUE(m_panel.HasStack()) << m_panel.StackProblem().toStdString();
    EXPECT_FALSE(m_panel.IsStacking());
    EXPECT_FALSE(m_panel.StackVisible());
    EXPECT_EQ(m_panel.RunCounters().Phases.front(), "Measuring the frames - 1 of 3");
    const auto& last = *m_panel.LastStack();
    EXPECT_EQ(last.Path, (m_dir / "night" / "Stacks" / "M_94_IRCUT_2025-03-26_chosen_stack.fits").string());
    EXPECT_TRUE(fs::exists(last.Path));
    EXPECT_EQ(last.UsedFrames, 3);
    EXPECT_TRUE(m_shown.StackShown());
    EXPECT_EQ(m_shown.ShownStackTitle(), "Stack · M 94 · IRCUT · 2025-03-26");
    EXPECT_EQ(m_shown.ShownStackTag(), "CHOSEN FRAMES · 3 frames");
    EXPECT_THAT(m_status.toStdString(), StartsWith("Stacked 3 frames in "));
    EXPECT_THAT(m_status.toStdString(), HasSubstr(" - saved in " + (m_dir / "night" / "Stacks").string() + "."));
    EXPECT_EQ(m_entries.EntryOf(&m_session)->Path, last.Path);
    ASSERT_TRUE(m_panel.ShownFile().has_value());
    EXPECT_EQ(m_panel.ShownFile()->Path, last.Path) << "the editor opens the stored stack";
    EXPECT_EQ(m_panel.ShownFile()->FileStem, "M_94_IRCUT_2025-03-26_chosen_stack");
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

std::vector<const FrameRow*> Rows(const std::vector<FrameRow*>& rows) {
    return {rows.begin(), rows.end()};
}

// A card open across the replacement of its rows: the measured frames take new rows and the sessions are made
// anew, and the card holds none of the old rows or the old session afterwards; it stacks the new measurements.
TEST_F(StackPanelTest, TheCardFollowsTheNewRowsOfItsMeasuredFrames) {
    for (const char* name : {"light_1.fits", "light_2.fits", "light_3.fits"}) {
        testing::WriteSmallLight(m_dir / "night" / name, 7);
        Row(name, false);
    }
    MakeSession();
    const std::vector<const FrameRow*> old = Rows(m_all);
    m_panel.OpenStackForSession(&m_session, std::nullopt);
    ASSERT_EQ(m_panel.StackFrameSet(), StackFrameSets::Matched);
    const QStringList paths = m_panel.StackFramePaths();
    ASSERT_EQ(paths.size(), 3);
    m_panel.RunStack();
    m_services.Settle();
    EXPECT_EQ(m_replaced, 3);
    EXPECT_FALSE(m_panel.IsStacking());
    EXPECT_EQ(m_panel.StackFramePaths(), paths);
    for (const FrameRow* row : m_panel.StackFrames()) {
        EXPECT_EQ(std::ranges::find(old, row), old.end()) << "the card holds a replaced row";
        EXPECT_NE(std::ranges::find(m_all, row), m_all.end());
        EXPECT_TRUE(row->IsMeasured());
    }
    ASSERT_FALSE(m_groups.empty());
    EXPECT_EQ(m_panel.SessionToStack(), m_groups.back().get()) << "the card stacks the session made anew";
    ASSERT_TRUE(m_panel.HasStack()) << m_panel.StackProblem().toStdString();
    EXPECT_EQ(m_panel.LastStack()->UsedFrames, 3);
}

// The finished stack's row is written on the run's thread, before the run hands over, so that the window never waits
// for the scan database and whatever reads the stacks after the hand-over finds it; a row that cannot be written
// says so, and the stack is still shown.
TEST_F(StackPanelTest, TheStacksRowIsRecordedBeforeTheRunHandsOver) {
    for (const char* name : {"light_1.fits", "light_2.fits", "light_3.fits"}) {
        testing::WriteSmallLight(m_dir / "night" / name, 7);
        Row(name, false);
    }
    MakeSession();
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "the database cannot be written" : "recorded");
        ASSERT_NE(m_entries.Stacks(), nullptr);
        if (broken) {
            std::ofstream(m_dir / "scans.db", std::ios::trunc) << "not a database";
        }
        // The first run measures the frames first and regroups them; the second stacks that session.
        m_panel.OpenStackForSession(m_groups.empty() ? &m_session : m_groups.back().get(), std::nullopt);
        m_panel.RunStack();
        ASSERT_TRUE(m_panel.IsStacking());
        bool recordedBeforeHandOver = false;
        while (m_panel.IsStacking()) {
            m_services.RunBackground();
            if (!broken && !m_panel.HasStack()) {
                recordedBeforeHandOver = m_entries.EntryOf(m_panel.SessionToStack()).has_value();
            }
            if (m_services.RunPosted() == 0 && m_services.PendingJobs() == 0) {
                break;
            }
        }
        ASSERT_FALSE(m_panel.IsStacking());
        ASSERT_TRUE(m_panel.HasStack()) << m_panel.StackProblem().toStdString();
        ASSERT_TRUE(m_panel.LastStack().has_value());
        if (broken) {
            EXPECT_THAT(m_status.toStdString(), StartsWith("The stack was made but could not be recorded: "));
            EXPECT_TRUE(m_shown.StackShown());
            continue;
        }
        EXPECT_TRUE(recordedBeforeHandOver);
        const std::optional<StackEntry> entry = m_entries.EntryOf(m_panel.SessionToStack());
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->Path, m_panel.LastStack()->Path);
        EXPECT_EQ(entry->Frames, 3);
        EXPECT_EQ(QString::fromStdString(entry->Caption), m_panel.LastStack()->Caption);
        EXPECT_THAT(m_status.toStdString(), StartsWith("Stacked 3 frames in "));
    }
}

// The nights card keeps the keys of its sessions: a regroup that drops a row (a rescan) joins the new sessions of
// those nights again, without the row that went.
TEST_F(StackPanelTest, ANightsCardJoinsItsNightsAgainAfterARegroup) {
    for (const char* name : {"a1.fits", "a2.fits", "b1.fits", "b2.fits"}) {
        Row(name);
        m_nightOf[(m_dir / "night" / name).string()] = name[0] == 'a' ? "2025-03-26" : "2025-03-27";
    }
    Regroup();
    QObject owner;
    SessionGroup* joined = ShownStackPanel::AllNights({m_groups[0].get(), m_groups[1].get()}, &owner);
    m_panel.OpenStackForNights(joined, StackFrameSets::Good);
    ASSERT_EQ(m_panel.SessionToStack(), joined);
    ASSERT_EQ(m_panel.StackFrames().size(), 4U);

    m_retired.push_back(m_all.back());
    m_all.pop_back();
    Regroup();
    m_panel.FollowRows();
    const SessionGroup* now = m_panel.SessionToStack();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, joined);
    EXPECT_EQ(now->Key(), joined->Key());
    EXPECT_EQ(Rows(now->Frames()), Rows(m_all));
    EXPECT_EQ(Rows(m_panel.StackFrames()), Rows(m_all));
    EXPECT_EQ(m_panel.StackFramePaths().size(), 3);
}

} // namespace
} // namespace halvorn::app
