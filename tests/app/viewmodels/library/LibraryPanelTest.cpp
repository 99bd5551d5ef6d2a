/*
 * Checks the library of stored stacks, from the cards' texts, filters and previews to showing a
 * stack that was clicked. The first tests call plain helper functions; the rest use a fixture that
 * writes small FITS files, enters them in the stack store and opens the library panel over them. A
 * click on a card goes from the library panel to StoredStacks, which reads the file and hands the
 * picture to the shown-stack panel. Reading runs as queued work in the manual services, so a test
 * lets it settle before it looks at the result.
 */
#include "viewmodels/library/LibraryPanel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "stores/StackPreviewName.h"
#include "stores/StackStore.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStackPreview.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QSignalSpy>

#include <gtest/gtest.h>


#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(StackPreviewName, IsTheSha1OfPathAndTicks) {
    // The exact name is pinned because cached previews are looked up by it; another way of
    // building it would leave the pictures already on disk unused.
    EXPECT_EQ(StackPreviewName("/data/Stacks/M_94_stack.fits", sys_seconds(seconds(1735000000))),
              "13025263134DDF865B8B.png");
    // One second's difference gives another name, so a stack stored later under the same path does
    // not pick up the earlier picture.
    EXPECT_NE(StackPreviewName("/data/Stacks/M_94_stack.fits", sys_seconds(seconds(1735000001))),
              StackPreviewName("/data/Stacks/M_94_stack.fits", sys_seconds(seconds(1735000000))));
}

TEST(StoredStackPreview, MedianOfTakesEvery997thSampleAndSkipsNotANumber) {
    // The length 997 × 4 + 1 puts the last sample on the very last element, index 3988. The filler
    // value 5 would change the result if elements between the samples were read.
    std::vector<float> plane(997 * 4 + 1, 5.0f);
    plane[0] = 1.0f;
    plane[997] = std::numeric_limits<float>::quiet_NaN();
    plane[2 * 997] = 3.0f;
    plane[3 * 997] = 9.0f;
    plane[4 * 997] = 7.0f;
    // Sorted, the four usable samples are 1, 3, 7, 9, and index 4 / 2 = 2 gives 7.
    EXPECT_EQ(StoredStackPreview::MedianOf(plane), 7.0); // of 1, 3, 9, 7 the upper middle
    // With no usable sample left, whether the plane is all not-a-number or empty, the median is 0
    // and not an error.
    EXPECT_EQ(StoredStackPreview::MedianOf(std::vector<float>{std::numeric_limits<float>::quiet_NaN()}), 0.0);
    EXPECT_EQ(StoredStackPreview::MedianOf({}), 0.0);
}

TEST(LibraryCards, NoteCountsEveryCardWhateverTheFilter) {
    std::vector<RecentStackCard> cards;
    EXPECT_EQ(LibraryCards::Note(cards, 12).toStdString(),
              "No stacks yet. Stack a session from the list at the left (right-click it) and it is listed here.");
    for (bool kept : {true, false, false}) {
        cards.push_back({.Entry = {.Kept = kept}});
    }
    EXPECT_EQ(LibraryCards::Note(cards, 12).toStdString(),
              "1 saved · 2 temporary (the newest 12 are kept between runs; Settings sets how many)");
    EXPECT_EQ(LibraryCards::FilterOf("saved"), LibraryCards::Saved);
    EXPECT_EQ(LibraryCards::FilterOf("temporary"), LibraryCards::Temporary);
    // An unknown filter name falls back to showing everything, so it cannot hide stacks.
    EXPECT_EQ(LibraryCards::FilterOf("other"), LibraryCards::All);
}

