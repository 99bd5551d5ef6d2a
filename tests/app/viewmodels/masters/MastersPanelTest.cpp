/*
 * Drives the masters panel of the stack card from opening the card to the plan handed to a
 * stacking run. The fixture supplies what the panel asks for through callbacks: a library and a
 * store of per-night choices on a temporary database, the frames, the shown session and whether
 * the card is visible. Background work waits in the manual services until a test calls Settle, so
 * a test can act while a search is still pending. The tests then read the selected masters, the
 * hint, the problem text and the resulting plan, for a single night and for two nights stacked
 * together.
 */
#include "viewmodels/masters/MastersPanel.h"

#include "../../../stores/MasterFixture.h"
#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/MasterLibrary.h"
#include "stores/NightMastersStore.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/masters/NightMastersRow.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::WriteMaster;

// The stack card's masters over 8 x 6 lights of a camera, with the masters the test writes beside them.
class MastersPanelTest : public ::testing::Test {
protected:
    MastersPanelTest() { fs::create_directories(m_dir / "M94" / "night1"); }

    // Builds a measured, good light as a record only; no file is written for it. Size, camera,
    // filter and exposure are what the masters are matched against. The row is owned by m_rows
    // through a unique_ptr, so the returned pointer stays valid when the vector grows.
    FrameRow* Light(const std::string& folder, const std::string& name, const std::string& date) {
        auto result = std::make_shared<FrameResult>();
        result->Path = (m_dir / "M94" / folder / name).string();
        result->ImageType = "Light Frame";
        result->Instrument = "ZWO ASI2600MM";
        result->Filter = "L";
        result->ExpTime = "10";
        result->DateObs = date;
        result->Width = 8;
        result->Height = 6;
        result->Measured = true;
        result->Verdict = "good";
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_rows.back().get();
    }

    // Ties rows and session together both ways and appends the rows to m_frames. That order is
    // also the order of the per-frame entries in the plan.
    void Session(SessionGroup& session, const QString& key, const QString& night, std::vector<FrameRow*> rows) {
        session.Fill(key, "M 94", "L", night, rows);
        for (FrameRow* row : rows) {
            row->SetSession(&session);
            m_frames.push_back(row);
        }
    }

    void OneNight() {
        // The literal is split after "\x1f" because a hex escape takes in every hex digit that
        // follows: written together with "10" it would be read as one oversized escape. Before M
        // and L no split is needed, as they are not hex digits.
        Session(m_night1, "rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-26", "2025-03-26",
                {Light("night1", "a.fits", "2025-03-26T22:00:00"), Light("night1", "b.fits", "2025-03-26T22:10:00")});
        m_session = &m_night1;
    }

    // Writes a master of the same camera and, by default, the same 8 x 6 size as the lights, so it
    // fits them. A test passes another size to get one that must be refused.
    fs::path Master(const std::string& relative, const std::string& type, testing::Cards cards = {}, int width = 8,
                    int height = 6) {
        cards.push_back({"IMAGETYP", type});
        cards.push_back({"INSTRUME", "ZWO ASI2600MM"});
        WriteMaster(m_dir / relative, cards, width, height);
        return m_dir / relative;
    }

    void Open() {
        // Set before the card is opened, since the panel asks for the visibility through its
        // StackVisible callback.
        m_visible = true;
        m_panel.OnCardOpened();
        // Runs the waiting background work to its end; until then the search near the lights has
        // not delivered its masters.
        m_services.Settle();
    }

    std::string Selected(MasterKind kind) const { return m_panel.Selected(kind).Path().value_or("none"); }

    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_nightVision{false};
    FrameRowLook m_look{m_nightVision};
    // The library and the store of the nights' choices share one database file.
    MasterLibrary m_library{m_dir / "scans.db"};
    NightMastersStore m_store{m_dir / "scans.db"};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
    // Borrowed pointers to rows owned by m_rows.
    std::vector<FrameRow*> m_frames;
    SessionGroup m_night1;
    SessionGroup m_night2;
    SessionGroup* m_session = nullptr;
    bool m_visible = false;
    QString m_problem;
    PanelState m_state;
    // Declared last, so that everything it refers to is built before it and destroyed after it.
    // The callbacks read the members at the time of the call, which lets a test set m_session and
    // m_visible after construction. StackFrames spells out its reference return type because a
    // lambda would otherwise return a copy of the vector.
    MastersPanel m_panel{{.Runner = m_runner,
                          .Settings = m_saver,
                          .Library = [this] { return &m_library; },
                          .Nights = [this] { return &m_store; },
                          .StackFrames = [this]() -> const std::vector<FrameRow*>& { return m_frames; },
                          .Session = [this] { return m_session; },
                          .StackVisible = [this] { return m_visible; },
                          .State = m_state,
                          .SetProblem = [this](const QString& text) { m_problem = text; }}};
};

