#include "ClickPoint.h"
#include "WindowFixture.h"

#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "measure/FrameResult.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/RowKeys.h"
#include "viewmodels/details/DetailsPanel.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/report/ReportPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app::testing {
namespace {

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The main window's nine views, its left rail, the workspace rail, the contact sheet and the results table.
class views : public WindowFixture {
protected:
    bool Shown(const char* name) const {
        const QList<QQuickItem*> found = Items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](const QQuickItem* item) { return item->isVisible(); });
    }

    // The drawn tile of a frame.
    QQuickItem* Tile(const FrameRow* row) const {
        for (QQuickItem* tile : Items(QStringLiteral("SheetTile"))) {
            if (tile->isVisible() && QQmlProperty::read(tile, QStringLiteral("path")).toString() == row->FullPath()) {
                return tile;
            }
        }
        ADD_FAILURE() << "no tile for " << row->FullPath().toStdString();
        return nullptr;
    }

    // The visible headers of the results table, left to right.
    QStringList ResultHeaders() const {
        QList<QQuickItem*> headers = Items(QStringLiteral("ResultsGridHeader"));
        headers.removeIf([](const QQuickItem* header) { return !header->isVisible() || header->width() <= 0; });
        std::sort(headers.begin(), headers.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene(QPointF(0, 0)).x() < b->mapToScene(QPointF(0, 0)).x();
        });
        QStringList texts;
        for (const QQuickItem* header : headers) {
            texts << Text(header);
        }
        return texts;
    }

    QStringList MenuTexts() const {
        QStringList texts;
        for (const QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            if (entry->isVisible()) {
                texts << Text(entry);
            }
        }
        return texts;
    }

    bool MenuOpen() const { return QQmlProperty::read(Item(QStringLiteral("MenuPopup")), "opened").toBool(); }
};

struct ViewCase {
    const char* Key;
    const char* Host;
    const char* Toggle;
};

const ViewCase ViewCases[] = {
    {"single", "SingleView", "ViewFrameToggle"},
    {"grid", "ContactSheetView", "ViewSheetToggle"},
    {"table", "ResultsTableView", "ViewTableToggle"},
    {"report", "ReportView", "ViewReportToggle"},
    {"summary", "SummaryView", "ViewSummaryToggle"},
    {"mosaics", "MosaicsView", "ViewMosaicsToggle"},
    {"annotate", "AnnotateView", "ViewAnnotateToggle"},
    {"stacks", "MyStacksView", "ViewStacksToggle"},
    {"projects", "ProjectsView", "ViewProjectsToggle"},
};

TEST_F(views, EachViewShowsItsHostAloneAndChecksItsToggleAlone) {
    ScanFrames();
    for (const ViewCase& view : ViewCases) {
        SCOPED_TRACE(view.Key);
        Click(Item(QString::fromLatin1(view.Toggle)));
        for (const ViewCase& other : ViewCases) {
            const bool chosen = &other == &view;
            EXPECT_EQ(Shown(other.Host), chosen) << other.Host;
            EXPECT_EQ(Item(QString::fromLatin1(other.Toggle))->property("checked").toBool(), chosen) << other.Toggle;
        }
        EXPECT_EQ(Shown("ListPane"), std::string_view(view.Key) == "single") << "the list only beside one frame";
        const bool railPlace = std::string_view(view.Key) == "single" || std::string_view(view.Key) == "grid" ||
                               std::string_view(view.Key) == "table" || std::string_view(view.Key) == "report";
        EXPECT_EQ(Shown("RailPane"), railPlace) << "the rail beside the frame views only";
    }
    EXPECT_FALSE(ViewModel().Notices()->ViewsPulse()) << "choosing a view puts the glow out";
}

