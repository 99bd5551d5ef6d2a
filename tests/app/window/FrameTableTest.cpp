#include "WindowFixture.h"

#include "viewmodels/FrameRow.h"
#include "viewmodels/RowKeys.h"
#include "viewmodels/stack/StackFrameSets.h"
#include "viewmodels/stack/StackPanel.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <vector>

namespace halvorn::app::testing {
namespace {

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

class FrameTableTest : public WindowFixture {
protected:
    // The header of a column by its title (with or without the sort mark).
    QQuickItem* Header(const QString& title) const {
        for (QQuickItem* header : Items(QStringLiteral("FramesGridHeader"))) {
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
            const QRectF place = header->mapRectToItem(row, header->boundingRect());
            return !header->isVisible() || place.width() <= 0 || !place.intersects(row->boundingRect());
        });
        std::sort(headers.begin(), headers.end(), [](QQuickItem* a, QQuickItem* b) { return a->x() < b->x(); });
        QStringList texts;
        for (const QQuickItem* header : headers) {
            texts << Text(header);
        }
        return texts;
    }

    // Whether the shown headers, left to right, become these once the header is laid out again.
    bool HeadersBecome(const QStringList& texts) const {
        const bool became = WaitFor([&] { return HeaderTexts() == texts; }, std::chrono::seconds(2));
        if (!became) {
            ADD_FAILURE() << "headers: " << HeaderTexts().join(QStringLiteral(" | ")).toStdString();
        }
        return became;
    }

    // The frame cell of a shown row.
    QQuickItem* RowCell(int row) const {
        for (QQuickItem* cell : Items(QStringLiteral("FramesGridRow"))) {
            if (cell->isVisible() && QQmlProperty::read(cell, QStringLiteral("row")).toInt() == row) {
                return cell;
            }
        }
        ADD_FAILURE() << "row " << row << " is not drawn";
        return nullptr;
    }

    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  Qt::MouseButton button = Qt::LeftButton) const {
        QQuickItem* cell = RowCell(row);
        ASSERT_NE(cell, nullptr);
        const QPointF centre = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2));
        QTest::mouseClick(&Window(), button, modifiers, centre.toPoint());
    }

    // The frame menu's state: "opened" once in its place, "visible" until it is gone.
    bool Menu(const char* state) const {
        const QObject* menu = Window().findChild<QObject*>(QStringLiteral("FrameMenu"));
        EXPECT_NE(menu, nullptr);
        return menu != nullptr && menu->property(state).toBool();
    }

    // Right clicks a row and waits for the frame menu; its entries' texts, the hidden ones left out.
    QStringList OpenMenuOn(int row) const {
        ClickRow(row, Qt::NoModifier, Qt::RightButton);
        QStringList texts;
        if (!WaitFor([this] { return Menu("opened"); })) {
            ADD_FAILURE() << "the frame menu did not open";
            return texts;
        }
        (void)Grab(); // a drawn frame: the menu's entries are laid out in their places

        for (const char* name : {"StackSelectedMenuItem", "StackAllMenuItem", "ApproveMenuItem", "RejectMenuItem",
                                 "AutoVerdictMenuItem", "CopyFullPathMenuItem"}) {
            if (QQuickItem* entry = Item(QString::fromLatin1(name)); entry->isVisible()) {
                texts << Text(entry);
            }
        }
        return texts;
    }

    // The first shown rows of readable light frames, as many as asked for, with their places in the list.
    std::vector<int> ReadableRows(std::size_t count) const {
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
    FrameRow* first = shown[static_cast<std::size_t>(places[0])];
    FrameRow* second = shown[static_cast<std::size_t>(places[1])];
    FrameRow* outside = shown[static_cast<std::size_t>(places[2])];

    // Inside a selection of two the selection stays and the menu speaks of both.
    ClickRow(places[0]);
    ClickRow(places[1], Qt::ControlModifier);
    EXPECT_EQ(OpenMenuOn(places[0]),
              (QStringList{"Stack the 2 selected frames…", "Approve the 2 selected", "Reject the 2 selected",
                           "Back to automatic verdict (2)", "Copy full path"}));
    EXPECT_TRUE(Item(QStringLiteral("StackSelectedMenuItem"))->isEnabled());
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{first, second}));
    Click(Item(QStringLiteral("ApproveMenuItem")));
    EXPECT_TRUE(first->IsManual());
    EXPECT_TRUE(second->IsManual());
    EXPECT_EQ(first->Result().Verdict, "good");
    EXPECT_EQ(second->Result().Verdict, "good");
    EXPECT_FALSE(outside->IsManual());

    // Outside it the row alone becomes the selection; the copied path is the frame's.
    ASSERT_TRUE(WaitFor([this] { return !Menu("visible"); }));
    EXPECT_EQ(OpenMenuOn(places[2]), (QStringList{"Approve", "Reject", "Copy full path"}));
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{outside});
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), outside);
    Click(Item(QStringLiteral("CopyFullPathMenuItem")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(outside->Result().Path));
    EXPECT_FALSE(outside->IsManual());

    // The menu key opens it for the selected row.
    ASSERT_TRUE(WaitFor([this] { return !Menu("visible"); }));
    Key(Qt::Key_Menu);
    ASSERT_TRUE(WaitFor([this] { return Menu("opened"); }));
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{outside});
}