TEST_F(MastersPanelTest, FindsTheMastersNearTheLightsAndExplainsThem) {
    OneNight();
    const auto dark = Master("M94/Darks/dark_10s.fits", "Master Dark", {{"EXPTIME", "10"}});
    const auto flat = Master("M94/Flats 2024/flat_L.fits", "Master Flat", {{"FILTER", "L"}});
    Open();
    EXPECT_EQ(m_panel.FoundNear(), 2);
    EXPECT_EQ(Selected(MasterKind::Dark), dark.string());
    EXPECT_EQ(Selected(MasterKind::Flat), flat.string());
    EXPECT_EQ(Selected(MasterKind::Bias), "none");
    // The hint describes the masters found, not the empty lists the card opened with.
    EXPECT_EQ(m_panel.MasterHint().toStdString(),
              "Found 2 masters near the lights. Dark: dark_10s.fits (10 s) matches the 10 s lights.\n"
              "Flat: flat_L.fits.");
    // One night needs no per-frame list, so the plan holds a single shared set. Its exposure of 10
    // s comes from the lights, and the bias stays unset because none was found.
    const MasterPlan plan = m_panel.PlanForRun();
    EXPECT_FALSE(plan.PerNight());
    EXPECT_EQ(plan.Shared, (MasterSet{.Dark = dark.string(), .Flat = flat.string(), .Exposure = 10}));
}

TEST_F(MastersPanelTest, ALaterFindKeepsTheUsersChoices) {
    OneNight();
    Master("M94/Darks/dark_10s.fits", "Master Dark", {{"EXPTIME", "10"}});
    m_visible = true;
    m_panel.OnCardOpened();
    m_panel.Pick(MasterKind::Dark, 0); // the user chooses no dark while the search runs
    m_services.Settle();
    // The dark is still found and counted; only the automatic selection gives way to the choice
    // made meanwhile.
    EXPECT_EQ(m_panel.FoundNear(), 1);
    EXPECT_EQ(Selected(MasterKind::Dark), "none");
    // Opening the card again finds nothing new: the places were searched.
    Open();
    EXPECT_EQ(m_panel.FoundNear(), 0);
}

TEST_F(MastersPanelTest, AMasterOfAnotherSizeIsRefusedAndForgotten) {
    OneNight();
    Open();
    // Twice the lights' size in both directions, but with the right camera and exposure, so the
    // size alone causes the refusal.
    const auto big = Master("elsewhere/dark_big.fits", "Master Dark", {{"EXPTIME", "10"}}, 16, 12);
    m_panel.AddMaster(static_cast<int>(MasterKind::Dark), QString::fromStdString(big.string()));
    m_services.Settle();
    EXPECT_EQ(m_problem.toStdString(), "dark_big.fits is 16x12, the frames are 8x6 - it cannot be used on them.");
    // A refused master must not stay in the library, where it could be offered later.
    EXPECT_FALSE(m_library.Knows(big.string()));

    const auto good = Master("elsewhere/dark_20s.fits", "Master Dark", {{"EXPTIME", "20"}});
    m_panel.AddMaster(static_cast<int>(MasterKind::Dark), QString::fromStdString(good.string()));
    m_services.Settle();
    EXPECT_EQ(m_problem, QString());
    // A master the user adds is selected at once, even with 20 s against lights of 10 s, and the
    // earlier problem text is cleared.
    EXPECT_EQ(Selected(MasterKind::Dark), good.string());

    m_panel.AddMaster(static_cast<int>(MasterKind::Flat), QString::fromStdString((m_dir / "missing.fits").string()));
    m_services.Settle();
    // Only the start is compared; the reason after the colon comes from the failed read.
    EXPECT_THAT(m_problem.toStdString(), StartsWith("Could not read missing.fits: "));
}

TEST_F(MastersPanelTest, AFolderSearchSaysWhatItFoundOrLookedAt) {
    OneNight();
    Open();
    fs::create_directories(m_dir / "empty");
    WriteMaster(m_dir / "empty" / "not_a_master.fits", {{"IMAGETYP", "Light Frame"}});
    // The folder holds one FITS file that is a light, so the search has looked at something and
    // still found no master. The hint gives that count and then continues with its usual advice.
    m_panel.FindMasters(QString::fromStdString((m_dir / "empty").string()));
    EXPECT_TRUE(m_panel.IsFindingMasters());
    m_panel.FindMasters(QString::fromStdString((m_dir / "empty").string())); // refused while one runs
    m_services.Settle();
    EXPECT_FALSE(m_panel.IsFindingMasters());
    EXPECT_THAT(m_panel.MasterHint().toStdString(),
                StartsWith("No master calibration frames found in " + (m_dir / "empty").string() +
                           " (1 files looked at).\nNo master dark for this camera yet"));

    Master("lib/dark_10s.fits", "Master Dark", {{"EXPTIME", "10"}});
    Master("lib/flat_big.fits", "Master Flat", {{"FILTER", "L"}}, 16, 12);
    m_panel.FindMasters(QString::fromStdString((m_dir / "lib").string()));
    m_services.Settle();
    // The oversized flat counts among the 2 found and again as the 1 not usable, so the user
    // learns why it is not offered.
    EXPECT_THAT(m_panel.MasterHint().toStdString(),
                StartsWith("Found 2 masters: 1 dark, 1 flat, 0 dark flat, 0 bias; 1 of another size or camera, not "
                           "usable here.\nDark: dark_10s.fits"));
    // Each searched folder is remembered once and in the order of the searches, including the one
    // without masters; the refused second request adds no entry.
    EXPECT_EQ(m_settings.CalibrationFolders, (std::vector<std::string>{(m_dir / "empty").string(),
                                                                       (m_dir / "lib").string()}));

    m_panel.FindMasters(QString::fromStdString((m_dir / "gone").string()));
    m_services.Settle();
    EXPECT_THAT(m_problem.toStdString(), StartsWith("Could not read " + (m_dir / "gone").string() + ": "));
}

