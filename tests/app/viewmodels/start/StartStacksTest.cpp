/*
 * Runs the start page's stack cards against real FITS files and a real stack store in a temporary
 * folder. A test first stores small stacks, then refreshes the recent list, and reads the cards
 * back from m_stacks. Background and posted work waits in the manual services until the test runs
 * it, so the state between two steps can be checked. Clicks end in m_opened, which collects the
 * keys the Open callback was given.
 */
#include "viewmodels/start/StartStacks.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/FilterColours.h"
#include "services/NightVision.h"
#include "stores/StackStore.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackThumbnails.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class StartStacksTest : public ::testing::Test {
protected:
    // A stored 8 x 4 stack of the target and filter, made `age` seconds before now.
    fs::path Store(const std::string& name, const std::string& target, const std::string& filter, int age) {
        const fs::path path = m_dir / name;
        const FitsWriter::Cards cards{{"OBJECT", target}, {"FILTER", filter}};
        std::vector<FloatBuffer> planes{FloatBuffer(32)};
        // The pixels form a ramp from 100 to 131, so the plane is not one flat level.
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            planes[0][i] = 100.0f + static_cast<float>(i);
        }
        FitsWriter::WritePlanes(path, planes, 8, 4, &cards);
        // The key is the bare file name while Path is the full path, and the click test compares
        // keys. Created counts back from m_now, so a larger age means an older stack and a later
        // card.
        m_entries.Stacks()->Put({.Key = name, .Path = path.string(), .Kept = false, .Frames = 5, .Caption = "c",
                                 .Created = m_now - seconds(age)});
        return path;
    }

    // The refresh hands its work to the manual services, so the cards and thumbnails are complete
    // only after Settle.
    void Refresh() {
        m_entries.RefreshRecentStacks(12);
        m_services.Settle();
    }

    // The order of these members matters: each one is built from those above it, and they are
    // destroyed in reverse, so m_stacks goes before the entries, thumbnails and colours it was
    // given.
    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FilterColours m_colours{m_night};
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    StackThumbnails m_thumbnails{m_runner, m_dir / "stack-previews"};
    std::vector<std::string> m_opened;
    StartStacks m_stacks{{.Entries = m_entries,
                          .Thumbnails = m_thumbnails,
                          .Colours = m_colours,
                          .Open = [this](const RecentStackCard& card) { m_opened.push_back(card.Entry.Key); }}};
    // Taken once per test, so the ages passed to Store are measured from the same instant.
    sys_seconds m_now = floor<seconds>(system_clock::now());
};

TEST_F(StartStacksTest, CardsGetTheirThumbnailsOnThePoolThroughTheSharedCache) {
    EXPECT_TRUE(m_stacks.IsEmpty());
    Store("newer.fits", "M 94", "Ha", 10);
    Store("broken.fits", "NGC 7023", "L", 20);
    // Truncating the file after Store leaves its row in the stack store, so the card still appears
    // although the file can no longer be read.
    std::ofstream(m_dir / "broken.fits", std::ios::trunc) << "not a FITS file";
    QSignalSpy changed(&m_stacks, &StartStacks::Changed);
    Refresh();
    ASSERT_GE(changed.count(), 1);
    ASSERT_FALSE(m_stacks.IsEmpty());
    EXPECT_FALSE(m_stacks.IsBusy());
    const QVariantList cards = m_stacks.List();
    ASSERT_EQ(cards.size(), 2);
    struct CardCase {
        const char* Target;
        bool HasFilter;
        bool HasThumbnail;
    };
    // An unreadable header leaves the file's name as the target; OBJECT "M 94" is named as the targets list names
    // it.
    const std::vector<CardCase> expected{{"M94", true, true}, {"broken", false, false}};
    // Cards come newest first: the stack of age 10 is card 0 and the one of age 20 is card 1.
    for (int i = 0; i < 2; ++i) {
        const QVariantMap card = cards[i].toMap();
        const CardCase& want = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(card.value("Target").toString().toStdString(), want.Target);
        EXPECT_EQ(card.value("HasFilter").toBool(), want.HasFilter) << want.Target;
        EXPECT_EQ(card.value("HasThumbnail").toBool(), want.HasThumbnail) << want.Target;
        EXPECT_EQ(m_stacks.ThumbnailOf(static_cast<std::size_t>(i)).isNull(), !want.HasThumbnail) << want.Target;
    }
    EXPECT_EQ(m_stacks.ThumbnailOf(0).width(), 8) << "a stack narrower than a thumbnail is not enlarged";
    // The cache the library reads holds the readable stack's picture only.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "stack-previews"), fs::directory_iterator()), 1);

    // A refresh asks for no picture it has made (or failed to make) already.
    m_entries.RefreshRecentStacks(12);
    // One round of each is run instead of Settle, so IsBusy is looked at before further rounds
    // could finish a new request and hide it.
    m_services.RunBackground();
    m_services.RunPosted();
    EXPECT_FALSE(m_thumbnails.IsBusy());
    EXPECT_FALSE(m_stacks.ThumbnailOf(0).isNull());
}

TEST_F(StartStacksTest, AClickOpensThatCardsStack) {
    Store("a.fits", "M 94", "L", 10);
    Store("b.fits", "M 51", "L", 20);
    Refresh();
    // Card 1 is b.fits, the older one, so clicking 1 and then 0 must give b before a. With two
    // cards, 2 is the first index past the end.
    for (int index : {1, 0, 2, -1}) {
        m_stacks.Open(index);
    }
    EXPECT_EQ(m_opened, (std::vector<std::string>{"b.fits", "a.fits"})) << "an index outside the cards does nothing";
}

} // namespace
} // namespace halvorn::app