// The frame menu opens the stack card on the selected frames; Esc closes the idle card and cancels a running stack.
TEST_F(FrameTableTest, TheFrameMenuOpensTheStackCardAndEscClosesOrCancels) {
    ScanFrames();
    const std::vector<int> places = ReadableRows(2);
    ASSERT_EQ(places.size(), 2U);
    ClickRow(places[0]);
    ClickRow(places[1], Qt::ControlModifier);
    OpenMenuOn(places[0]);
    Click(Item(QStringLiteral("StackSelectedMenuItem")));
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
    // The masters block: no masters are known for these frames, and the hint says how to add them.
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Masters()->IsBusy(); }));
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
    Click(Item(QStringLiteral("StackSelectedMenuItem")));
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    Click(Item(QStringLiteral("StackRunButton")));
    ASSERT_TRUE(stack.IsStacking());
    EXPECT_TRUE(Item(QStringLiteral("StackCancelButton"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("StackRunButton"))->isEnabled());
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }));
    EXPECT_EQ(stack.StackProblem(), "Cancelled.");
    EXPECT_TRUE(stack.StackVisible()) << "the card shows again after a cancel";
    EXPECT_EQ(Text(Item(QStringLiteral("StackProblemText"))), "Cancelled.");
    Key(Qt::Key_Escape);
    EXPECT_FALSE(stack.StackVisible());
}

TEST_F(FrameTableTest, HeaderClicksSortByTheColumnAndMarkOnlyItsHeader) {
    ScanFrames();
    Window().resize(1600, 900);
    ViewModel().Frames()->SetListPaneWidth(900); // every column in view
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
    Click(Item(QStringLiteral("SortDescendingToggle")));
    EXPECT_TRUE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Header(QStringLiteral("Stars"))), QStringLiteral("Stars  ▼")) << "the toggle and the mark agree";
    EXPECT_EQ(Text(Item(QStringLiteral("SortDescendingToggle"))), QStringLiteral("↓"));
    Click(Item(QStringLiteral("SortDescendingToggle")));
    EXPECT_FALSE(ViewModel().Frames()->SortDescending());
    EXPECT_EQ(Text(Item(QStringLiteral("SortDescendingToggle"))), QStringLiteral("↑"));

    // The sort box's list sorts by its entry, and the header marks follow.
    Click(Item(QStringLiteral("SortBox")));
    ASSERT_TRUE(WaitFor([this] { return Items(QStringLiteral("SortChoiceEntry")).size() >= 9; }));
    const auto entries = Items(QStringLiteral("SortChoiceEntry"));
    const auto fwhmEntry = std::find_if(entries.begin(), entries.end(),
                                        [](const QQuickItem* entry) { return Text(entry) == QStringLiteral("FWHM"); });
    ASSERT_NE(fwhmEntry, entries.end());
    Click(*fwhmEntry);
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Fwhm));
    EXPECT_EQ(Text(Header(QStringLiteral("FWHM"))), QStringLiteral("FWHM  ▲"));

    Click(Header(QStringLiteral("Cloud")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Glow));
    Click(Header(QStringLiteral("Trail")));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Ellipticity));
}

