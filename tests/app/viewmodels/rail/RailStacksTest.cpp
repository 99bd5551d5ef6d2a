/*
 * Checks the list of stacks in the rail: its order, search, ticks, hints and what a click shows.
 * Store writes a real picture file and records it in StackEntries, List refreshes the rail and
 * lets the started work finish, and the tests then read the cards. Stacks are named by their keys
 * throughout, and a recorded stack counts as existing while its file is on disk. Tests therefore
 * delete a file and list again to see it disappear.
 */
#include "viewmodels/rail/RailStacks.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/stack/StackEntries.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class RailStacksTest : public ::testing::Test {
protected:
    // A stack under a key naming target, filter and night; `age` seconds old.
    void Store(const std::string& key, const std::string& name, int age) {
        // The file has to exist, since a listing leaves out entries without one; tests that need a
        // missing stack remove it afterwards.
        const fs::path path = m_dir / (name + ".fits");
        FitsWriter::WritePlanes(path, {FloatBuffer(8 * 8, 1.0f)}, 8, 8);
        // A larger age gives an earlier creation time, so age 5 sorts before age 100 within one
        // target and filter.
        m_entries.Stacks()->Put({.Key = key, .Path = path.string(), .Frames = 20,
                                 .Created = floor<seconds>(system_clock::now()) - seconds(age)});
    }

    void List() {
        m_rail.Refresh();
        // Refresh leaves work to the services behind m_runner, and the cards are read after Settle
        // has brought it to its end.
        m_services.Settle();
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> shown;
        for (const RecentStackCard* card : m_rail.Cards()) {
            shown.push_back(card->Target.toStdString() + " " + card->Filter.toStdString() + " " +
                            card->Subtitle.toStdString());
        }
        return shown;
    }

    // Declared first and so destroyed last: the database and the stacks of m_entries lie in this
    // folder.
    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FilterColours m_colours{m_night};
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    std::vector<std::string> m_shownPaths; // the stacks put on screen
    // The callback writes to m_shownPaths, which is declared before the rail for that reason.
    RailStacks m_rail{m_runner, m_entries, m_colours,
                      [this](const StackEntry& entry) { m_shownPaths.push_back(entry.Path); }};
};

TEST_F(RailStacksTest, CardsGoByTargetFilterAndAgeAndFollowTheSearch) {
    EXPECT_EQ(m_rail.RailHint(), "No stacks yet. Stacks made here are listed; stacks from elsewhere can be added in Create.");
    Store("M 31|Ha|2024-09-01\x1f/a", "m31-ha", 10);
    Store("M 31|L|2024-09-01\x1f/a", "m31-l-old", 100);
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the a of "all" would become part of \x1e.
    Store("M 31|L|2024-09-02\x1f/a\x1e" "all", "m31-l-new", 5);
    Store("IC 1396|OIII|2024-09-03\x1f/b", "ic", 1);
    Store("M 31|R|2024-09-04\x1f/gone", "gone", 1);
    fs::remove(m_dir / "gone.fits");
    List();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"IC 1396 OIII 20 frames · 2024-09-03",
                                                 "M 31 L 20 frames · 2024-09-02 · All frames",
                                                 "M 31 L 20 frames · 2024-09-01", "M 31 Ha 20 frames · 2024-09-01"}))
        << "a stack whose file is gone is left out; L before Ha, the newest first";
    EXPECT_EQ(m_rail.RailHint(), "Click a stack to show it. Tick the stacks of one target to make a color picture of them.");

    // Case does not matter, "m31-l-" is found in file names, and the words of "2024-09-03 oiii"
    // match although the card shows the filter before the night.
    const struct {
        const char* Search;
        std::size_t Cards;
    } searches[] = {{"m 31", 3}, {"ha", 1}, {"m31-l-", 2}, {"2024-09-03 oiii", 1}, {"sii", 0}, {"", 4}};
    for (const auto& search : searches) {
        m_rail.SetSearch(search.Search);
        EXPECT_EQ(m_rail.Cards().size(), search.Cards) << search.Search;
    }
    m_rail.SetSearch("sii");
    EXPECT_EQ(m_rail.RailHint(), "No stack matches the search.");
}

TEST_F(RailStacksTest, TicksCountHiddenCardsAndSurviveARefresh) {
    Store("M 31|Ha|2024-09-01\x1f/a", "ha", 10);
    Store("M 31|OIII|2024-09-01\x1f/a", "oiii", 20);
    List();
    EXPECT_EQ(m_rail.TickedStacksText(), "Color picture from stacks…");
    // Both spies start after the first listing, so its own signals are not counted.
    QSignalSpy cards(&m_rail, &RailStacks::CardsChanged);
    QSignalSpy ticks(&m_rail, &RailStacks::TicksChanged);
    m_rail.SetTicked("M 31|Ha|2024-09-01\x1f/a", true);
    EXPECT_EQ(ticks.count(), 1);
    EXPECT_EQ(cards.count(), 0) << "a tick leaves the cards (and a list drawn from them) as they are";
    EXPECT_EQ(m_rail.TickedKeys(), QStringList{"M 31|Ha|2024-09-01\x1f/a"});
    EXPECT_EQ(m_rail.TickedStacksText(), "Color picture from 1 stack…");
    m_rail.SetTicked("M 31|OIII|2024-09-01\x1f/a", true);
    // A key without a card is ignored, which is why the text further down says 2 stacks and not 3.
    m_rail.SetTicked("no such key", true);
    m_rail.SetSearch("oiii");
    EXPECT_EQ(m_rail.TickedStacksText(), "Color picture from 2 stacks…") << "a card the search hides still counts";
    EXPECT_EQ(m_rail.TickedStackPaths(),
              (QStringList{QString::fromStdString((m_dir / "ha.fits").string()),
                           QString::fromStdString((m_dir / "oiii.fits").string())}));

    fs::remove(m_dir / "oiii.fits");
    List();
    EXPECT_EQ(m_rail.TickedStacksText(), "Color picture from 1 stack…") << "the tick of a gone stack goes with it";
    EXPECT_TRUE(m_rail.IsTicked("M 31|Ha|2024-09-01\x1f/a"));
    m_rail.ClearTickedStacks();
    EXPECT_FALSE(m_rail.HasTickedStacks());
}

TEST_F(RailStacksTest, AClickedCardShowsItsStackAndTheListingSaysWhichFilesExist) {
    Store("M 31|Ha|2024-09-01\x1f/a", "ha", 10);
    Store("M 31|R|2024-09-04\x1f/gone", "gone", 1);
    fs::remove(m_dir / "gone.fits");
    QSignalSpy existing(&m_rail, &RailStacks::ExistingChanged);
    List();
    EXPECT_EQ(existing.count(), 1);
    // The stack with the deleted file is missing from the map. RailStackNotes::For takes a map of
    // the same type, from key to whether the stack is kept.
    EXPECT_EQ(m_rail.Existing(), (std::map<std::string, bool>{{"M 31|Ha|2024-09-01\x1f/a", false}}));
    List();
    // The count runs from the start of the spy, so a second signal would make it 2.
    EXPECT_EQ(existing.count(), 1) << "the same files again change nothing";

    // An unknown key must not reach the callback, so no path is recorded.
    m_rail.Show("no such key");
    EXPECT_TRUE(m_shownPaths.empty());
    m_rail.Show("M 31|Ha|2024-09-01\x1f/a");
    EXPECT_EQ(m_shownPaths, std::vector<std::string>{(m_dir / "ha.fits").string()});
}

} // namespace
} // namespace halvorn::app
