/*
 * Checks how stacks are named, keyed, stored and read back. The fixture puts a real SQLite file
 * and real stack files in a temporary folder, and its background work waits until a test runs it.
 * Sessions are filled by hand, their keys lead to stored entries, and the entry with the latest
 * creation time stands for the session. The parsing tests go the other way, from a stored key and
 * file back to target, filter, night and set.
 */
#include "viewmodels/stack/StackEntries.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "stores/SqliteConnection.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

struct NameCase {
    const char* Target;
    const char* Filter;
    const char* Night;
    int Set;
    const char* Name;
};

// Target, filter and night are joined by underscores, and blank ones are left out. If nothing is
// left, the word "stack" takes their place, which gives "stack_stack.fits". The set adds its own
// word, except for the good frames. In the last case each forbidden or control character becomes
// one underscore, so "\x01L\x7f" turns into "_L_" and the joints show as double underscores.
TEST(StackEntries, FriendlyNamesHoldNothingAFileNameMayNot) {
    const std::vector<NameCase> cases{
        {"NGC 7000", "Ha", "2024-09-01", StackFrameSets::All, "NGC_7000_Ha_2024-09-01_all_stack.fits"},
        {" ", "", "", StackFrameSets::Good, "stack_stack.fits"},
        {"M 31", " ", "2024-09-01", StackFrameSets::Rejected, "M_31_2024-09-01_rejected_stack.fits"},
        {"a/b\\c<d>e:f\"g|h?i*j", "\x01L\x7f", "", StackFrameSets::Matched, "a_b_c_d_e_f_g_h_i_j__L__matched_stack.fits"},
    };
    for (const NameCase& test : cases) {
        SessionGroup session;
        session.Fill("key", test.Target, test.Filter, test.Night, {});
        EXPECT_EQ(StackEntries::FriendlyStackName(session, test.Set), test.Name) << test.Name;
    }
}

class StackEntriesStoreTest : public ::testing::Test {
protected:
    // The rows are held by pointer, so the address returned stays valid while the vector grows.
    FrameRow* Row(const std::string& path) {
        auto result = std::make_shared<FrameResult>();
        result->Path = path;
        m_rows.push_back(std::make_unique<FrameRow>(result, m_look));
        return m_rows.back().get();
    }

    // A stored stack of the set, made `age` ago, whose file exists.
    void Store(const SessionGroup& session, int set, std::chrono::seconds created) {
        // The third argument is an offset added to the fixture's time, so -1h is an hour ago and
        // 0s is now. The frame count is the set plus 10, which lets a test tell by the count which
        // set it was given: 10 for good, 11 for all. Storing a set again takes the same key and
        // path.
        const std::string key = StackEntries::StackKey(session, set);
        const auto path = m_dir / ("stack" + std::to_string(set) + ".fits");
        std::ofstream(path) << "x";
        m_entries.Stacks()->Put({.Key = key, .Path = path.string(), .Frames = set + 10, .Created = m_now + created});
    }

    // Declared first, hence destroyed last: the entries and their database go before the folder
    // that holds them.
    testing::TempDir m_dir;
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_rows;
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    // Read once per test, so two stacks stored with the same offset have exactly the same time and
    // make a real tie.
    std::chrono::sys_seconds m_now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
};

TEST_F(StackEntriesStoreTest, KeysNameTheSessionAndTheFolderOfItsFirstFrame) {
    SessionGroup session;
    session.Fill("rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-26", "M 94", "L", "2025-03-26",
                 {Row("/night/a.fits"), Row("/elsewhere/b.fits")});
    // The folder is that of the first frame, though the second lies elsewhere. The set's suffix
    // comes after the folder, behind \x1e, and the good frames add none.
    EXPECT_EQ(StackEntries::StackKey(session), "rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-26\x1f/night");
    EXPECT_EQ(StackEntries::StackKey(session, StackFrameSets::All),
              "rig\x1fM 94\x1fL\x1f" "10\x1f" "2025-03-26\x1f/night\x1e" "all");
    EXPECT_EQ(StackEntries::KeptDirectory(session), "/night/Stacks");

    SessionGroup empty;
    empty.Fill("k", "", "", "", {});
    // A session without frames keeps the separator, followed by an empty folder.
    EXPECT_EQ(StackEntries::StackKey(empty), "k\x1f");
    SessionGroup nights;
    nights.Fill("all\x1fone\x1ftwo", "M 94", "L", "2 nights", {Row("/night/a.fits")});
    // A key that starts with "all" and the separator covers several nights, and is used as it is,
    // with no folder added.
    EXPECT_EQ(StackEntries::StackKey(nights), "all\x1fone\x1ftwo");
}