TEST_F(MastersPanelTest, NightsGetTheirOwnMastersWarningsAndCopies) {
    fs::create_directories(m_dir / "M94" / "night2");
    Session(m_night1, "rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-26", "2025-03-26",
            {Light("night1", "a.fits", "2025-03-26T22:00:00"), Light("night1", "b.fits", "2025-03-26T22:10:00")});
    Session(m_night2, "rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-27", "2025-03-27",
            {Light("night2", "c.fits", "2025-03-27T22:00:00")});
    // The shown session joins both nights, and this is what makes the panel build one row per
    // night.
    auto* all = ShownStackPanel::AllNights({&m_night1, &m_night2}, &m_night1);
    m_session = all;
    const auto dark = Master("M94/Darks/dark_10s.fits", "Master Dark", {{"EXPTIME", "10"}});
    const auto flat =
        Master("M94/Flats/flat_L.fits", "Master Flat", {{"FILTER", "L"}, {"DATE-OBS", "2025-03-22T12:00:00"}});
    Open();
    ASSERT_TRUE(m_panel.StackIsMultiNight());
    ASSERT_EQ(m_panel.StackNights().size(), 2u);
    // The references stand for rows owned by the panel and are used only until the reset further
    // down.
    NightMastersRow& first = *m_panel.StackNights()[0];
    NightMastersRow& second = *m_panel.StackNights()[1];
    EXPECT_EQ(first.Label().toStdString(), "26 Mar 2025");
    EXPECT_EQ(first.Detail().toStdString(), "2 frames");
    EXPECT_EQ(first.Chosen(MasterKind::Dark).Display.toStdString(), "Automatic: dark_10s.fits");
    EXPECT_EQ(first.WarningShort().toStdString(), "\u26A0 flat 4 d before");
    EXPECT_EQ(second.WarningShort().toStdString(), "\u26A0 flat 5 d before");
    // With several nights the hint counts the nights that carry a warning instead of describing
    // each master.
    EXPECT_EQ(m_panel.MasterHint().toStdString(),
              "Found 2 masters near the lights. 2 of 2 nights need a look (\u26A0): point at a night for why.");

    // No flat and no dark for the first night: both remembered, both warned of.
    first.Pick(static_cast<int>(MasterKind::Flat), 1);
    first.Pick(static_cast<int>(MasterKind::Dark), 1);
    // Choosing no master is a choice of its own and is stored, so Get returns a value here. After
    // the reset below it returns nothing, which is how a night on automatic is told apart.
    EXPECT_EQ(m_store.Get(first.KeyText(), MasterKind::Flat), std::optional<std::string>(""));
    EXPECT_EQ(first.Warning().toStdString(), "no flat; no dark or bias: hot pixels and amp glow stay");

    // Takes over both choices from the night above, writes them to the store under this night's
    // key and names that night in the note.
    second.CopyPrevious();
    EXPECT_EQ(m_store.Get(second.KeyText(), MasterKind::Flat), std::optional<std::string>(""));
    EXPECT_EQ(second.Note().toStdString(), "same as 26 Mar 2025");
    EXPECT_TRUE(second.IsDone());

    const MasterPlan plan = m_panel.PlanForRun();
    // Entries 0 and 1 are the first night's two frames and entry 2 is the second night's. With
    // flat and dark declined in both nights, only the exposure is left in a set.
    ASSERT_EQ(plan.PerFrame.size(), 3u);
    EXPECT_EQ(plan.PerFrame[0], (MasterSet{.Exposure = 10}));
    EXPECT_EQ(plan.PerFrame[2], (MasterSet{.Exposure = 10}));
    (void)dark;
    (void)flat;

    // Reset to automatic forgets the nights' choices.
    m_panel.AutoAssignMasters();
    // The rows are fetched again from the panel, so these checks do not depend on the earlier
    // references surviving the reset.
    ASSERT_EQ(m_panel.StackNights().size(), 2u);
    EXPECT_FALSE(m_store.Get(m_panel.StackNights()[0]->KeyText(), MasterKind::Flat));
    EXPECT_EQ(m_panel.PlanForRun().PerFrame[2], (MasterSet{.Dark = dark.string(), .Flat = flat.string(), .Exposure = 10}));
}

} // namespace
} // namespace halvorn::app