TEST(LibraryCards, CardTextsAndSearch) {
    // The caption holds two parts split by the \x1f character. The tip below shows the part before
    // it and leaves out the file list after it.
    const StackEntry entry{.Key = "k", .Path = "/s/M94_all_stack.fits", .Kept = false, .Frames = 19,
                           .Caption = "Stack of 19 frames\x1fleft.fits (x)", .Created = sys_seconds(seconds(1735000000))};
    const RecentStackCard card = LibraryCards::CardOf(entry, {.Target = "M 94", .Filter = "", .Date = "", .Set = 1});
    EXPECT_EQ(card.Target.toStdString(), "M 94");
    // 1735000000 seconds is 00:26:40 UTC on 24 December 2024. The date comes from Created, as the
    // Date given to CardOf is empty, and set 1 reads as "All frames".
    EXPECT_EQ(card.Subtitle.toStdString(), "19 frames · 24 Dec 2024 · All frames");
    EXPECT_EQ(card.Badge.toStdString(), "Temporary");
    EXPECT_EQ(card.Tip.toStdString(), "/s/M94_all_stack.fits\nStack of 19 frames\n\nClick to show it; right-click to "
                                      "open it in the editor or show its folder.");
    // Without a target the card is titled "Stack", and a colour stack gets "Color" in place of a
    // filter name.
    const RecentStackCard colour = LibraryCards::CardOf(entry, {.IsColour = true});
    EXPECT_EQ(colour.Target.toStdString(), "Stack");
    EXPECT_EQ(colour.Filter.toStdString(), "Color");
    struct SearchCase {
        const char* Search;
        LibraryCards::Filter Filter;
        bool Passes;
    };
    // The search is split at spaces, letter case is ignored and all words must be found, though
    // not in the same text: "all_STACK" matches the path and "19" the frame count. "m94 ngc" fails
    // on its second word. The last case has no search and fails on the filter, as the card is
    // temporary.
    for (const SearchCase& test : std::vector<SearchCase>{{"", LibraryCards::All, true},
                                                          {"m 94", LibraryCards::All, true},
                                                          {"  all_STACK   19 ", LibraryCards::Temporary, true},
                                                          {"m94 ngc", LibraryCards::All, false},
                                                          {"", LibraryCards::Saved, false}}) {
        EXPECT_EQ(LibraryCards::Passes(card, test.Filter, test.Search), test.Passes) << test.Search;
    }
}

// The members are declared in the order they are wired: the services before the runner, and the
// entries, the night setting and the state before the panels that refer to them. The callbacks
// also use m_edited and m_folders, which are declared after the library panel, so they may run
// only once the whole fixture is built.
class LibraryPanelTest : public ::testing::Test {
protected:
    // A stored 4 x 4 stack of the target, kept or temporary, made `age` seconds before now.
    fs::path Store(const std::string& name, const std::string& target, bool kept, int age) {
        const fs::path path = m_dir / name;
        const FitsWriter::Cards cards{{"OBJECT", target}, {"FILTER", "L"}};
        // One plane of 16 samples for the 4 × 4 picture, with values rising from 100 to 115 so
        // that it is not flat.
        std::vector<FloatBuffer> planes{FloatBuffer(16)};
        for (std::size_t i = 0; i < 16; ++i) {
            planes[0][i] = 100.0f + static_cast<float>(i);
        }
        FitsWriter::WritePlanes(path, planes, 4, 4, &cards);
        // The file name doubles as the store key, which lets tests compare ShownStackKey with it.
        // A smaller age means a later Created and so an earlier place in the list.
        m_entries.Stacks()->Put(
            {.Key = name, .Path = path.string(), .Kept = kept, .Frames = 5, .Caption = "c", .Created = m_now - seconds(age)});
        return path;
    }

    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    PanelState m_state;
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
    QString m_status;
    bool m_error = false;
    bool m_hasStack = false;
    // Reports through the same m_status and m_error as the library panel, so a test sees the
    // latest message of either.
    StoredStacks m_stored{{.Runner = m_runner,
                           .Status = [this](const QString& text, bool isError) {
                               m_status = text;
                               m_error = isError;
                           },
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .Night = m_night,
                           .State = m_state,
                           .SetHasStack = [this](bool on) { m_hasStack = on; }}};
    // ShowCard passes a clicked card's entry on to m_stored, which makes a click in the library
    // end in a shown stack. The 12 kept stacks return in the note's text.
    LibraryPanel m_library{{.Runner = m_runner,
                            .Status = [this](const QString& text, bool isError) {
                                m_status = text;
                                m_error = isError;
                            },
                            .Entries = m_entries,
                            .ShowCard = [this](const RecentStackCard& card) { m_stored.ShowEntry(card.Entry); },
                            .KeptRecentStacks = [] { return 12; },
                            .PreviewFolder = m_dir / "stack-previews",
                            .OpenInEditor = [this](const QString& path) { m_edited.push_back(path); },
                            .ShowFolder = [this](const QString& folder) { m_folders.push_back(folder); },
                            .FilterColour = [](const QString& filter) -> std::optional<QColor> {
                                if (filter == QStringLiteral("L")) return QColor(QStringLiteral("#d0d0d0"));
                                return std::nullopt;
                            }}};
    // Cut to whole seconds because Created holds whole seconds, and a finer clock value does not
    // convert to that implicitly.
    sys_seconds m_now = floor<seconds>(system_clock::now());
    QStringList m_edited;
    QStringList m_folders;
};

