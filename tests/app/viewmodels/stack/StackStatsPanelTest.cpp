/*
 * Checks the panel that compares a session's stacks: first its static helpers on made-up
 * measurements, then the panel itself on small FITS files and a database in a temporary folder.
 * The fixture's services hold background work back until Settle is called, so a test can look at
 * the busy state, or change files and rows, between asking for a refresh and its result. A stack
 * has to be stored before it is shown, since a refresh finds the session's stacks through the
 * database. The last tests add the stored-stacks object, whose tabs and alignment note draw on the
 * same rows.
 */
#include "viewmodels/stack/StackStatsPanel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "stacking/StackMeasure.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Frames, noise and star SNR are the same for each measurement, so the tests differ just in the
// values passed in. Either optional may be missing, which decides the unit of the FWHM and whether
// eccentricity is compared.
StackMeasurement Measured(int stars, double fwhm, std::optional<double> arcsec, std::optional<double> ecc) {
    return {.Label = {},
            .Frames = 10,
            .Stars = stars,
            .Fwhm = fwhm,
            .FwhmArcsec = arcsec,
            .Eccentricity = ecc,
            .Noise = 2,
            .StarSnr = 30};
}

TEST(StackStatsPanel, BarsSetTheSessionsStacksSideBySide) {
    // The set number becomes the red part of the colour, so a bar's brush shows which set the
    // panel asked a colour for.
    const auto accent = [](int set) { return QColor(set, 0, 0); };
    EXPECT_TRUE(StackStatsPanel::BarsOf({{0, Measured(100, 2, 1.5, 0.3)}}, accent).empty()) << "one stack, no bars";

    const auto arcsec = StackStatsPanel::BarsOf({{0, Measured(1200, 2.5, 1.5, 0.3)}, {1, Measured(1300, 2.6, 1.6, 0.4)}}, accent);
    ASSERT_EQ(arcsec.size(), 5u);
    EXPECT_EQ(arcsec[0].Name, "Stars found");
    EXPECT_FALSE(arcsec[0].LowerIsBetter);
    EXPECT_EQ(arcsec[1].Name, "Star FWHM (arcsec)");
    EXPECT_TRUE(arcsec[1].LowerIsBetter);
    EXPECT_EQ(arcsec[1].Bars[1].Label, "All");
    EXPECT_EQ(arcsec[1].Bars[1].Value, 1.6);
    EXPECT_EQ(arcsec[2].Name, "Star eccentricity");
    EXPECT_EQ(arcsec[3].Name, "Background noise");
    EXPECT_EQ(arcsec[4].Name, "Star SNR");
    EXPECT_EQ(arcsec[0].Bars[0].Brush, QColor(0, 0, 0));

    // Without a pixel scale for every stack the FWHM is in pixels; without every eccentricity, none.
    const auto px = StackStatsPanel::BarsOf({{0, Measured(10, 2.5, 1.5, 0.3)}, {4, Measured(12, 3.0, std::nullopt, std::nullopt)}}, accent);
    ASSERT_EQ(px.size(), 4u);
    EXPECT_EQ(px[1].Name, "Star FWHM (px)");
    EXPECT_EQ(px[1].Bars[1].Label, "Matched");
    EXPECT_EQ(px[1].Bars[1].Text, QLocale().toString(3.0, 'f', 2));
}

// The tick of the best stack of a group: the tie rule, the direction, shared bests, values at or below 0.
TEST(StackStatsPanel, TheBestBarsOfAGroupAreTicked) {
    // Best has one flag for each bar, in the order of Values, so an empty group expects an empty
    // vector.
    struct Case {
        const char* Name;
        bool LowerIsBetter;
        std::vector<double> Values;
        std::vector<bool> Best;
    };
    // A tick needs a real difference. 1000 and 1000 + 1e-7 count as equal, so neither is ticked,
    // while 4 and 4 + 1e-10 share the tick because the 1 between them is clearly worse. In the row
    // of values at or below 0 the 0 wins over -2 and -1, so the sign of a value does not keep it
    // from being the best.
    const Case cases[] = {
        {"one bar", false, {5}, {false}},
        {"all the same", false, {3, 3, 3}, {false, false, false}},
        {"equal within the tolerance", false, {1000, 1000 + 1e-7}, {false, false}},
        {"higher is better", false, {1, 4, 2}, {false, true, false}},
        {"lower is better", true, {1, 4, 2}, {true, false, false}},
        {"two share the best", false, {4, 1, 4 + 1e-10}, {true, false, true}},
        {"nothing above 0", false, {-2, 0, -1}, {false, true, false}},
        {"none at all", false, {}, {}},
    };
    for (const Case& c : cases) {
        StackStatsPanel::BarGroup group{.Name = c.Name, .LowerIsBetter = c.LowerIsBetter};
        for (const double value : c.Values) {
            group.Bars.push_back({.Label = "x", .Value = value, .Text = "x"});
        }
        EXPECT_EQ(StackStatsPanel::BestBars(group), c.Best) << c.Name;
    }
}