TEST_F(views, CtrlAndADigitChoosesTheViewAlsoOnTheKeypad) {
    for (int digit = 0; digit < 9; ++digit) {
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::KeypadModifier}) {
            ViewModel().Frames()->SetView(QStringLiteral("projects"));
            Key(Qt::Key_1 + digit, modifiers);
            EXPECT_EQ(ViewModel().Frames()->ViewModeValue(), digit) << "Ctrl+" << digit + 1;
        }
    }
    ViewModel().Frames()->SetView(QStringLiteral("table"));
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(ViewModel().Frames()->IsTableView()) << "Ctrl+0 does nothing";
}

// In the night report, Left and Right step through its frames and Enter opens the chosen one, with no click on the
// report first.
TEST_F(views, TheReportsArrowsStepItsFramesAndEnterOpensTheChosenOne) {
    // A night with start times, which the report lays out through the night.
    const halvorn::testing::TempDir night;
    halvorn::testing::WriteTimedNight(night.Path(), 5);
    ViewModel().Scan()->SetCalculateMetrics(true);
    ScanByEnter(QString::fromStdString(night.Path().string()));
    WaitForScanEnd();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    Click(Item(QStringLiteral("ViewReportToggle")));
    ASSERT_TRUE(ViewModel().Frames()->IsReportView());
    ReportPanel& report = *ViewModel().Report();
    ASSERT_TRUE(WaitFor([&] { return report.NightReport().has_value() && report.NightReport()->Frames.size() > 3; }));
    const auto pathAt = [&](std::size_t index) { return QString::fromStdString(report.NightReport()->Frames[index].Row.Result->Path); };
    report.SelectReportFrame(1);
    ASSERT_EQ(report.ReportFramePath(), pathAt(1));
    Key(Qt::Key_Right);
    EXPECT_EQ(report.ReportFramePath(), pathAt(2));
    Key(Qt::Key_Left);
    Key(Qt::Key_Left);
    EXPECT_EQ(report.ReportFramePath(), pathAt(0));
    EXPECT_TRUE(ViewModel().Frames()->IsReportView()) << "the arrows change no view";
    Key(Qt::Key_Return);
    EXPECT_TRUE(ViewModel().Frames()->IsSingleView());
    ASSERT_NE(ViewModel().Frames()->SelectedRow(), nullptr);
    EXPECT_EQ(QString::fromStdString(ViewModel().Frames()->SelectedRow()->Result().Path), pathAt(0));
}

TEST_F(views, TheSheetsArrowsMoveByItsColumnsAndATileTakesTheKeys) {
    ScanFrames();
    ViewModel().Frames()->SetNameFilter(QStringLiteral("light_10"));
    ASSERT_EQ(ViewModel().Frames()->ShownRows().Count(), 10);
    // Room for four columns of tiles beside the rail and the inspector.
    Window().resize(1600, 900);
    Click(Item(QStringLiteral("ViewSheetToggle")));
    const QQuickItem* sheet = Item(QStringLiteral("ContactSheet"));
    ASSERT_TRUE(WaitFor([&] { return Shown("SheetTile"); }));
    EXPECT_EQ(ViewModel().Frames()->SheetColumns(), FramesPanel::SheetColumnsFor(sheet->width()));
    EXPECT_EQ(Text(Item(QStringLiteral("SheetSummary"))), QStringLiteral("10 of 20 shown"));
    ViewModel().Frames()->SetSheetColumns(4);
    ASSERT_TRUE(WaitFor([this] { return ViewModel().Frames()->SheetLines().size() == 3; }));

    const auto& shown = ViewModel().Frames()->ShownRows().Items();
    const struct {
        int From;
        int Key;
        int To;
    } moves[] = {{8, Qt::Key_Down, 9}, {2, Qt::Key_Up, 0}, {5, Qt::Key_Down, 9}, {5, Qt::Key_Up, 1},
                 {5, Qt::Key_Right, 6}, {5, Qt::Key_Left, 4}};
    for (const auto& move : moves) {
        Item(QStringLiteral("FolderBox"))->forceActiveFocus();
        QQuickItem* tile = Tile(shown[static_cast<std::size_t>(move.From)]);
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*tile));
        ASSERT_EQ(ViewModel().Frames()->SelectedRow(), shown[static_cast<std::size_t>(move.From)]);
        EXPECT_NE(Window().activeFocusItem(), Item(QStringLiteral("FolderBox"))) << "a tile takes the keys";
        Key(move.Key);
        EXPECT_EQ(ViewModel().Frames()->SelectedRow(), shown[static_cast<std::size_t>(move.To)])
            << move.From << " by key " << move.Key;
    }

    // A double click opens the frame; a right click selects the tile and opens the frame menu there.
    QQuickItem* third = Tile(shown[3]);
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*third));
    ASSERT_TRUE(WaitFor([this] { return MenuOpen(); }));
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), shown[3]);
    EXPECT_EQ(MenuTexts().back(), QStringLiteral("Copy full path"));
    QQuickItem* copy = Items(QStringLiteral("MenuEntry")).back();
    Click(copy);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), shown[3]->FullPath());
    QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*Tile(shown[6])));
    EXPECT_TRUE(ViewModel().Frames()->IsSingleView());
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), shown[6]);
}