// The card's menu shows the stack, opens its file in the editor and shows its folder.
TEST_F(LibraryPanelTest, TheCardsMenuShowsOpensInTheEditorAndShowsTheFolder) {
    const fs::path path = Store("menu.fits", "M 94", true, 10);
    m_library.OpenView();
    m_services.Settle();
    ASSERT_EQ(m_library.Shown().size(), 1u);
    // Index 1 is just past the single card and -1 is before it: both give no menu instead of
    // reading outside the list.
    EXPECT_TRUE(m_library.StackMenuItems(1).empty());
    EXPECT_EQ(m_library.StackMenu(-1), nullptr);
    MenuModel* menu = m_library.StackMenu(0);
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const MenuItem& item : menu->Items()) texts << item.Text;
    EXPECT_EQ(texts, (QStringList{"Show", "Open in the editor", "Show folder"}));

    const QSignalSpy shown(&m_library, &LibraryPanel::StackShown);
    ASSERT_TRUE(menu->Trigger(menu->IndexOf(QStringLiteral("Show"))));
    m_services.Settle();
    EXPECT_EQ(shown.count(), 1) << "the view gives way to the stack";
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), "menu.fits");
    // The menu is asked for anew after the stack was shown. The two actions below take effect at
    // once, so their results are read without settling.
    menu = m_library.StackMenu(0);
    ASSERT_TRUE(menu->Trigger(menu->IndexOf(QStringLiteral("Open in the editor"))));
    EXPECT_EQ(m_edited, QStringList{QString::fromStdString(path.string())});
    ASSERT_TRUE(menu->Trigger(menu->IndexOf(QStringLiteral("Show folder"))));
    EXPECT_EQ(m_folders, QStringList{QString::fromStdString(m_dir.Path().string())});
    // This stack is already on show, yet the click must still announce it, or the library view
    // would stay in front.
    m_library.ShowStack(0);
    EXPECT_EQ(shown.count(), 2) << "a click gives way too";
}

// Until its thumbnail comes, a card says it is being made; a stack that gives none says so. A known filter
// brings its colour.
TEST_F(LibraryPanelTest, ACardSaysItsPreviewIsBeingMadeAndBringsItsFiltersColour) {
    Store("good.fits", "M 94", true, 10);
    Store("broken.fits", "M 94", false, 20);
    // Overwritten after Store has entered it, so the stack is listed like a good one and fails
    // when its thumbnail is read.
    std::ofstream(m_dir / "broken.fits", std::ios::trunc) << "not a FITS file";
    m_library.OpenView();
    // Settling here would make the thumbnails as well, and the text shown while they are being
    // made could not be seen.
    m_services.RunBackground(); // the listing only
    m_services.RunPosted();
    QVariantList cards = m_library.LibraryStacksList();
    ASSERT_EQ(cards.size(), 2);
    for (const QVariant& card : cards) {
        EXPECT_EQ(card.toMap()["PreviewText"].toString(), QString::fromUtf8(LibraryPanel::MakingPreviewText));
    }
    m_services.Settle();
    // The list is fetched again, as the one above holds the cards as they were before the
    // thumbnails. The good stack comes first because it is 10 seconds old and the broken one 20.
    cards = m_library.LibraryStacksList();
    const QVariantMap good = cards[0].toMap();
    const QVariantMap broken = cards[1].toMap();
    EXPECT_TRUE(good["HasThumbnail"].toBool());
    EXPECT_EQ(good["PreviewText"].toString(), QString());
    EXPECT_FALSE(broken["HasThumbnail"].toBool());
    EXPECT_EQ(broken["PreviewText"].toString(), QString::fromUtf8(LibraryPanel::NoPreviewText));
    EXPECT_TRUE(good["HasFilterColour"].toBool());
    EXPECT_EQ(good["FilterColour"].value<QColor>(), QColor(QStringLiteral("#d0d0d0")));
}