TEST(StackStatsPanel, EveryMetricRowHasItsHint) {
    const auto metrics = StackMeasure::Metrics(Measured(100, 2.5, 1.5, 0.3), Measured(90, 2.6, 1.6, 0.3));
    // An empty list would let the loop below pass without checking a single hint.
    ASSERT_FALSE(metrics.empty());
    for (const StackMetric& metric : metrics) {
        // Hints are looked up by the metric's name, so a metric that is added or renamed in the
        // measuring code fails here until it has a hint.
        EXPECT_FALSE(StackStatsPanel::StatHint(QString::fromStdString(metric.Name)).isEmpty()) << metric.Name;
    }
    EXPECT_TRUE(StackStatsPanel::StatHint("something else").isEmpty());
}

TEST(StackStatsPanel, FileVersionsChangeWithTheStackMadeAgain) {
    // The version joins path, creation time and frame count with "|". Below, path and count stay
    // as they are and one second is added, so the time alone has to tell a stack made again from
    // the old one.
    const StackEntry entry{.Path = "/s/a.fits", .Frames = 7, .Created = sys_seconds(seconds(0))};
    EXPECT_EQ(StackStatsPanel::FileVersion(entry), "/s/a.fits|621355968000000000|7");
    StackEntry again = entry;
    again.Created += seconds(1);
    EXPECT_NE(StackStatsPanel::FileVersion(again), StackStatsPanel::FileVersion(entry));
}

// Sets up one session with one frame row, selected, and the panel over a database in a temporary
// folder. Members are destroyed in reverse order, so the panel, declared last, goes before the
// runner, entries and shown stack it was given. Nothing connects it to the shown stack: it
// refreshes when a test asks it to.
class StackStatsRefreshTest : public ::testing::Test {
protected:
    // Writes a 64 x 64 plane of noise around the level and records it for the set. The seed is the
    // set number, so a set gets the same picture in each run while two sets differ. Frames is 5 +
    // set, so set 2 has 7, and the tab texts below can be traced back to their row.
    void Store(int set, float level) {
        const fs::path path = m_dir / ("set" + std::to_string(set) + ".fits");
        std::vector<FloatBuffer> planes{FloatBuffer(64 * 64)};
        std::mt19937 random(static_cast<unsigned>(set));
        std::normal_distribution<float> noise(level, 5.0f);
        for (float& sample : planes[0]) {
            sample = noise(random);
        }
        FitsWriter::WritePlanes(path, planes, 64, 64);
        m_entries.Stacks()->Put({.Key = StackEntries::StackKey(m_session, set),
                                 .Path = path.string(),
                                 .Kept = true,
                                 .Frames = 5 + set,
                                 .Created = floor<seconds>(system_clock::now())});
    }

    // The 4 x 4 image merely stands on the screen; the session and set in the key tie it to a
    // stored row. Refresh has to come after DisplayStack, because it works from what is shown at
    // that moment.
    void Show(int set) {
        m_shown.DisplayStack(QImage(4, 4, QImage::Format_ARGB32), std::nullopt, "c", set, nullptr,
                             QString::fromStdString(StackEntries::StackKey(m_session, set)), 5);
        m_stats.Refresh();
    }

    // The session and the row point at each other, and both are members, so neither outlives the
    // other's use of it within a test. The row is selected last, when its session is already in
    // place.
    StackStatsRefreshTest() {
        m_result->Path = (m_dir / "night" / "a.fits").string();
        m_session.Fill("rig\x1f" "M 94", "M 94", "L", "2025-03-26", {&m_row});
        m_row.SetSession(&m_session);
        m_state.SetSelectedRow(&m_row);
    }

    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::shared_ptr<FrameResult> m_result = std::make_shared<FrameResult>();
    FrameRow m_row{m_result, m_look};
    SessionGroup m_session;
    PanelState m_state;
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
    StackStatsPanel m_stats{{.Runner = m_runner, .Entries = m_entries, .Shown = m_shown, .State = m_state}};
};