TEST_F(StackEntriesStoreTest, EntryOfIsTheNewestStackOfTheSessionTheLowerSetOnATie) {
    SessionGroup session;
    session.Fill("s", "M 94", "L", "2025-03-26", {Row("/night/a.fits")});
    EXPECT_EQ(m_entries.EntryOf(&session), std::nullopt);
    Store(session, StackFrameSets::Good, -1h);
    Store(session, StackFrameSets::All, 0s);
    // The set of all frames is an hour newer, so it wins although its number is higher.
    EXPECT_EQ(m_entries.EntryOf(&session)->Frames, 11);
    Store(session, StackFrameSets::Good, 0s);
    EXPECT_EQ(m_entries.EntryOf(&session)->Frames, 10);
    // Still two: the second good stack replaced the first under its key.
    EXPECT_EQ(m_entries.StackCountOf(&session), 2);
    EXPECT_EQ(m_entries.EntryOf(nullptr), std::nullopt);
}

// The scan database's tables, by name.
std::vector<std::string> Tables(const std::filesystem::path& database) {
    // Opens its own connection, so it reads what is in the file and not what the entries remember.
    // The names come sorted, which lets the test compare them with a plain list.
    SqliteConnection connection(database);
    SqliteStatement names(connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    std::vector<std::string> tables;
    while (names.Step()) {
        tables.push_back(names.Text(0));
    }
    return tables;
}

// The three stores create their tables (a wait for the disk's sync) on the pool as the entries are made, never on
// the UI thread at their first use; a database that refuses them gives none, and the next use tries again.
TEST_F(StackEntriesStoreTest, TheStoresAreMadeOnThePoolAheadOfTheirFirstUse) {
    const std::vector<std::string> made{"masters", "night_masters", "night_notes", "stacks"};
    // Must come before RunBackground and before any store is asked for, as either would create
    // tables.
    EXPECT_TRUE(Tables(m_dir / "scans.db").empty()) << "the UI thread created a table as the entries were made";
    m_services.RunBackground();
    EXPECT_EQ(Tables(m_dir / "scans.db"), made);
    EXPECT_NE(m_entries.Stacks(), nullptr);
    EXPECT_NE(m_entries.Library(), nullptr);
    EXPECT_NE(m_entries.NightMasters(), nullptr);

    const auto refused = m_dir / "refused.db";
    std::ofstream(refused) << "not a database";
    StackEntries entries(m_runner, refused, m_dir / "stacks");
    m_services.RunBackground();
    // A store that cannot be made is a null pointer and not an exception, so callers have to test
    // for it.
    EXPECT_EQ(entries.Library(), nullptr);
    EXPECT_EQ(entries.Stacks(), nullptr);
    std::filesystem::remove(refused);
    EXPECT_NE(entries.Library(), nullptr) << "asked for again at the next use";
    // Only the store asked for after the bad file was removed has made its table. The others wait
    // for their own next use.
    EXPECT_EQ(Tables(refused), (std::vector<std::string>{"masters"}));
}

TEST_F(StackEntriesStoreTest, NoScanDatabaseMeansNoStacks) {
    // Without a database path there is no store to ask. A session then simply has no entry and a
    // count of 0, with no special handling by the caller.
    StackEntries none(m_runner, std::nullopt, m_dir / "stacks");
    SessionGroup session;
    session.Fill("s", "M 94", "L", "", {Row("/night/a.fits")});
    EXPECT_EQ(none.Stacks(), nullptr);
    EXPECT_EQ(none.EntryOf(&session), std::nullopt);
    EXPECT_EQ(none.StackCountOf(&session), 0);
}

}  // namespace

// Lets GoogleTest print a readable value when a comparison fails. It finds the function through
// the namespace of the type, so it must stand in halvorn::app itself; that is why the unnamed
// namespace is closed before it and opened again after it.
void PrintTo(const StackEntries::ParsedStack& parsed, std::ostream* out) {
    *out << "{" << parsed.Target << ", " << parsed.Filter << ", " << parsed.Date << ", " << parsed.Set << ", "
         << parsed.IsColour << "}";
}