TEST_F(views, TheResultsTableMarksItsSortAndKeepsFrameAndVerdictInPlace) {
    ScanFrames();
    Window().resize(1280, 800);
    Click(Item(QStringLiteral("ViewTableToggle")));
    ASSERT_TRUE(WaitFor([this] { return Shown("ResultsGridRow"); }));
    EXPECT_FALSE(Shown("ResultsEmptyText"));
    ASSERT_GE(ResultHeaders().size(), 4);
    EXPECT_EQ(ResultHeaders().mid(0, 4), (QStringList{"Frame  ▲", "Verdict", "Shape", "Reasons"}));

    // At this width the columns overflow: sideways the frozen columns stay where they are.
    EXPECT_TRUE(Shown("ResultsHScrollBar"));
    QQuickItem* grid = Item(QStringLiteral("ResultsGrid"));
    const QQuickItem* frame = nullptr;
    for (const QQuickItem* cell : Items(QStringLiteral("ResultsGridRow"))) {
        frame = cell->isVisible() && frame == nullptr ? cell : frame;
    }
    ASSERT_NE(frame, nullptr);
    const double frameX = frame->mapToScene(QPointF(0, 0)).x();
    const double reach = grid->property("contentWidth").toDouble() - grid->width();
    ASSERT_GT(reach, 0);
    grid->setProperty("contentX", reach);
    QTest::qWait(50);
    EXPECT_EQ(frame->mapToScene(QPointF(0, 0)).x(), frameX);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(ResultHeaders().contains(QStringLiteral("Alt"))) << ResultHeaders().join(" | ").toStdString();
    grid->setProperty("contentX", 0);

    // A wider window (the inspector folded to its strip), scrolled to its last columns: Alt twice sorts
    // ascending, then descending; the list's Frame loses its mark.
    Window().resize(1600, 900);
    ViewModel().Inspector()->SetIsInspectorVisible(false);
    for (const char* expected : {"Alt  ▲", "Alt  ▼"}) {
        // A drawn frame first: the resized window's headers are in their new places before one is clicked.
        (void)Grab();
        grid->setProperty("contentX",
                          std::max(0.0, grid->property("contentWidth").toDouble() - grid->width()));
        ASSERT_TRUE(WaitFor([this] { return ResultHeaders().join(" ").contains(QStringLiteral("Alt")); }));
        (void)Grab();
        QQuickItem* alt = nullptr;
        for (QQuickItem* header : Items(QStringLiteral("ResultsGridHeader"))) {
            if (header->isVisible() && header->width() > 0 && Text(header).startsWith(QStringLiteral("Alt"))) {
                alt = header;
            }
        }
        ASSERT_NE(alt, nullptr) << ResultHeaders().join(" | ").toStdString();
        Click(alt);
        EXPECT_TRUE(WaitFor([&] { return ResultHeaders().contains(QString::fromUtf8(expected)); }))
            << ResultHeaders().join(" | ").toStdString();
    }
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Altitude));
    EXPECT_TRUE(ViewModel().Frames()->SortDescending());
    EXPECT_FALSE(ResultHeaders().contains(QStringLiteral("Frame  ▲")));
    for (const QString& header : Controller().Table()->Headers()) {
        EXPECT_FALSE(header.contains(QStringLiteral("  ▲")) || header.contains(QStringLiteral("  ▼")))
            << "the list has no Alt column to mark: " << header.toStdString();
    }
    Controller().Results()->SortBy(2);
    EXPECT_EQ(ViewModel().Frames()->SortIndex(), static_cast<int>(SortKey::Altitude)) << "Shape does not sort";
    EXPECT_FALSE(ResultHeaders().contains(QStringLiteral("AI"))) << "built but hidden";
}