TEST_F(StackStatsRefreshTest, TheShownStackIsComparedWithTheGoodOne) {
    Store(0, 1000);
    Show(0);
    // The refresh has been queued but not run, so the panel is busy until Settle.
    EXPECT_TRUE(m_stats.StackStatsBusy());
    m_services.Settle();
    EXPECT_FALSE(m_stats.StackStatsBusy());
    EXPECT_EQ(m_stats.StackStatsTitle(), "GOOD FRAMES");
    EXPECT_FALSE(m_stats.StackStats().empty());
    EXPECT_EQ(m_stats.StackStatsNote(), "The good stack is the reference the others are compared with.");
    // One stored stack has nothing to stand beside, so there are no bars yet.
    EXPECT_TRUE(m_stats.StackBarGroups().empty());

    Store(1, 1000);
    Show(1);
    m_services.Settle();
    EXPECT_EQ(m_stats.StackStatsTitle(), "ALL FRAMES");
    // A second stack brings the bars. Four groups is also what BarsOf gives when an eccentricity
    // is missing.
    EXPECT_EQ(m_stats.StackBarGroups().size(), 4u);
    EXPECT_FALSE(m_stats.StackStatsNote().isEmpty());
    EXPECT_NE(m_stats.StackStatsNote(), "The good stack is the reference the others are compared with.");

    // Of two refreshes in a row the second fills the panel.
    Show(0);
    Show(1);
    m_services.Settle();
    EXPECT_EQ(m_stats.StackStatsTitle(), "ALL FRAMES");

    // A damaged stack file says why it was not measured.
    std::ofstream(m_dir / "set1.fits", std::ios::trunc) << "broken";
    m_entries.Stacks()->Put({.Key = StackEntries::StackKey(m_session, 1),
                             .Path = (m_dir / "set1.fits").string(),
                             .Frames = 9,
                             .Created = floor<seconds>(system_clock::now()) + seconds(5)});
    Show(1);
    m_services.Settle();
    EXPECT_TRUE(m_stats.StackStatsNote().startsWith("Could not measure the stack: "));
    EXPECT_TRUE(m_stats.StackStats().empty());
}

// The session's rows are read on the pool when the refresh's job runs, never on the UI thread as it is asked: a
// stack recorded in between is among them, and a database that cannot be read says so in the note.
TEST_F(StackStatsRefreshTest, TheStoredStacksAreReadOnThePool) {
    Store(0, 1000);
    Show(0);
    // Set 1 is recorded after the refresh was asked and before Settle runs it. Bars need two
    // stacks, so the four groups below can appear only if the rows are read when the job runs.
    Store(1, 1000);
    m_services.Settle();
    EXPECT_FALSE(m_stats.StackStatsBusy());
    EXPECT_EQ(m_stats.StackBarGroups().size(), 4u) << "the stack recorded after the refresh was asked is read too";

    // Overwrites the database the entries were opened on, so the next read of the rows fails. The
    // failure must end the busy state too, or the panel would look as if it were still working.
    std::ofstream(m_dir / "scans.db", std::ios::trunc) << "not a database";
    Show(0);
    EXPECT_TRUE(m_stats.StackStatsBusy());
    m_services.Settle();
    EXPECT_FALSE(m_stats.StackStatsBusy());
    EXPECT_TRUE(m_stats.StackStatsNote().startsWith("Could not read the stored stacks: "))
        << m_stats.StackStatsNote().toStdString();
    EXPECT_TRUE(m_stats.StackStats().empty());
}

// A refresh whose rows come back after the screen moved on to a frame, with no refresh since, leaves the panel as it
// was (its rows) and no longer busy.
TEST_F(StackStatsRefreshTest, RowsThatComeBackAfterTheScreenMovedOnAreDropped) {
    Store(0, 1000);
    Show(0);
    m_services.Settle();
    const std::size_t rows = m_stats.StackStats().size();
    // With no rows to begin with, the comparison at the end would hold even for a panel that had
    // been cleared.
    ASSERT_GT(rows, 0u);
    m_stats.Refresh();
    // ShowFrame takes the stack off the screen while the refresh is still queued. No signal
    // reaches this panel, so the queued job itself has to notice that its stack is no longer
    // shown.
    m_shown.ShowFrame();
    m_services.Settle();
    EXPECT_FALSE(m_stats.StackStatsBusy());
    EXPECT_EQ(m_stats.StackStats().size(), rows);
}