TEST_F(LibraryPanelTest, FiltersSearchesAndNotesTheStoredStacks) {
    for (int i = 0; i < 3; ++i) {
        Store("saved" + std::to_string(i) + ".fits", i == 0 ? "NGC 7023" : "M 94", true, 100 + i);
    }
    // These are 10 to 14 seconds old and the saved ones 100 to 102, so temp0 leads the unfiltered
    // list.
    for (int i = 0; i < 5; ++i) {
        Store("temp" + std::to_string(i) + ".fits", "M 94", false, 10 + i);
    }
    m_library.OpenView();
    m_services.Settle();
    ASSERT_EQ(m_library.Shown().size(), 8u);
    EXPECT_EQ(m_library.Shown().front()->Stack.Entry.Path, (m_dir / "temp0.fits").string()) << "newest first";
    const QString note = QStringLiteral("3 saved · 5 temporary (the newest 12 are kept between runs; Settings sets how many)");
    EXPECT_EQ(m_library.LibraryStacksNote(), note);
    m_library.SetLibraryStackFilter("saved");
    EXPECT_EQ(m_library.Shown().size(), 3u);
    EXPECT_EQ(m_library.LibraryStacksNote(), note);
    // The two words match different texts of one card, the target NGC 7023 and the file name
    // saved0.fits, while the saved filter stays on.
    m_library.SetLibraryStackSearch("ngc saved0");
    ASSERT_EQ(m_library.Shown().size(), 1u);
    EXPECT_EQ(m_library.Shown().front()->Stack.Target.toStdString(), "NGC 7023");
    // Changing the filter keeps the search, and no temporary stack matches "ngc saved0".
    m_library.SetLibraryStackFilter("temporary");
    EXPECT_TRUE(m_library.Shown().empty());
}

TEST_F(LibraryPanelTest, ThumbnailsAreCachedAndUnreadableStacksGetNone) {
    const fs::path good = Store("good.fits", "M 94", true, 10);
    Store("broken.fits", "M 94", false, 20);
    std::ofstream(m_dir / "broken.fits", std::ios::trunc) << "not a FITS file";
    m_library.OpenView();
    m_services.Settle();
    ASSERT_EQ(m_library.Shown().size(), 2u);
    EXPECT_FALSE(m_library.IsBusy());
    const LibraryPanel::Card& first = *m_library.Shown()[0];
    const LibraryPanel::Card& second = *m_library.Shown()[1];
    EXPECT_FALSE(first.Thumbnail.isNull());
    EXPECT_TRUE(fs::exists(m_library.PreviewPathOf(first.Stack.Entry)));
    EXPECT_TRUE(second.Thumbnail.isNull());
    EXPECT_FALSE(fs::exists(m_library.PreviewPathOf(second.Stack.Entry)));
    // One file for two stacks: the unreadable one leaves nothing behind in the preview folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir / "stack-previews"), fs::directory_iterator()), 1);
    // The next refresh reads the cached picture instead of the stack.
    fs::remove(good);
    // The file is replaced but its store entry stays the same, so PreviewPathOf still leads to the
    // picture cached before.
    FitsWriter::WritePlanes(good, std::vector<FloatBuffer>{FloatBuffer(16, 1.0f)}, 4, 4);
    m_library.RefreshLibraryStacks();
    m_services.Settle();
    EXPECT_FALSE(m_library.Shown()[0]->Thumbnail.isNull());
}