TEST_F(FrameTableTest, EveryRowIs28HighWithTheGridLineAlongItsFootAndItsCellsPadded4) {
    ScanFrames();
    // The first row's cells in view: the table cuts off the columns past the pane's edge.
    QQuickItem* table = Item(QStringLiteral("FramesGrid"));
    const QRectF inView = table->mapRectToScene(table->boundingRect());
    QList<QQuickItem*> cells = Items(QStringLiteral("FramesGridCell"));
    cells << RowCell(0);
    cells.removeIf([&inView](const QQuickItem* cell) {
        return !cell->isVisible() || QQmlProperty::read(cell, QStringLiteral("row")).toInt() != 0 ||
               !inView.contains(cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 0.5)));
    });
    ASSERT_GE(cells.size(), 4) << "the name and the metrics of the first row";
    const QImage grab = Grab();
    const QColor line(0x1A, 0x21, 0x2C);
    for (QQuickItem* cell : cells) {
        EXPECT_EQ(cell->height(), 28.0);
        const QPointF foot = cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 0.5));
        EXPECT_EQ(QColor(grab.pixel(static_cast<int>(foot.x()), static_cast<int>(foot.y()))), line)
            << "at " << foot.x();
        const QPointF above = cell->mapToScene(QPointF(cell->width() / 2, cell->height() - 1.5));
        EXPECT_NE(QColor(grab.pixel(static_cast<int>(above.x()), static_cast<int>(above.y()))), line)
            << "one line, 1 high";
        const QQuickItem* content = FindIn(cell, QStringLiteral("GridCellContent"));
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(content->x(), 4.0);
        EXPECT_EQ(cell->width() - content->x() - content->width(), 4.0);
        EXPECT_EQ(content->height(), 27.0) << "above the line";
    }
}

TEST_F(FrameTableTest, AHeadersDragHandleResizesItsColumnDownToItsMinimum) {
    ScanFrames();
    QQuickItem* fwhm = Header(QStringLiteral("FWHM"));
    ASSERT_NE(fwhm, nullptr);
    EXPECT_EQ(fwhm->width(), 88.0);
    const auto drag = [this, fwhm](int by) {
        const QPoint edge = fwhm->mapToScene(QPointF(fwhm->width() - 3, fwhm->height() / 2)).toPoint();
        QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(&Window(), edge + QPoint(by, 0));
        QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, edge + QPoint(by, 0));
    };
    const int sort = ViewModel().Frames()->SortIndex();
    drag(30);
    EXPECT_TRUE(WaitFor([&] { return Header(QStringLiteral("FWHM"))->width() == 118.0; }));
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), sort) << "resizing is no header click";
    drag(-100);
    EXPECT_TRUE(WaitFor([&] { return Header(QStringLiteral("FWHM"))->width() == 64.0; })) << "the minimum";
}

