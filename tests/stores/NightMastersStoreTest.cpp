/*
 * Exercises two stores that share one database file: the masters and note chosen for a night, and
 * the type of a camera filter. Values go in through a store and are read back through a second
 * instance or by raw SQL, which shows that they reached the file. The fixture gives every test its
 * own temporary folder, so no rows pass between tests.
 */
#include "ScanDbFixture.h"

#include "support/TempDir.h"

#include "stores/FilterTypeStore.h"
#include "stores/NightMastersStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::app {
namespace {

using halvorn::testing::TempDir;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RawDb;

// The literals are split because a hex escape takes every hex digit after it: "\x1F300" would be
// one oversized escape, not a separator and 300.
const std::string Night = "ZWO\x1FM 31\x1FHa\x1F"
                          "300\x1F"
                          "2024-10-01";

class NightStores : public ::testing::Test {
protected:
    std::filesystem::path Db() const { return m_dir / "scans.db"; }
    TempDir m_dir;
};

TEST_F(NightStores, AChoiceOfNoMasterSurvivesARestartApartFromTheAutomaticOne) {
    {
        // The inner block closes this store before the file is opened again.
        NightMastersStore store(Db());
        store.Set(Night, MasterKind::Flat, "");
        store.Set(Night, MasterKind::Dark, "/m/MasterDark.fits");
        // Takes back the dark set just above, so it reads as nullopt, while the flat's empty path
        // stays a stored choice.
        store.Set(Night, MasterKind::Dark, std::nullopt);
        store.SetNote(Night, "darks from the library");
    }
    const NightMastersStore reopened(Db());
    EXPECT_EQ(reopened.Get(Night, MasterKind::Flat), "");
    EXPECT_EQ(reopened.Get(Night, MasterKind::Dark), std::nullopt);
    EXPECT_EQ(reopened.Note(Night), "darks from the library");
}

TEST_F(NightStores, SessionKeysDifferingInCaseAreTwoSessions) {
    NightMastersStore store(Db());
    store.Set(Night, MasterKind::Bias, "/a.fits");
    std::string other = Night;
    other[5] = 'm';
    store.Set(other, MasterKind::Bias, "/b.fits");
    EXPECT_EQ(store.Get(Night, MasterKind::Bias), "/a.fits");
    EXPECT_EQ(NightMastersStore(Db()).Get(other, MasterKind::Bias), "/b.fits");
}

TEST_F(NightStores, ClearLeavesNoRowOfTheSession) {
    NightMastersStore store(Db());
    store.Set(Night, MasterKind::Dark, "/d.fits");
    store.Set(Night, MasterKind::DarkFlat, "/df.fits");
    store.SetNote(Night, "picked by hand");
    store.Set("other", MasterKind::Dark, "/o.fits");
    store.Clear(Night);
    EXPECT_EQ(store.Get(Night, MasterKind::Dark), std::nullopt);
    EXPECT_EQ(store.Note(Night), std::nullopt);
    RawDb raw(Db());
    // Raw SQL shows the rows themselves; only the other session's may remain.
    EXPECT_THAT(raw.Column("SELECT night FROM night_masters"), ElementsAre("other"));
    EXPECT_THAT(raw.Column("SELECT night FROM night_notes"), IsEmpty());
}

TEST_F(NightStores, RowsOfAnUnknownKindAreSkipped) {
    // This temporary store leaves the table in place for the raw INSERT below.
    NightMastersStore(Db()).Set(Night, MasterKind::Dark, "/d.fits");
    RawDb(Db()).Execute("INSERT INTO night_masters VALUES ('n', 'dark', '/lower.fits'), ('n', 'Flat', '/f.fits')");
    const NightMastersStore store(Db());
    EXPECT_EQ(store.Get("n", MasterKind::Dark), std::nullopt);
    EXPECT_EQ(store.Get("n", MasterKind::Flat), "/f.fits");
    EXPECT_EQ(store.Get(Night, MasterKind::Dark), "/d.fits");
}

TEST_F(NightStores, FilterTypesAreFoundWhateverTheCaseAndBlanks) {
    {
        FilterTypeStore store(Db());
        store.Set("M 31 ", "Ha", CameraFilterType::HaOiii);
        EXPECT_EQ(store.Get("m 31", "HA"), CameraFilterType::HaOiii);
        // An empty filter is no wildcard for the target's other entries.
        EXPECT_EQ(store.Get("m 31", ""), std::nullopt);
    }
    RawDb raw(Db());
    EXPECT_THAT(raw.Column("SELECT target || '|' || filter || '|' || kind FROM filter_types"),
                ElementsAre("m 31|ha|HaOiii"));
    // These rows bypass Set, so padding and capitals stay in the file and must be evened out on
    // reading. "Narrow" names no type and reads as nothing.
    raw.Execute("INSERT INTO filter_types VALUES (' NGC 7000', 'L-eXtreme ', 'SiiOiii'), ('x', 'y', 'Narrow')");
    const FilterTypeStore reopened(Db());
    EXPECT_EQ(reopened.Get("ngc 7000", "l-extreme"), CameraFilterType::SiiOiii);
    EXPECT_EQ(reopened.Get("x", "y"), std::nullopt);
    EXPECT_EQ(FilterTypeStore::Key(" M 31", "Ha "), "m 31\x1Fha");
}

} // namespace
} // namespace halvorn::app