TEST_F(LibraryPanelTest, AClickShowsTheStackOrSaysWhyNot) {
    const fs::path path = Store("shown.fits", "M 94", true, 10);
    Store("gone.fits", "M 94", true, 20);
    m_library.OpenView();
    m_services.Settle();
    ASSERT_EQ(m_library.Shown().size(), 2u);
    m_library.ShowStack(0);
    // The message is there before any queued work has run, so the user sees an answer to the click
    // while the file is being read.
    EXPECT_EQ(m_status.toStdString(), "Reading the stack…");
    m_services.Settle();
    EXPECT_EQ(m_status.toStdString(), "Stack shown.");
    EXPECT_TRUE(m_shown.StackShown());
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), "shown.fits");

    // Removed after the listing, so its card is still there to click. The missing file is noticed
    // at the click itself, without settling.
    fs::remove(m_dir / "gone.fits");
    m_library.ShowStack(1);
    EXPECT_EQ(m_status.toStdString(), "That stack file is no longer on disk.");
    EXPECT_TRUE(m_error);

    // A picture shown once is kept: showing it again reads nothing.
    m_library.ShowStack(0);
    EXPECT_EQ(m_services.PendingJobs(), 0u);
    EXPECT_TRUE(m_hasStack);

    // A damaged file loses its row in the store (never its file) once it is read again.
    m_stored.ForgetStackPictures("shown.fits");
    std::ofstream(path, std::ios::trunc) << "not a FITS file";
    m_library.ShowStack(0);
    m_services.Settle();
    // The first 26 characters are the fixed part of the message; the reason that follows is left
    // open.
    EXPECT_EQ(m_status.left(26).toStdString(), "Could not read the stack: ");
    EXPECT_FALSE(m_hasStack);
    EXPECT_FALSE(m_entries.Stacks()->Find("shown.fits"));
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(LibraryPanelTest, OfTwoShowsInARowTheSecondStays) {
    Store("first.fits", "M 94", true, 10);
    Store("second.fits", "NGC 7023", true, 20);
    m_library.OpenView();
    m_services.Settle();
    ASSERT_EQ(m_library.Shown().size(), 2u);
    m_library.ShowStack(0);
    // Clicked before the first read has run, so both are under way when the services settle. The
    // result of the first must not replace the second, which was asked for last.
    m_library.ShowStack(1);
    m_services.Settle();
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), "second.fits");
}

TEST_F(LibraryPanelTest, BackToStackShowsTheSetLastShownForTheSession) {
    NightVision night{false};
    FrameRowLook look{night};
    auto result = std::make_shared<FrameResult>();
    result->Path = (m_dir / "night" / "a.fits").string();
    FrameRow row(result, look);
    SessionGroup session;
    session.Fill("rig\x1fM 94", "M 94", "L", "2025-03-26", {&row});
    // Links the row back to its session, since BackToStack starts from the selected row and needs
    // to reach the session from it.
    row.SetSession(&session);
    PanelState state;
    state.SetSelectedRow(&row);
    // A second StoredStacks over the local state, whose selected row belongs to the session. It
    // shares the entries and the shown-stack panel with the fixture.
    StoredStacks stored{{.Runner = m_runner,
                         .Status = [this](const QString& text, bool isError) {
                             m_status = text;
                             m_error = isError;
                         },
                         .Entries = m_entries,
                         .Shown = m_shown,
                         .Night = m_night,
                         .State = state,
                         .SetHasStack = [this](bool on) { m_hasStack = on; }}};
    stored.BackToStack();
    EXPECT_FALSE(m_hasStack) << "no stack of the session yet";

    for (int set : {0, 1}) {
        const fs::path path = m_dir / ("set" + std::to_string(set) + ".fits");
        FitsWriter::WritePlanes(path, std::vector<FloatBuffer>{FloatBuffer(16, 1.0f + set)}, 4, 4);
        // The key is built from the session and the set number, which is how BackToStack can find
        // the stacks of this session. Set 0 is 10 seconds old and set 1 is 100, so set 0 is the
        // newest.
        m_entries.Stacks()->Put({.Key = StackEntries::StackKey(session, set),
                                 .Path = path.string(),
                                 .Kept = true,
                                 .Frames = 3,
                                 .Created = m_now - seconds(set == 0 ? 10 : 100)});
    }
    stored.BackToStack();
    m_services.Settle();
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), StackEntries::StackKey(session, 0)) << "the newest";
    // Shows the older set on purpose: if BackToStack went by age alone, it would bring back set 0
    // below.
    stored.ShowEntry(*m_entries.Stacks()->Find(StackEntries::StackKey(session, 1)));
    m_services.Settle();
    // Switching to the frame is what makes a return possible; once the stack is back,
    // CanReturnToStack is false again.
    m_shown.ShowFrame();
    EXPECT_TRUE(m_shown.CanReturnToStack());
    stored.BackToStack();
    m_services.Settle();
    EXPECT_EQ(m_shown.ShownStackKey().toStdString(), StackEntries::StackKey(session, 1)) << "the set last shown";
    EXPECT_FALSE(m_shown.CanReturnToStack());
}

} // namespace
} // namespace halvorn::app
