/*
 * Drives the application's window with simulated clicks, drags and keys, and compares what its QML
 * items show with what the view model behind them holds. A typical test scans frames, picks rows
 * by their place in the shown list, clicks their cells and then reads the selection, the sort
 * order or a panel's state. Layout, popups and runs finish some time after the input that set them
 * off, so their results are waited for, while selection and sort order are read straight after the
 * click. Pixel checks go further and read colours from a grabbed image, once the table stands
 * still.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "support/GeneratedNight.h"
#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/RowKeys.h"
#include "viewmodels/details/DetailsPanel.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/workflow/PauseGate.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stop_token>
#include <vector>

namespace halvorn::app::testing {
namespace {

// Reads the property by its name, so one helper serves labels, buttons and headers alike; an item
// without such a property gives an empty text.
QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The helpers keep no state of their own: they look the items up again at each call, because the
// table and the popups may create, hide or move their items between two steps. A lookup that fails
// records the failure itself and returns null or an empty list.
class FrameTableTest : public WindowFixture {
protected:
    // A window wide enough that the list pane shows its 460 beside the rail, the viewer's minimum and the
    // inspector (at 1,280 the list gives way first).
    void Widen() const {
        Window().resize(1600, 900);
        // A failed ASSERT leaves this helper alone: the test that called it goes on, with the
        // failure recorded.
        ASSERT_TRUE(WaitFor([this] { return Item(QStringLiteral("ListPane"))->width() == 460.0; }));
    }

    // The header of a column by its title (with or without the sort mark).
    QQuickItem* Header(const QString& title) const {
        for (QQuickItem* header : Items(QStringLiteral("FramesGridHeader"))) {
            // The sort mark stands after two spaces, as in "FWHM  ▲". Asking for the title with
            // both spaces finds the marked header without also taking a longer title that merely
            // begins with the same word.
            const bool named = Text(header) == title || Text(header).startsWith(title + QStringLiteral("  "));
            if (named && header->isVisible()) {
                return header;
            }
        }
        ADD_FAILURE() << "no header " << title.toStdString();
        return nullptr;
    }

    QStringList HeaderTexts() const {
        // Only the headers in view: not those kept for reuse or of hidden columns, nor those laid out past the
        // header's end.
        const QQuickItem* row = Item(QStringLiteral("FramesGridHeaderRow"));
        QList<QQuickItem*> headers = Items(QStringLiteral("FramesGridHeader"));
        headers.removeIf([row](const QQuickItem* header) {
            // The place is worked out in the header row's own coordinates, so it can be held
            // against the row's bounds. A header that is partly in view counts, since touching the
            // row is enough.
            const QRectF place = header->mapRectToItem(row, header->boundingRect());
            return !header->isVisible() || place.width() <= 0 || !place.intersects(row->boundingRect());
        });
        // Sorted by x, so that the texts read left to right whatever order the items were found
        // in.
        std::sort(headers.begin(), headers.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
        QStringList texts;
        for (const QQuickItem* header : headers) {
            texts << Text(header);
        }
        return texts;
    }

    // Whether the shown headers, left to right, become these once the header is laid out again.
    bool HeadersBecome(const QStringList& texts) const {
        // The texts are read anew at each try. On failure the last headers seen are written out,
        // because the returned false alone would not tell which column was wrong.
        const bool became = WaitFor([&] { return HeaderTexts() == texts; });
        if (!became) {
            ADD_FAILURE() << "headers: " << HeaderTexts().join(QStringLiteral(" | ")).toStdString();
        }
        return became;
    }

    // The row is a place in the shown list as it is sorted at this moment, so a number taken
    // before a new sort may name another frame afterwards.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) const {
        QQuickItem* cell = RowCell(row);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(&Window(), button, modifiers, halvorn::testing::ClickPoint(*cell));
    }

    // Whether the frame menu is open.
    bool MenuOpen() const {
        // A menu that does not exist yet counts as closed, so this can be polled before the first
        // right click.
        const QQuickItem* menu = Item(QStringLiteral("MenuPopup"));
        return menu != nullptr && menu->property("opened").toBool();
    }

    // The menu's entry with this text.
    QQuickItem* Entry(const QString& text) const {
        // The whole text must match: "Approve" does not find "Approve the 2 selected". Hidden
        // entries are passed over, since the menu keeps those that do not apply to the frame.
        for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            if (entry->isVisible() && Text(entry) == text) {
                return entry;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    // Right clicks a row and waits for the frame menu; its entries' texts, the hidden ones left out.
    QStringList OpenMenuOn(int row) const {
        // The right click is more than a way to open the menu: on a row outside the selection it
        // makes that row the whole selection, while inside a selection it leaves the selection as
        // it is.
        ClickRow(row, Qt::NoModifier, Qt::RightButton);
        QStringList texts;
        if (!WaitFor([this] { return MenuOpen(); })) {
            ADD_FAILURE() << "the frame menu did not open";
            return texts;
        }
        (void)Grab(); // a drawn frame: the menu's entries are laid out in their places
        for (const QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            if (entry->isVisible()) {
                texts << Text(entry);
            }
        }
        return texts;
    }

    // The first shown rows of readable light frames, as many as asked for, with their places in the list.
    std::vector<int> ReadableRows(std::size_t count) const {
        // A row marked "!" is passed over, so the places need not follow one another: with the
        // mark on the second row, asking for two gives 0 and 2. Fewer come back when the list runs
        // out, which is why callers check the size before they index.
        std::vector<int> places;
        const auto& shown = ViewModel().Frames()->ShownRows().Items();
        for (int i = 0; i < static_cast<int>(shown.size()) && places.size() < count; ++i) {
            if (shown[static_cast<std::size_t>(i)]->VerdictMark() != QStringLiteral("!")) {
                places.push_back(i);
            }
        }
        return places;
    }
};

TEST_F(FrameTableTest, ARightClickedRowGetsTheFrameMenuWhoseEntriesActOnTheSelection) {
    ScanFrames();
    const std::vector<int> places = ReadableRows(3);
    ASSERT_EQ(places.size(), 3U);
    const auto& shown = ViewModel().Frames()->ShownRows().Items();
    // The row objects are fetched before any click, so the later checks look at these same frames
    // and do not depend on how the selection is reported.
    FrameRow* first = shown[static_cast<std::size_t>(places[0])];
    FrameRow* second = shown[static_cast<std::size_t>(places[1])];
    FrameRow* outside = shown[static_cast<std::size_t>(places[2])];

    // Inside a selection of two the selection stays and the menu speaks of both.
    ClickRow(places[0]);
    ClickRow(places[1], Qt::ControlModifier);
    EXPECT_EQ(OpenMenuOn(places[0]),
              (QStringList{"Stack the 2 selected frames…", "Approve the 2 selected", "Reject the 2 selected",
                           "Back to automatic verdict (2)", "Copy full path"}));
    EXPECT_TRUE(Entry(QStringLiteral("Stack the 2 selected frames…"))->isEnabled());
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{first, second}));
    Click(Entry(QStringLiteral("Approve the 2 selected")));
    EXPECT_TRUE(first->IsManual());
    EXPECT_TRUE(second->IsManual());
    EXPECT_EQ(first->Result().Verdict, "good");
    EXPECT_EQ(second->Result().Verdict, "good");
    // The third row was in view but not selected, which shows that the entry went by the selection
    // and not by the list.
    EXPECT_FALSE(outside->IsManual());

    // Outside it the row alone becomes the selection; the copied path is the frame's.
    ASSERT_TRUE(WaitFor([this] { return !MenuOpen(); }));
    // A single row offers the way back to the automatic verdict once it was judged by hand, and
    // this one was not. For the two rows above the entry stood there although neither had been
    // judged yet.
    EXPECT_EQ(OpenMenuOn(places[2]), (QStringList{"Approve", "Reject", "Copy full path"}));
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{outside});
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), outside);
    Click(Entry(QStringLiteral("Copy full path")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(outside->Result().Path));
    EXPECT_FALSE(outside->IsManual());

    // The menu key opens it for the selected row.
    ASSERT_TRUE(WaitFor([this] { return !MenuOpen(); }));
    // No pointer is involved here: the menu must find its row through the selection, which the key
    // leaves unchanged.
    Key(Qt::Key_Menu);
    ASSERT_TRUE(WaitFor([this] { return MenuOpen(); }));
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{outside});
}

// The frame menu opens the stack card on the selected frames; Esc closes the idle card and cancels a running stack.
TEST_F(FrameTableTest, TheFrameMenuOpensTheStackCardAndEscClosesOrCancels) {
    // The run is held before it reads a frame, so that the two small frames cannot be stacked before Esc is pressed;
    // only the cancel lets it go.
    const auto gate = std::make_shared<PauseGate>();
    CloseWindow();
    // The gate goes in while the window is opened, so the window the fixture already has is closed
    // first. The function keeps its own share of the gate, and passing on the run's stop token is
    // what lets a cancel end the wait.
    OpenWindow({.StackStartGate = [gate](std::stop_token stop) { gate->Wait(stop); }});
    ScanFrames();
    const std::vector<int> places = ReadableRows(2);
    ASSERT_EQ(places.size(), 2U);
    ClickRow(places[0]);
    ClickRow(places[1], Qt::ControlModifier);
    OpenMenuOn(places[0]);
    Click(Entry(QStringLiteral("Stack the 2 selected frames…")));
    StackPanel& stack = *ViewModel().Stack();
    ASSERT_TRUE(WaitFor([&] {
        const auto cards = Items(QStringLiteral("StackCard"));
        return cards.size() == 1 && cards.first()->isVisible();
    }));
    EXPECT_EQ(stack.StackFrameSet(), StackFrameSets::Chosen);
    EXPECT_EQ(stack.StackFrames().size(), 2U);
    EXPECT_EQ(Text(Item(QStringLiteral("StackSummaryText"))), stack.StackSummary());
    EXPECT_TRUE(Item(QStringLiteral("StackRunButton"))->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("StackGpuCheck"))->isVisible()) << "no graphics card is offered here";
    EXPECT_FALSE(Item(QStringLiteral("StackTemporaryFiles"))->isVisible()) << "nor its temporary files";
    // The masters block: "Looking…" while the masters are searched; no masters are known for these frames, and the
    // hint says how to add them.
    QQuickItem* looking = Item(QStringLiteral("StackMastersLookingText"));
    EXPECT_EQ(Text(looking), QStringLiteral("Looking…"));
    // Compared with the model and not with a fixed value: the search may or may not have ended by
    // now, and both are right as long as the text follows it. After the wait below the answer is
    // certain.
    EXPECT_EQ(looking->isVisible(), ViewModel().Masters()->IsFindingMasters());
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Masters()->IsBusy(); }));
    EXPECT_FALSE(looking->isVisible());
    QQuickItem* heading = Item(QStringLiteral("StackMastersHeading"));
    // ToolTip is an attached property, so its name can be resolved only with the QML context of
    // the item, whose imports know the type.
    EXPECT_TRUE(QQmlProperty::read(heading, "ToolTip.text", qmlContext(heading))
                    .toString()
                    .startsWith("Automatic is the master recommended for the lights"));
    // The tooltip shows on hover, so the pointer is moved onto the heading without a click.
    QTest::mouseMove(&Window(), halvorn::testing::ClickPoint(*heading));
    EXPECT_TRUE(WaitFor([&] { return QQmlProperty::read(heading, "ToolTip.visible", qmlContext(heading)).toBool(); }))
        << "the whole heading explains Automatic";
    for (const char* name : {"StackDarkBox", "StackFlatBox", "StackDarkFlatBox", "StackBiasBox"}) {
        EXPECT_EQ(Text(Item(QString::fromLatin1(name))), QStringLiteral("None")) << name;
    }
    for (const char* name : {"StackAddDarkButton", "StackAddFlatButton", "StackAddDarkFlatButton",
                             "StackAddBiasButton", "StackFindMastersButton", "StackResetMastersButton"}) {
        EXPECT_TRUE(Item(QString::fromLatin1(name))->isVisible()) << name;
    }
    EXPECT_EQ(Text(Item(QStringLiteral("StackMasterHint"))), ViewModel().Masters()->MasterHint());
    EXPECT_TRUE(ViewModel().Masters()->MasterHint().startsWith(QStringLiteral("No master dark for this camera yet")));
    EXPECT_FALSE(Item(QStringLiteral("NightMastersTable"))->isVisible()) << "one night has no table of nights";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(stack.StackVisible());

    OpenMenuOn(places[0]);
    Click(Entry(QStringLiteral("Stack the 2 selected frames…")));
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    // Without the build-up the card stays on screen while its run goes on.
    if (stack.StackBuildUp()) {
        // The box is clicked only when the setting is on; a click on a box that is already off
        // would turn it on.
        Click(Item(QStringLiteral("StackBuildUpCheck")));
    }
    ASSERT_FALSE(stack.StackBuildUp());
    Click(Item(QStringLiteral("StackRunButton")));
    // True as soon as the click returns, so no wait is needed, and the gate keeps the run from
    // ending before the next checks.
    ASSERT_TRUE(stack.IsStacking());
    EXPECT_TRUE(Item(QStringLiteral("StackCancelButton"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("StackRunButton"))->isEnabled());
    Key(Qt::Key_Escape);
    // Esc merely asks the run to stop. The run ends when the gate's wait has noticed, so the end
    // is waited for.
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }));
    EXPECT_EQ(stack.StackProblem(), "Cancelled.");
    EXPECT_TRUE(stack.StackVisible()) << "the card shows again after a cancel";
    EXPECT_EQ(Text(Item(QStringLiteral("StackProblemText"))), "Cancelled.");
    // The run is over, so the same key now meets an idle card and closes it.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(stack.StackVisible());

    // With the build-up on, the card gives way to the build-up as the run starts, and Esc still cancels it.
    OpenMenuOn(places[0]);
    Click(Entry(QStringLiteral("Stack the 2 selected frames…")));
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    // The setting was left off by the run before, so one click turns it on; the next line would
    // show it if the card had reset it.
    Click(Item(QStringLiteral("StackBuildUpCheck")));
    ASSERT_TRUE(stack.StackBuildUp());
    Click(Item(QStringLiteral("StackRunButton")));
    ASSERT_TRUE(stack.IsStacking());
    // Card and build-up change places at once: the first is hidden and the second shown by the
    // time the click returns.
    EXPECT_FALSE(stack.StackVisible());
    EXPECT_TRUE(stack.BuildUp()->BuildUpVisible());
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }));
    EXPECT_EQ(stack.StackProblem(), "Cancelled.");
    EXPECT_FALSE(stack.BuildUp()->BuildUpVisible()) << "a cancelled run leaves no build-up";
}

// Frames a header scan listed are measured before their stack: they take new rows, and the frames selected
// together stay the list's selection on those rows, the current one current again.
TEST_F(FrameTableTest, FramesMeasuredBeforeTheirStackStaySelectedOnTheirNewRows) {
    // The measuring toggle is not touched, so this scan reads headers alone. The check on
    // IsMeasured below guards that, since rows measured beforehand would leave the test nothing to
    // show.
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    WaitForScanEnd();
    const std::vector<int> places = ReadableRows(3);
    ASSERT_EQ(places.size(), 3U);
    ClickRow(places[0]);
    ClickRow(places[1], Qt::ControlModifier);
    ClickRow(places[2], Qt::ControlModifier);
    const std::vector<FrameRow*> before = ViewModel().Frames()->SelectedRows();
    ASSERT_EQ(before.size(), 3U);
    // The paths are kept as text because the rows are about to be replaced: the path is what tells
    // that an old row and a new one stand for the same frame.
    QStringList paths;
    for (const FrameRow* row : before) {
        ASSERT_FALSE(row->IsMeasured()) << "a scan of headers alone";
        paths << row->FullPath();
    }
    OpenMenuOn(places[2]);
    Click(Entry(QStringLiteral("Stack the 3 selected frames…")));
    StackPanel& stack = *ViewModel().Stack();
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    // Read after the menu was opened and before the run starts, so it names the current frame as
    // the run finds it.
    const QString current = ViewModel().Frames()->SelectedRow()->FullPath();
    Click(Item(QStringLiteral("StackRunButton")));
    // No gate holds this run: it measures and stacks three frames for real, so it gets a minute.
    // The end of the wait says that the run stopped, not that it went well, hence the problem text
    // printed with the next check.
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }, std::chrono::seconds(60)));
    const std::vector<FrameRow*> after = ViewModel().Frames()->SelectedRows();
    ASSERT_EQ(after.size(), 3U) << stack.StackProblem().toStdString();
    QStringList pathsAfter;
    for (const FrameRow* row : after) {
        // The old rows are looked up by address and not read, because they may no longer exist
        // after the run.
        EXPECT_EQ(std::ranges::find(before, row), before.end()) << "an old row is still selected";
        EXPECT_TRUE(row->IsMeasured());
        EXPECT_TRUE(Controller().IsRowSelected(row));
        pathsAfter << row->FullPath();
    }
    // Both lists are sorted so that they compare as sets: the new selection starts with the
    // current frame, while the old one followed the clicks.
    std::ranges::sort(paths);
    std::ranges::sort(pathsAfter);
    EXPECT_EQ(pathsAfter, paths);
    ASSERT_NE(ViewModel().Frames()->SelectedRow(), nullptr);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow()->FullPath(), current);
    EXPECT_EQ(after.front()->FullPath(), current) << "the current frame comes first";
}

// A frame of a target with Ha and OIII sessions offers its colour picture in the frame menu; choosing it closes the
// menu at once and the picture comes on screen under the COLOR badge.
TEST_F(FrameTableTest, TheFrameMenuMakesTheTargetsColourPicture) {
    const std::filesystem::path night = m_folders.Root() / "ngc7000";
    std::filesystem::create_directories(night);
    int index = 0;
    for (const std::string filter : {"Ha", "OIII"}) {
        // The index runs on through both filters, so each exposure has a number of its own: Ha
        // takes 0 to 2 and OIII_0.fits gets 3.
        for (int i = 0; i < 3; ++i, ++index) {
            halvorn::testing::WriteNightExposure(night / (filter + "_" + std::to_string(i) + ".fits"),
                                                 {.Index = index, .Cards = {{"FILTER", filter}, {"OBJECT", "NGC 7000"}}});
        }
    }
    // With this toggle left as it starts, a scan by Enter reads headers alone, as the test above
    // asserts; here it is switched before the scan.
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(night.string()));
    WaitForScanEnd();
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), 6);
    ClickRow(0);
    const QStringList texts = OpenMenuOn(0);
    ASSERT_TRUE(texts.contains(QStringLiteral("HOO (Ha + OIII)\u2026"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.indexOf(QStringLiteral("HOO (Ha + OIII)\u2026")) > texts.indexOf(QStringLiteral("Copy full path")))
        << "the colour pictures come after the frame's own entries";
    Click(Entry(QStringLiteral("HOO (Ha + OIII)\u2026")));
    EXPECT_TRUE(WaitFor([this] { return !MenuOpen(); }));
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Colour()->ColourRunning(); }, std::chrono::seconds(60)));
    // Two stacks, one for each filter: the three Ha frames make the first and the three OIII
    // frames the second.
    EXPECT_EQ(ViewModel().StatusBar()->Status().toStdString(),
              "HOO (Ha + OIII) color picture of NGC 7000: 2 stacks made, save it from the Save menu.");
    EXPECT_EQ(ViewModel().ShownStack()->ShownStackBadge(), QStringLiteral("COLOR"));
}

// Header, direction toggle and sort box all set the same order in the model, so each is used in
// turn and the others are checked to follow. A header's first click sorts ascending, a second
// click on it turns the direction round, and a click on another header starts ascending again.
TEST_F(FrameTableTest, HeaderClicksSortByTheColumnAndMarkOnlyItsHeader) {
    ScanFrames();
    Window().resize(1600, 900);
    // Every column in view: the inspector folded leaves the list its room beside the rail and the viewer.
    ViewModel().Inspector()->SetIsInspectorVisible(false);
    ViewModel().Frames()->SetListPaneWidth(900);
    ASSERT_TRUE(WaitFor([this] { return Item(QStringLiteral("FramesGrid"))->width() > 850; }));
    EXPECT_TRUE(HeadersBecome({"Frame  ▲", "Trail", "FWHM", "Stars", "Cloud", "Reasons"}))
        << "sorted by name at the start; the AI column is built but never shown";

    Click(Header(QStringLiteral("FWHM")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Fwhm));
    EXPECT_FALSE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Header(QStringLiteral("FWHM"))), QStringLiteral("FWHM  ▲"));
    EXPECT_EQ(Text(Header(QStringLiteral("Frame"))), QStringLiteral("Frame"));
    std::vector<double> fwhm;
    for (const FrameRow* row : ViewModel().Frames()->ShownRows().Items()) {
        // Frames that were not measured or gave an error are left out, so the check says nothing
        // about where they sort.
        if (row->Result().Measured && !row->Result().Error) {
            fwhm.push_back(row->Fwhm());
        }
    }
    EXPECT_TRUE(std::is_sorted(fwhm.begin(), fwhm.end()));

    Click(Header(QStringLiteral("FWHM")));
    EXPECT_TRUE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Header(QStringLiteral("FWHM"))), QStringLiteral("FWHM  ▼"));

    Click(Header(QStringLiteral("Stars")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Stars));
    EXPECT_FALSE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Header(QStringLiteral("FWHM"))), QStringLiteral("FWHM"));

    EXPECT_EQ(Text(Item(QStringLiteral("SortDescendingToggle"))), QStringLiteral("↑"));
    // The toggle changes the direction and keeps the column, so the mark stays on Stars and merely
    // turns.
    Click(Item(QStringLiteral("SortDescendingToggle")));
    EXPECT_TRUE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Header(QStringLiteral("Stars"))), QStringLiteral("Stars  ▼")) << "the toggle and the mark agree";
    EXPECT_EQ(Text(Item(QStringLiteral("SortDescendingToggle"))), QStringLiteral("↓"));
    Click(Item(QStringLiteral("SortDescendingToggle")));
    EXPECT_FALSE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Item(QStringLiteral("SortDescendingToggle"))), QStringLiteral("↑"));

    // The sort box's list sorts by its entry, and the header marks follow.
    Click(Item(QStringLiteral("SortBox")));
    // The list needs a moment to build its entries, and looking for FWHM too early would miss it.
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SortChoiceEntry")).size() >= 9; }));
    // The list is kept in a variable because the iterator found next points into it; two calls to
    // Items would give two separate lists.
    const auto entries = Items(QStringLiteral("SortChoiceEntry"));
    const auto fwhmEntry = std::find_if(entries.begin(), entries.end(),
                                        [](const QQuickItem* entry) { return Text(entry) == QStringLiteral("FWHM"); });
    ASSERT_NE(fwhmEntry, entries.end());
    Click(*fwhmEntry);
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Fwhm));
    EXPECT_EQ(Text(Header(QStringLiteral("FWHM"))), QStringLiteral("FWHM  ▲"));

    // These titles differ from the names of their sort keys: Cloud sorts by Glow and Trail by
    // Ellipticity.
    Click(Header(QStringLiteral("Cloud")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Glow));
    Click(Header(QStringLiteral("Trail")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Ellipticity));
}

TEST_F(FrameTableTest, EveryRowIs28HighWithTheGridLineAlongItsFootAndItsCellsPadded4) {
    ScanFrames();
    Widen();
    // The first row's cells in view: the table cuts off the columns past the pane's edge.
    // The wider window's table is laid out when the window next polishes, which a loaded machine puts off: the
    // cells are looked for until the first row's stand still.
    QQuickItem* table = Item(QStringLiteral("FramesGrid"));
    QList<QQuickItem*> cells;
    // The list is emptied and filled at each try, so after a wait it holds the cells of the last
    // try. The cell from RowCell is added to those found by name, so that the frame's own column
    // is checked too.
    const auto firstRow = [&] {
        const QRectF inView = table->mapRectToScene(table->boundingRect());
        cells = Items(QStringLiteral("FramesGridCell"));
        cells << RowCell(0);
        cells.removeIf([&inView](const QQuickItem* cell) {
            // The point that must lie in view is the very one read from the image later, the
            // middle of the cell's foot, so each cell kept here can be checked there.
            return !CellDrawn(*cell) || QQmlProperty::read(cell, QStringLiteral("row")).toInt() != 0 ||
                   !inView.contains(cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 0.5)));
        });
        return cells.size() >= 4;
    };
    ASSERT_TRUE(WaitFor(firstRow)) << "the name and the metrics of the first row: " << cells.size() << " cells";
    ASSERT_TRUE(halvorn::testing::StandsStill(*table));
    // Looked up once more after the table has come to rest, because cells found during the layout
    // may have been moved or put to other use since.
    ASSERT_TRUE(firstRow());
    const QImage grab = Grab();
    const QColor line(0x1A, 0x21, 0x2C);
    for (QQuickItem* cell : cells) {
        EXPECT_EQ(cell->height(), 28.0);
        // Half units aim at the middle of a pixel: in a cell 28 high the foot is read at 27.5,
        // which is cut to pixel row 27, and the line above at 26.5, which is row 26. Scene
        // positions serve as image positions directly, so this holds where one unit is one pixel.
        const QPointF foot = cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 0.5));
        EXPECT_EQ(QColor(grab.pixel(static_cast<int>(foot.x()), static_cast<int>(foot.y()))), line)
            << "at " << foot.x();
        const QPointF above = cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 1.5));
        EXPECT_NE(QColor(grab.pixel(static_cast<int>(above.x()), static_cast<int>(above.y()))), line)
            << "one line, 1 high";
        const QQuickItem* content = FindIn(cell, QStringLiteral("GridCellContent"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->x(), 4.0);
        // What is left to the right of the content: the cell's width less the left padding and the
        // content itself.
        EXPECT_EQ(cell->width() - content->x() - content->width(), 4.0);
        EXPECT_EQ(content->height(), 27.0) << "above the line";
    }
}

// Scrolled sideways past the frame's column, every row is still drawn in its colour and with its line across the
// pane: the row's band comes from its first cell in view, whichever column that is.
TEST_F(FrameTableTest, ScrolledSidewaysEveryRowKeepsItsColourAndLineAcrossThePane) {
    ScanFrames();
    QQuickItem* table = Item(QStringLiteral("FramesGrid"));
    // The furthest the table scrolls sideways: content 600 wide in a pane of 460 would give 140.
    // The window is not widened here, so that some columns do lie past the edge.
    const double right = QQmlProperty::read(table, QStringLiteral("contentWidth")).toDouble() - table->width();
    ASSERT_GT(right, 60) << "columns past the pane's edge";
    QQmlProperty::write(table, QStringLiteral("contentX"), right);
    ASSERT_TRUE(halvorn::testing::StandsStill(*table));
    ASSERT_GT(QQmlProperty::read(table, QStringLiteral("leftColumn")).toInt(), 0) << "the frame's column out of view";
    const QImage grab = Grab();
    const QColor line(0x1A, 0x21, 0x2C);
    const int rows = std::min(ViewModel().Frames()->ShownRows().Count(), 4);
    int checked = 0;
    for (const QQuickItem* band : Items(QStringLiteral("FramesRowBand"))) {
        // The band sits two levels below its cell, and the cell is what knows its row; a further
        // item between them would make this read the wrong one.
        const QQuickItem* cell = band->parentItem()->parentItem();
        const int row = QQmlProperty::read(cell, QStringLiteral("row")).toInt();
        // Hidden bands belong to cells that do not draw their row's background, and undrawn cells
        // are left over from the table's reuse, so neither may count.
        if (!band->isVisible() || !CellDrawn(*cell) || row >= rows) {
            continue;
        }
        ++checked;
        const QColor colour = band->property("color").value<QColor>();
        for (const double x : {2.0, table->width() / 2, table->width() - 14}) {
            // Works while the table is at its top and its rows are 28 high: row 2 is read at 58
            // for the colour and at 83.5 for the line.
            const QPointF top = table->mapToScene(QPointF(x, row * 28 + 2));
            const QPointF foot = table->mapToScene(QPointF(x, row * 28 + 27.5));
            // The band's colour, a tint worked out finer than the screen's 8 bits a channel.
            const QColor drawn(grab.pixel(top.toPoint()));
            // The three channels may differ by 3 in sum, one step each for rounding, which is
            // still too little to take another row's colour for this one unless the two are nearly
            // alike.
            EXPECT_LE(std::abs(drawn.red() - colour.red()) + std::abs(drawn.green() - colour.green()) +
                          std::abs(drawn.blue() - colour.blue()),
                      3)
                << "row " << row << " at " << x << ": " << drawn.name().toStdString() << " for "
                << colour.name().toStdString();
            // The position is cut down and not rounded: 83.5 must give pixel row 83, the line
            // itself, where rounding would give 84, the top of the next row.
            EXPECT_EQ(QColor(grab.pixel(static_cast<int>(foot.x()), static_cast<int>(foot.y()))), line)
                << "row " << row << " at " << x;
        }
    }
    // A row with two visible bands would raise the count, and a row without one would lower it.
    EXPECT_EQ(checked, rows) << "one band a row";
}

TEST_F(FrameTableTest, AHeadersDragHandleResizesItsColumnDownToItsMinimum) {
    ScanFrames();
    Widen();
    QQuickItem* fwhm = Header(QStringLiteral("FWHM"));
    ASSERT_NE(fwhm, nullptr);
    EXPECT_EQ(fwhm->width(), 88.0);
    const auto drag = [this, fwhm](int by) {
        // The handle is gripped 3 inside the header's right edge. The point is worked out at each
        // drag because the edge moves: at a width of 88 it lies at 85, and at 118 it lies at 115.
        const QPoint edge = halvorn::testing::ClickPoint(*fwhm, QPointF(fwhm->width() - 3, fwhm->height() / 2));
        QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(&Window(), edge + QPoint(by, 0));
        QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(by, 0));
    };
    const int sort = ViewModel().Frames()->SortIndex();
    drag(30);
    // This wait is also needed by the next drag, which takes its starting point from the header's
    // new width.
    EXPECT_TRUE(WaitFor([&] { return Header(QStringLiteral("FWHM"))->width() == 118.0; }));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), sort) << "resizing is no header click";
    // 118 less 100 would leave 18, so the column stops at 64.
    drag(-100);
    EXPECT_TRUE(WaitFor([&] { return Header(QStringLiteral("FWHM"))->width() == 64.0; })) << "the minimum";
}

TEST_F(FrameTableTest, InViewerModeOnlyTheFrameColumnShowsAndOnlyViewerOrdersSort) {
    ScanFrames();
    Widen();
    ViewModel().Frames()->SetViewerMode(true);
    EXPECT_TRUE(HeadersBecome({"Frame"})) << "the capture-time order marks no column";
    EXPECT_TRUE(Item(QStringLiteral("ViewerSortBox"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("SortBox"))->isVisible());
    // The viewer keeps an order of its own, apart from the list's, so its index is the one to
    // watch here.
    const int before = ViewModel().Frames()->ViewerSortIndex();
    FrameTable& table = *Controller().Table();
    for (int column : {1, 4, 6}) { // Trail, Cloud, Reasons: no viewer order
        // Asked of the table directly, since these headers are hidden in viewer mode and cannot be
        // clicked. The numbers count the AI column too, although it is never shown: Reasons is the
        // sixth header in view and still has number 6, counted from 0.
        table.SortBy(column);
        EXPECT_EQ(ViewModel().Frames()->ViewerSortIndex(), before) << "column " << column;
    }
    table.SortBy(2);
    EXPECT_EQ(ViewModel().Frames()->ViewerSortLabels().value(ViewModel().Frames()->ViewerSortIndex()),
              QStringLiteral("FWHM (measured)"));
    EXPECT_TRUE(HeadersBecome({"Frame"}));

    ViewModel().Frames()->SetViewerMode(false);
    ViewModel().Frames()->SetListPaneWidth(900); // every column in view
    // The sort by FWHM made in viewer mode has left no trace here: the list is still ordered by
    // name.
    EXPECT_TRUE(HeadersBecome({"Frame  ▲", "Trail", "FWHM", "Stars", "Cloud", "Reasons"}))
        << "the other columns come back, the list's own order (by name) marked";
}

TEST_F(FrameTableTest, CtrlAndShiftClicksSelectSeveralRowsAndApproveMarksThemAll) {
    ScanFrames();
    const std::vector<int> places = ReadableRows(4);
    ASSERT_EQ(places.size(), 4U);
    const auto& shown = ViewModel().Frames()->ShownRows().Items();
    std::vector<FrameRow*> rows;
    for (int place : places) {
        rows.push_back(shown[static_cast<std::size_t>(place)]);
    }

    ClickRow(places[0]);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), rows[0]);
    ClickRow(places[2], Qt::ControlModifier);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), rows[2]);
    // The current row is the one clicked last, yet the selection lists the row clicked first in
    // front.
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{rows[0], rows[2]}));
    const QColor selectedColour(0x2A, 0x21, 0x40);
    // A row's colour is its band's, under the whole row.
    const auto rowColour = [this](int place) {
        // The cell is looked up at each call, so the colour is that of the item now drawing the
        // row.
        return FindIn(RowCell(place), QStringLiteral("FramesRowBand"))->property("color").value<QColor>();
    };
    EXPECT_EQ(rowColour(places[0]), selectedColour) << "both rows drawn selected";
    EXPECT_EQ(rowColour(places[2]), selectedColour);
    // This row lies between the two: a Ctrl click adds a single row and does not fill the gap.
    EXPECT_NE(rowColour(places[1]), selectedColour);
    Click(Item(QStringLiteral("ApproveButton")));
    EXPECT_TRUE(rows[0]->IsManual());
    EXPECT_TRUE(rows[2]->IsManual());
    EXPECT_FALSE(rows[1]->IsManual());
    // With several rows selected the pill speaks for the current one, which is the row clicked
    // last.
    EXPECT_EQ(Text(Item(QStringLiteral("VerdictPill"))), rows[2]->VerdictText());
    EXPECT_TRUE(Item(QStringLiteral("AutoButton"))->isVisible());

    // The rows keep their places under the name order; a plain click leaves one row selected.
    ClickRow(places[3]);
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{rows[3]});
    // The button goes by the frame now selected, and this one has not been judged by hand yet.
    EXPECT_FALSE(Item(QStringLiteral("AutoButton"))->isVisible());
    Click(Item(QStringLiteral("RejectButton")));
    EXPECT_TRUE(rows[3]->IsManual());
    EXPECT_EQ(rows[3]->Result().Verdict, "bad");
    EXPECT_FALSE(rows[1]->IsManual()) << "only the selected row";
    Click(Item(QStringLiteral("AutoButton")));
    EXPECT_FALSE(rows[3]->IsManual());

    // Shift selects the range from the last plain click; the keyboard brings the selection back to one row.
    ClickRow(places[1]);
    ClickRow(places[3], Qt::ShiftModifier);
    // The range counts places, not readable frames: with places 0, 1, 2 and 4 it runs from 1 to 4
    // and holds 4 rows, the unreadable one at 3 included.
    EXPECT_EQ(ViewModel().Frames()->SelectedRows().size(), static_cast<std::size_t>(places[3] - places[1] + 1));
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), rows[3]);
    Key(Qt::Key_Up);
    EXPECT_EQ(ViewModel().Frames()->SelectedRows().size(), 1U);
}

TEST_F(FrameTableTest, PickedFilesBecomeTheSelectionAndADoubleClickShowsTheFrame) {
    ScanFrames();
    const std::vector<int> places = ReadableRows(3);
    ASSERT_EQ(places.size(), 3U);
    const auto& shown = ViewModel().Frames()->ShownRows().Items();
    FrameRow* first = shown[static_cast<std::size_t>(places[0])];
    FrameRow* third = shown[static_cast<std::size_t>(places[2])];
    // Both files are already in the scanned list, so their present rows are selected. They are
    // given against the list's order to show that the selection keeps the order given and that its
    // first file becomes current.
    ViewModel().Open()->OpenFiles({third->FullPath(), first->FullPath()});
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), third);
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{third, first}));

    // The results table shows the same rows: a double click there opens its frame in the frame view.
    ViewModel().Frames()->SetView(QStringLiteral("table"));
    ASSERT_FALSE(ViewModel().Frames()->IsSingleView());
    const FrameRow* wanted = shown[static_cast<std::size_t>(places[1])];
    QQuickItem* cell = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QQuickItem* row : Items(QStringLiteral("ResultsGridRow"))) {
            // Found by path, so the test does not depend on the results table's order or on which
            // of its rows exist at the moment.
            if (row->isVisible() && QQmlProperty::read(row, QStringLiteral("path")).toString() == wanted->FullPath()) {
                cell = row;
            }
        }
        return cell != nullptr;
    }));
    QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*cell));
    EXPECT_TRUE(ViewModel().Frames()->IsSingleView());
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), wanted);
}

// The splitter is first dragged by the pointer and then, once the drag has ended, moved through
// the controller directly: a width that stays as it was proves that no drag is still under way.
TEST_F(FrameTableTest, TheListSplitterFollowsThePointerWithinItsLimitsUntilReleasedOrCancelled) {
    QQuickItem* splitter = Item(QStringLiteral("ListSplitter"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 460.0);
    const QPoint grip = halvorn::testing::ClickPoint(*splitter, QPointF(3, splitter->height() / 2));
    const int y = grip.y();
    const int x = grip.x();
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseMove(&Window(), QPoint(x + 40, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 500.0);
    EXPECT_TRUE(WaitFor([this] { return Item(QStringLiteral("ListPane"))->width() == 500.0; }));
    // 460 less 400 would be 60, so the width stops at 220.
    QTest::mouseMove(&Window(), QPoint(x - 400, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 220.0);
    QTest::mouseMove(&Window(), QPoint(x - 390, y));
    // Each move adds the way since the last one to the width as limited: 10 to the right of the
    // last position gives 220 + 10 = 230. Measured from where the drag began it would be 460 - 390
    // = 70, and the pane would stay at its limit.
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 230.0) << "back from the limit at once";
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x - 390, y));
    // A drag still under way would take this as a step of 390 to the right.
    Controller().MoveSplitter(x);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 230.0) << "released";

    // A capture taken away mid-drag ends the drag as well.
    const int x2 = static_cast<int>(splitter->mapToScene(QPointF(3, 0)).x());
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x2, y));
    QTest::mouseMove(&Window(), QPoint(x2 + 10, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 240.0);
    // The grab is held by the splitter's first child and not by the splitter, so the order of its
    // children matters here.
    splitter->childItems().front()->ungrabMouse();
    Controller().MoveSplitter(x2 + 100);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 240.0);
    // The button is still down as far as the window knows, although the drag is over, so the press
    // is paired with its release before the test ends.
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x2 + 10, y));
}

} // namespace
} // namespace halvorn::app::testing