namespace {

struct ParseCase {
    const char* Name;
    std::string Key;
    FitsWriter::Cards Cards; // written as the stack's header; none: no file
    int Planes;
    StackEntries::ParsedStack Parsed;
};

// The target is named as the targets list and the sessions name it: "M 94" in a header is "M94", and a session's
// stack takes the name its key was made with (the user's correction).
TEST_F(StackEntriesStoreTest, ParsedStacksComeFromTheHeaderThenTheKeyThenTheFileName) {
    // The set comes from the key's suffix in every case, also where the header gives the names. In
    // "session key" the key's Sunflower wins over the header's M 63, while "session key without an
    // instrument" has no DATE-OBS and its night stays empty although the key holds one. Colour is
    // known either by the key's "color" start or by three planes: "colour key" has one plane,
    // "colour by planes" an ordinary key.
    const std::vector<ParseCase> cases{
        {"header", "rig\x1fM 94\x1f/n\x1e" "all", {{"OBJECT", " M 94 "}, {"FILTER", "L"}, {"DATE-OBS", "2025-03-26T21:20:00"}},
         1, {"M94", "L", "2025-03-26", 1, false}},
        // A stack of the night of 26 March whose reference frame was taken after midnight is of that night.
        {"header after midnight", "rig\x1fM 94\x1f/n",
         {{"OBJECT", "M 94"}, {"FILTER", "L"}, {"DATE-OBS", "2025-03-27T01:20:32.955368"}}, 1,
         {"M94", "L", "2025-03-26", 0, false}},
        {"session key", "Seestar S50\x1fSunflower\x1fIRCUT\x1f" "10.\x1f" "2025-03-26\x1f/n\x1e" "bad",
         {{"OBJECT", "M 63"}, {"FILTER", "IRCUT"}, {"DATE-OBS", "2025-03-27T01:20:32"}}, 1,
         {"Sunflower", "IRCUT", "2025-03-26", 2, false}},
        {"session key without an instrument", "\x1fM94\x1fL\x1f" "10.\x1f" "2025-03-26\x1f/n",
         {{"OBJECT", "M 94"}, {"FILTER", "L"}}, 1, {"M94", "L", "", 0, false}},
        {"colour header", "color\x1fM94|RGB|good", {{"OBJECT", "m  94"}, {"FILTER", "RGB"}}, 3,
         {"M94", "RGB", "", 0, true}},
        {"colour by planes", "rig\x1f/n", {{"FILTER", "RGB"}}, 3, {"", "RGB", "", 0, true}},
        {"colour key", "color\x1fM31|HOO (Ha + OIII)|good", {}, 1, {"M31", "HOO (Ha + OIII)", "", 0, true}},
        {"pipe key", "M 31|Ha|2024-09-01\x1f/n\x1e" "bad", {}, 1, {"M 31", "Ha", "2024-09-01", 2, false}},
        {"file name", "all\x1fone\x1ftwo", {}, 1, {"file name", "", "", 0, false}},
    };
    for (const ParseCase& test : cases) {
        // The case's name is also the file's stem, which is what the last case expects as its
        // target when neither header nor key names one.
        const auto path = m_dir / (std::string(test.Name) + ".fits");
        const std::vector<FloatBuffer> planes(static_cast<std::size_t>(test.Planes), FloatBuffer(4, 0.5f));
        FitsWriter::WritePlanes(path, planes, 2, 2, &test.Cards);
        EXPECT_EQ(StackEntries::ParseStackEntry({.Key = test.Key, .Path = path.string()}), test.Parsed) << test.Name;
    }
    // An unreadable file falls back to the key.
    std::ofstream(m_dir / "broken.fits") << "not a FITS file";
    // The names come from the part before \x1f, split at the pipe: "M 31" and "Ha", with no third
    // piece and so no night. Without a suffix the set is 0.
    EXPECT_EQ(StackEntries::ParseStackEntry({.Key = "M 31|Ha\x1f/n", .Path = (m_dir / "broken.fits").string()}),
              (StackEntries::ParsedStack{"M 31", "Ha", "", 0, false}));
}

} // namespace
} // namespace halvorn::app