// Scrolled a screen at a time through a long list, the results table shows a cell for each row in view and none for
// the rows it keeps for reuse.
TEST_F(views, TheResultsTableShowsOnlyTheRowsInViewWhileScrolled) {
    for (int i = 0; i < 300; ++i) {
        FrameResult record;
        record.Path = "/night/Lights/Light_M31_300.0s_Bin1_" + std::to_string(10000 + i) + ".fits";
        record.Measured = true;
        record.NStars = 100 + i % 50;
        record.Verdict = i % 7 == 0 ? "bad" : "good";
        ViewModel().Frames()->InsertRow(std::move(record));
    }
    // Listed as a scan lists them, so the table is what the window shows.
    ViewModel().Frames()->SetHasResults(true);
    Window().resize(1280, 800);
    Click(Item(QStringLiteral("ViewTableToggle")));
    ASSERT_TRUE(WaitFor([this] { return Shown("ResultsGridRow"); }));
    QQuickItem* grid = Item(QStringLiteral("ResultsFrozenGrid"));
    const auto& rows = ViewModel().Frames()->ShownRows().Items();
    ASSERT_EQ(rows.size(), 300u);
    const double rowHeight = 44;
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    ASSERT_GT(end, 10 * grid->height());
    // A screen and a half at a time, then back a little, and over a shorter window that keeps the cells it no
    // longer needs for reuse.
    std::vector<std::pair<double, int>> stops;
    for (double y = 0; y < end; y += grid->height() * 1.5) {
        stops.emplace_back(y, 800);
    }
    stops.emplace_back(end / 2, 800);
    stops.emplace_back(end / 2 - 3 * rowHeight, 800);
    stops.emplace_back(end / 2 - 3 * rowHeight, 560);
    stops.emplace_back(end / 3, 560);
    for (const auto& [y, height] : stops) {
        Window().resize(1280, height);
        grid->setProperty("contentY", y);
        (void)Grab();
        std::set<int> shown;
        for (const QQuickItem* cell : Items(QStringLiteral("ResultsGridRow"))) {
            if (!cell->isVisible()) {
                continue;
            }
            const double top = grid->mapFromItem(cell, QPointF(0, 0)).y();
            // The table lays out a row past either edge at most; a cell kept for reuse stays where it last was,
            // half a screen away at least.
            EXPECT_TRUE(top > -2 * rowHeight && top < grid->height() + rowHeight)
                << "a cell at " << top << " shows at " << y;
            const int row = QQmlProperty::read(cell, QStringLiteral("row")).toInt();
            ASSERT_GE(row, 0);
            ASSERT_LT(row, 300);
            EXPECT_EQ(QQmlProperty::read(cell, QStringLiteral("path")).toString(),
                      rows[static_cast<std::size_t>(row)]->FullPath());
            EXPECT_TRUE(shown.insert(row).second) << "row " << row << " shown twice at " << y;
        }
        const int first = static_cast<int>(y / rowHeight);
        const int last = static_cast<int>((y + grid->height() - 1) / rowHeight);
        for (int row = first; row <= std::min(last, 299); ++row) {
            EXPECT_TRUE(shown.contains(row)) << "row " << row << " not shown at " << y;
        }
    }

    // Back at the top of the taller window and narrowed to ten rows, the table shows those ten and nothing else
    // where they are seen.
    Window().resize(1280, 800);
    grid->setProperty("contentY", 0);
    (void)Grab();
    ViewModel().Frames()->SetNameFilter(QStringLiteral("Bin1_1000"));
    ASSERT_EQ(ViewModel().Frames()->ShownRows().Count(), 10);
    QStringList paths;
    const auto shownPaths = [&] {
        (void)Grab();
        paths.clear();
        for (const QQuickItem* cell : Items(QStringLiteral("ResultsGridRow"))) {
            const double top = grid->mapFromItem(cell, QPointF(0, 0)).y();
            if (cell->isVisible() && top + cell->height() > 0 && top < grid->height()) {
                paths << QQmlProperty::read(cell, QStringLiteral("path")).toString();
            }
        }
        return paths.size() == 10;
    };
    EXPECT_TRUE(WaitFor(shownPaths)) << paths.join(" ").toStdString();
    for (const QString& path : paths) {
        EXPECT_TRUE(path.contains(QStringLiteral("Bin1_1000"))) << path.toStdString();
    }
    // Nor is a cell kept for reuse drawn where the rows that went were: below the ten, both parts of the table are
    // bare (the scroll bar's edge left out).
    const QImage grab = Grab();
    for (const char* name : {"ResultsFrozenGrid", "ResultsGrid"}) {
        const QImage part = Part(grab, *Item(QString::fromLatin1(name)));
        const int below = static_cast<int>(10 * rowHeight * grab.devicePixelRatio()) + 2;
        ASSERT_LT(below, part.height() - 40) << name;
        const QRgb bare = part.pixel(part.width() / 2, part.height() - 1);
        int drawn = 0;
        for (int y = below; y < part.height(); ++y) {
            for (int x = 0; x < part.width() - 20; ++x) {
                drawn += part.pixel(x, y) != bare ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, 0) << name << ": pixels drawn below the rows";
    }
}

// Leaving the summary takes its rows down while it is hidden, and the frame's region tiles change while the
// inspector is hidden there; the views that show the rail and the inspector again lay those out at once.
TEST_F(views, LeavingTheSummaryForEachViewLaysTheWindowOutAgain) {
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    for (const char* view : {"report", "table", "grid", "single", "mosaics"}) {
        SCOPED_TRACE(view);
        ViewModel().Frames()->SetView(QStringLiteral("summary"));
        ASSERT_TRUE(WaitFor([this] { return Shown("SummaryView"); }));
        QTest::qWait(800);
        (void)Grab();
        ViewModel().Frames()->SetView(QString::fromLatin1(view));
        // The rows taken down are destroyed, then the window is laid out again.
        EXPECT_TRUE(WaitFor([this] { return !Shown("SummaryView"); }));
        const QImage drawn = Grab();
        EXPECT_FALSE(drawn.isNull());
    }
}

TEST_F(views, TheRailSplitterMovesInTheContentsUnitsAtALargerInterfaceSize) {
    ScanFrames();
    ViewModel().Layout()->SetUiScale(1.5);
    QQuickItem* splitter = Item(QStringLiteral("RailSplitter"));
    ASSERT_TRUE(WaitFor([&] { return splitter->isVisible(); }));
    EXPECT_EQ(ViewModel().Layout()->RailWidth(), 244);
    // The window at its minimum for 150 % shows the rail at its narrowest; a drag starts from the width shown.
    ASSERT_TRUE(WaitFor([&] { return Item(QStringLiteral("RailPane"))->width() == 180; }));
    const QPoint at = halvorn::testing::ClickPoint(*splitter);
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseMove(&Window(), at + QPoint(30, 0));
    EXPECT_NEAR(ViewModel().Layout()->RailWidth(), 200, 1e-6) << "30 pixels of the window are 20 of the content";
    QTest::mouseMove(&Window(), at + QPoint(600, 0));
    EXPECT_EQ(ViewModel().Layout()->RailWidth(), 560);
    QTest::mouseMove(&Window(), at + QPoint(540, 0));
    EXPECT_NEAR(ViewModel().Layout()->RailWidth(), 520, 1e-6) << "back from the limit at once";
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, at + QPoint(540, 0));

    Click(Item(QStringLiteral("FramesGrid"))); // the keys leave the folder box for the list
    Key(Qt::Key_BracketLeft);
    EXPECT_TRUE(WaitFor([this] { return Shown("RailStrip") && !Shown("RailPane"); })) << "[ folds the rail";
    Click(Item(QStringLiteral("RailUnfoldButton")));
    EXPECT_TRUE(WaitFor([this] { return Shown("RailPane"); }));
}