TEST_F(StackStatsRefreshTest, TabsNameTheStoredStacksOfTheShownSession) {
    QString status;
    StoredStacks stored{{.Runner = m_runner,
                         .Status = [&](const QString& text, bool) { status = text; },
                         .Entries = m_entries,
                         .Shown = m_shown,
                         .Night = m_night,
                         .State = m_state,
                         .SetHasStack = [](bool) {}}};
    Store(0, 1000);
    Store(1, 1000);
    // Loads the stack of set 1 on the pool. It has to be on screen before the tabs are refreshed,
    // since the checks below expect tab 1 to be the shown one.
    stored.SelectStackSet("1");
    m_services.Settle();
    stored.RefreshStackTabs();
    m_services.Settle();
    const auto texts = [&] {
        std::vector<std::string> texts;
        for (const StoredStacks::Tab& tab : stored.StackTabs()) {
            texts.push_back(tab.Text.toStdString());
        }
        return texts;
    };
    // The counts are the 5 + set of Store. A set without a stack keeps its tab and says "none",
    // but the matched set, which has no stack here, gets no fifth tab.
    EXPECT_EQ(texts(), (std::vector<std::string>{"Good · 5", "All · 6", "Rejected · none", "Chosen · none"}));
    EXPECT_TRUE(stored.StackTabs()[1].IsShown);
    EXPECT_FALSE(stored.StackTabs()[0].IsShown);
    EXPECT_TRUE(stored.CanBlinkStacks());
    // The two stored sets are the pair to blink between.
    EXPECT_EQ(stored.StackBlinkA(), 0);
    EXPECT_EQ(stored.StackBlinkB(), 1);

    // The rows are read on the pool when the refresh's job runs: a stack recorded in between is counted, and of two
    // refreshes in a row the newest lands.
    stored.RefreshStackTabs();
    Store(2, 1000);
    stored.RefreshStackTabs();
    EXPECT_EQ(texts()[2], "Rejected · none") << "nothing read yet";
    m_services.Settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Good · 5", "All · 6", "Rejected · 7", "Chosen · none"}));

    // Not a number, below the first set and above the last (sets run from 0 to 4): such input is
    // dropped without a message. Set 4 is valid, so the call after the loop does answer, with a
    // hint on how to make the missing stack.
    for (const char* ignored : {"x", "-1", "5"}) {
        status.clear();
        stored.SelectStackSet(ignored);
        EXPECT_TRUE(status.isEmpty()) << ignored;
    }
    stored.SelectStackSet("4");
    EXPECT_EQ(status.toStdString(), "No matched frames stack yet. Right-click the session to make one.");
    EXPECT_EQ(m_shown.ShownStackSet(), 1) << "the screen stays as it was";
}

// The note under the table begins with how the stack was lined up with the session's first stack.
TEST_F(StackStatsRefreshTest, TheNoteSaysHowTheStackWasLinedUp) {
    StoredStacks stored{{.Runner = m_runner,
                         .Status = [](const QString&, bool) {},
                         .Entries = m_entries,
                         .Shown = m_shown,
                         .Night = m_night,
                         .State = m_state,
                         .SetHasStack = [](bool) {}}};
    // A second panel is built because the fixture's has no AlignNote. The callback holds a
    // reference to stored, which is declared first and so outlives it.
    StackStatsPanel stats{{.Runner = m_runner,
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .State = m_state,
                           .AlignNote = [&](const std::string& key) { return stored.AlignNoteOf(key); }}};
    // With this connection a selection refreshes the panel by itself: the stack is loaded,
    // ShownChanged fires, and Refresh queues the measuring. One Settle carries the whole chain
    // through.
    QObject::connect(&m_shown, &ShownStackPanel::ShownChanged, &stats, &StackStatsPanel::Refresh);
    Store(0, 1000);
    Store(2, 1000);
    stored.SelectStackSet("2");
    m_services.Settle();
    ASSERT_EQ(m_shown.ShownStackSet(), 2);
    const QStringList lines = stats.StackStatsNote().split('\n');
    // Stops the test here if the note has another shape, as lines[1] below must exist.
    ASSERT_EQ(lines.size(), 2) << stats.StackStatsNote().toStdString();
    // Starless noise has nothing to match.
    EXPECT_TRUE(lines[0].startsWith("Could not be lined up with the good frames stack")) << lines[0].toStdString();
    EXPECT_FALSE(lines[1].isEmpty()) << "the comparison with the good stack follows";

    stored.SelectStackSet("0");
    m_services.Settle();
    EXPECT_EQ(stats.StackStatsNote(), "The good stack is the reference the others are compared with.")
        << "the good stack is its own anchor: no note";
}

} // namespace
} // namespace halvorn::app