TEST_F(FrameTableTest, InViewerModeOnlyTheFrameColumnShowsAndOnlyViewerOrdersSort) {
    ScanFrames();
    ViewModel().Frames()->SetViewerMode(true);
    EXPECT_TRUE(HeadersBecome({"Frame"})) << "the capture-time order marks no column";
    EXPECT_TRUE(Item(QStringLiteral("ViewerSortBox"))->isVisible());
    EXPECT_FALSE(Item(QStringLiteral("SortBox"))->isVisible());
    const int before = ViewModel().Frames()->ViewerSortIndex();
    FrameTable& table = *Controller().Table();
    for (int column : {1, 4, 6}) { // Trail, Cloud, Reasons: no viewer order
        table.SortBy(column);
        EXPECT_EQ(ViewModel().Frames()->ViewerSortIndex(), before) << "column " << column;
    }
    table.SortBy(2);
    EXPECT_EQ(ViewModel().Frames()->ViewerSortLabels().value(ViewModel().Frames()->ViewerSortIndex()),
              QStringLiteral("FWHM (measured)"));
    EXPECT_TRUE(HeadersBecome({"Frame"}));

    ViewModel().Frames()->SetViewerMode(false);
    ViewModel().Frames()->SetListPaneWidth(900); // every column in view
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
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{rows[0], rows[2]}));
    const QColor selectedColour(0x2A, 0x21, 0x40);
    EXPECT_EQ(RowCell(places[0])->property("color").value<QColor>(), selectedColour) << "both rows drawn selected";
    EXPECT_EQ(RowCell(places[2])->property("color").value<QColor>(), selectedColour);
    EXPECT_NE(RowCell(places[1])->property("color").value<QColor>(), selectedColour);
    Click(Item(QStringLiteral("ApproveButton")));
    EXPECT_TRUE(rows[0]->IsManual());
    EXPECT_TRUE(rows[2]->IsManual());
    EXPECT_FALSE(rows[1]->IsManual());
    EXPECT_EQ(Text(Item(QStringLiteral("VerdictPill"))), rows[2]->VerdictText());
    EXPECT_TRUE(Item(QStringLiteral("AutoButton"))->isVisible());

    // The rows keep their places under the name order; a plain click leaves one row selected.
    ClickRow(places[3]);
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), std::vector<FrameRow*>{rows[3]});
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
    ViewModel().Open()->OpenFiles({third->FullPath(), first->FullPath()});
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), third);
    EXPECT_EQ(ViewModel().Frames()->SelectedRows(), (std::vector<FrameRow*>{third, first}));

    ViewModel().Frames()->SetView(QStringLiteral("grid"));
    ASSERT_FALSE(ViewModel().Frames()->IsSingleView());
    QQuickItem* cell = RowCell(places[1]);
    ASSERT_NE(cell, nullptr);
    QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                       cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint());
    EXPECT_TRUE(ViewModel().Frames()->IsSingleView());
}

TEST_F(FrameTableTest, TheListSplitterFollowsThePointerWithinItsLimitsUntilReleasedOrCancelled) {
    QQuickItem* splitter = Item(QStringLiteral("ListSplitter"));
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 460.0);
    const int y = static_cast<int>(splitter->mapToScene(QPointF(0, splitter->height() / 2)).y());
    const int x = static_cast<int>(splitter->mapToScene(QPointF(3, 0)).x());
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QTest::mouseMove(&Window(), QPoint(x + 40, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 500.0);
    EXPECT_TRUE(WaitFor([this] { return Item(QStringLiteral("ListPane"))->width() == 500.0; }));
    QTest::mouseMove(&Window(), QPoint(x - 400, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 220.0);
    QTest::mouseMove(&Window(), QPoint(x - 390, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 230.0) << "back from the limit at once";
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x - 390, y));
    Controller().MoveSplitter(x);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 230.0) << "released";

    // A capture taken away mid-drag ends the drag as well.
    const int x2 = static_cast<int>(splitter->mapToScene(QPointF(3, 0)).x());
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x2, y));
    QTest::mouseMove(&Window(), QPoint(x2 + 10, y));
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 240.0);
    splitter->childItems().front()->ungrabMouse();
    Controller().MoveSplitter(x2 + 100);
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 240.0);
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, QPoint(x2 + 10, y));
}

} // namespace
} // namespace halvorn::app::testing