TEST_F(views, TheRailShowsTheSessionsAndTheChosenNodeNarrowsTheList) {
    ScanFrames();
    ASSERT_TRUE(WaitFor([this] { return Shown("RailNodeItem"); }));
    QQuickItem* node = nullptr;
    for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
        node = item->isVisible() && node == nullptr ? item : node;
    }
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(Text(node).isEmpty());
    Click(node);
    ASSERT_NE(ViewModel().Rail()->SelectedSession(), nullptr);
    EXPECT_EQ(ViewModel().Rail()->SelectedSession()->Key(), QQmlProperty::read(node, "path").toString());
    EXPECT_EQ(Controller().RailSelection(), std::vector<RailNode*>{ViewModel().Rail()->SelectedSession()});
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::ControlModifier, halvorn::testing::ClickPoint(*node));
    EXPECT_TRUE(Controller().RailSelection().empty()) << "Ctrl takes the node out again";
    EXPECT_EQ(ViewModel().Rail()->SelectedSession(), nullptr);
    Click(node);
    Click(Item(QStringLiteral("RailAllButton")));
    EXPECT_EQ(ViewModel().Rail()->SelectedSession(), nullptr);
    EXPECT_TRUE(Controller().RailSelection().empty());

    // Typing in the search waits for the pause; Esc in the box clears it.
    QQuickItem* search = Item(QStringLiteral("RailSearchBox"));
    search->forceActiveFocus();
    for (const char letter : std::string_view("zzz-none")) {
        QTest::keyClick(&Window(), letter);
    }
    EXPECT_TRUE(Shown("RailSearchClear"));
    EXPECT_TRUE(WaitFor([this] { return !Shown("RailNodeItem"); })) << "nothing has every word";
    Key(Qt::Key_Escape);
    EXPECT_EQ(ViewModel().Rail()->RailSearch(), QString());
    EXPECT_TRUE(WaitFor([this] { return Shown("RailNodeItem"); }));
}

TEST_F(views, ClearingTheListUnderTheSheetAndTheTableWarnsOfNothing) {
    ScanFrames();
    for (const char* view : {"grid", "table"}) {
        if (ViewModel().Frames()->ShownRows().Count() == 0) {
            ViewModel().Scan()->AnalyseCommand()->Run();
            WaitForScanEnd();
        }
        ViewModel().Frames()->SetView(QString::fromLatin1(view));
        ASSERT_TRUE(WaitFor([this] { return Shown("SheetTile") || Shown("ResultsGridRow"); })) << view;
        (void)Grab();
        ViewModel().Scan()->ClearScanCommand()->Run();
        ASSERT_TRUE(WaitFor([this] { return ViewModel().Frames()->ShownRows().Count() == 0; }));
        (void)Grab();
        const QStringList warnings = TakeWarnings();
        EXPECT_TRUE(warnings.isEmpty()) << view << ": " << warnings.join(QStringLiteral("\n")).toStdString();
    }
    EXPECT_TRUE(Shown("ResultsEmptyText"));
}

} // namespace
} // namespace halvorn::app::testing
