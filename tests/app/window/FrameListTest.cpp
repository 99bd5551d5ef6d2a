#include "ClickPoint.h"
#include "WindowFixture.h"

#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>

namespace halvorn::app::testing {
namespace {

// A folder of small lights, many more than the list shows at once, so the list scrolls far and keeps cells for
// reuse.
struct ManyFrames {
    static constexpr int Count = 90;
    static QString Folder() {
        static const halvorn::testing::TempDir folder;
        static const bool written = [] {
            for (int i = 0; i < Count; ++i) {
                halvorn::testing::WriteSmallLight(folder / ("many_" + std::to_string(1000 + i) + ".fits"),
                                                  static_cast<std::uint64_t>(i + 7), {.Width = 96, .Height = 96});
            }
            return true;
        }();
        (void)written;
        return QString::fromStdString(folder.Path().string());
    }
};

class FrameListTest : public WindowFixture {
protected:
    QQuickItem* Grid() const { return Item(QStringLiteral("FramesGrid")); }

    // Scans the long folder, then scrolls the list down to its end and half way back, as a reader of the list does.
    void ScanAndScroll() {
        Click(Item(QStringLiteral("MetricsToggle")));
        ScanByEnter(ManyFrames::Folder());
        WaitForScanEnd();
        ASSERT_EQ(ViewModel().Frames()->FrameCount(), ManyFrames::Count)
            << ViewModel().StatusBar()->Status().toStdString();
        Scroll();
    }

    void Scroll() const {
        QQuickItem* grid = Grid();
        const double end = QQmlProperty::read(grid, QStringLiteral("contentHeight")).toDouble() - grid->height();
        ASSERT_GT(end, 0) << "the list is longer than its pane";
        for (const double at : {end / 3, end, end / 2}) {
            QQmlProperty::write(grid, QStringLiteral("contentY"), at);
            Grab();
        }
    }

    void Scan(const QString& folder) const {
        QQuickItem* box = Item(QStringLiteral("FolderBox"));
        QQmlProperty::write(box, QStringLiteral("text"), QString());
        ViewModel().Scan()->SetFolderPath(QString());
        ScanByEnter(folder);
        WaitForScanEnd();
    }
};

class FrameListChangeTest;

// What the user does to a long, scrolled list that replaces or empties its rows.
struct ListChange {
    const char* Name;
    void (FrameListChangeTest::*Do)();
    int RowsAfter;
};

void PrintTo(const ListChange& change, std::ostream* out) {
    *out << change.Name;
}

class FrameListChangeTest : public FrameListTest, public ::testing::WithParamInterface<ListChange> {
public:
    void Clear() { Click(Item(QStringLiteral("ClearButton"))); }
    void Rescan() {
        Key(Qt::Key_F5, Qt::ShiftModifier);
        WaitForScanEnd();
    }
    void SecondFolder() { Scan(QString::fromStdString(WindowFrames::Folder().string())); }
    void FilterAndBack() {
        Click(Item(QStringLiteral("FilterRejected")));
        Grab();
        Click(Item(QStringLiteral("FilterAll")));
    }
    void SortByHeaders() {
        for (int column : {2, 2, 0}) {
            Click(Items(QStringLiteral("FramesGridHeader")).at(column));
            Grab();
        }
    }
    void ClearWithTheMenuOpen() {
        QQuickItem* cell = nullptr;
        for (QQuickItem* candidate : Items(QStringLiteral("FramesGridRow"))) {
            cell = candidate->isVisible() ? candidate : cell;
        }
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*cell));
        Grab();
        ViewModel().Scan()->ClearScanCommand()->Run();
        Grab();
        Key(Qt::Key_Escape);
    }
    void ClearThenSecondFolder() {
        Clear();
        SecondFolder();
        Scan(ManyFrames::Folder());
    }
};

TEST_P(FrameListChangeTest, PrintsNoWarningAndShowsTheRowsItLeaves) {
    ScanAndScroll();
    ASSERT_TRUE(TakeWarnings().isEmpty());
    (this->*GetParam().Do)();
    Grab();
    EXPECT_EQ(ViewModel().Frames()->RowsModel()->Count(), GetParam().RowsAfter);
    // The table lets the cells of rows that are gone go at its next layout, not at once.
    const auto orphans = [this] {
        const auto cells = Items(QStringLiteral("FramesGridCell")) + Items(QStringLiteral("FramesGridRow"));
        return std::count_if(cells.begin(), cells.end(), [](const QQuickItem* cell) {
            return CellDrawn(*cell) && QQmlProperty::read(cell, QStringLiteral("item")).value<QObject*>() == nullptr;
        });
    };
    EXPECT_TRUE(WaitFor([&] {
        Grab();
        return orphans() == 0;
    })) << orphans()
        << " cells without a row still shown";
    // Nor is a cell kept for reuse drawn where the rows that went were: below the rows left the list is bare (the
    // scroll bar's edge left out).
    const QImage grid = Part(Grab(), *Grid());
    const int below = static_cast<int>(GetParam().RowsAfter * 28 * grid.devicePixelRatio()) + 2;
    if (below < grid.height() - 40) {
        const QRgb bare = grid.pixel(grid.width() / 2, grid.height() - 1);
        int drawn = 0;
        for (int y = below; y < grid.height(); ++y) {
            for (int x = 0; x < grid.width() - 20; ++x) {
                drawn += grid.pixel(x, y) != bare ? 1 : 0;
            }
        }
        EXPECT_EQ(drawn, 0) << "pixels drawn below the rows";
    }
    EXPECT_EQ(TakeWarnings().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    AfterALongScroll, FrameListChangeTest,
    ::testing::Values(ListChange{"Clear", &FrameListChangeTest::Clear, 0},
                      ListChange{"ShiftF5", &FrameListChangeTest::Rescan, ManyFrames::Count},
                      ListChange{"SecondFolder", &FrameListChangeTest::SecondFolder, WindowFrames::Count},
                      ListChange{"FilterAndBack", &FrameListChangeTest::FilterAndBack, ManyFrames::Count},
                      ListChange{"SortByHeaders", &FrameListChangeTest::SortByHeaders, ManyFrames::Count},
                      ListChange{"ClearWithTheMenuOpen", &FrameListChangeTest::ClearWithTheMenuOpen, 0},
                      ListChange{"ClearThenTwoFolders", &FrameListChangeTest::ClearThenSecondFolder,
                                 ManyFrames::Count}),
    [](const auto& info) { return std::string(info.param.Name); });

// Hidden while another view shows, the list keeps the row at its place in view and one past either edge at most,
// not a pane of them: a table lays out every cell it keeps
// anew whenever rows come or go, shown or not, and a scan hands it rows several times a second. Shown again, it has
// its rows back where it was scrolled, or brings the row selected meanwhile into view.
TEST_F(FrameListTest, HiddenItKeepsNoPaneOfRowsInViewAndShownAgainItsPlaceOrTheRowSelectedMeanwhile) {
    ScanAndScroll();
    QQuickItem* grid = Grid();
    const double place = QQmlProperty::read(grid, QStringLiteral("contentY")).toDouble();
    // The rows of the cells the table keeps in view (drawn or not), and of those drawn within the pane.
    const auto rowsKept = [this](bool drawnInPane) {
        std::set<int> rows;
        for (const QQuickItem* cell : Items(QStringLiteral("FramesGridCell")) + Items(QStringLiteral("FramesGridRow"))) {
            const double top = Grid()->mapFromItem(cell, QPointF(0, 0)).y();
            if (drawnInPane ? CellDrawn(*cell) && top + cell->height() > 0 && top < Grid()->height()
                            : !cell->property("pooled").toBool()) {
                rows.insert(QQmlProperty::read(cell, QStringLiteral("row")).toInt());
            }
        }
        return rows;
    };
    const auto hide = [&] {
        ViewModel().Frames()->SetView(QStringLiteral("table"));
        EXPECT_TRUE(WaitFor([&] {
            Grab();
            return rowsKept(false).size() <= 3;
        })) << rowsKept(false).size()
            << " rows kept in view while hidden";
    };
    const auto showAgain = [&](int row) {
        ViewModel().Frames()->SetView(QStringLiteral("single"));
        EXPECT_TRUE(WaitFor([&] {
            Grab();
            return rowsKept(true).contains(row);
        })) << "row " << row << " not drawn";
    };
    ASSERT_GT(rowsKept(true).size(), 6U) << "a pane of rows";

    hide();
    showAgain(static_cast<int>(place / 28) + 1);
    EXPECT_EQ(QQmlProperty::read(grid, QStringLiteral("contentY")).toDouble(), place);

    hide();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    showAgain(0);
    EXPECT_EQ(TakeWarnings().join('\n').toStdString(), "");
}

class ClickTakesKeysTest;

// Where a click takes the keyboard from the folder box.
struct KeysTarget {
    const char* Name;
    QPointF (*At)(const ClickTakesKeysTest& test); // a point of the window
};

void PrintTo(const KeysTarget& target, std::ostream* out) {
    *out << target.Name;
}

class ClickTakesKeysTest : public FrameListTest, public ::testing::WithParamInterface<KeysTarget> {
public:
    static QPointF Centre(QQuickItem* item) { return halvorn::testing::ClickPoint(*item); }
    static QPointF FirstRow(const ClickTakesKeysTest& test) {
        for (QQuickItem* cell : test.Items(QStringLiteral("FramesGridRow"))) {
            if (cell->isVisible() && QQmlProperty::read(cell, QStringLiteral("item")).value<QObject*>() ==
                                         test.ViewModel().Frames()->ShownRows().At(0)) {
                return Centre(cell);
            }
        }
        ADD_FAILURE() << "no cell of the first row";
        return {};
    }
    static QPointF BelowTheRows(const ClickTakesKeysTest& test) {
        const QQuickItem* grid = test.Grid();
        const double rowsHeight = QQmlProperty::read(grid, QStringLiteral("contentHeight")).toDouble();
        EXPECT_LT(rowsHeight + 20, grid->height()) << "room below the rows";
        return halvorn::testing::ClickPoint(*test.Grid(), QPointF(grid->width() / 2, grid->height() - 10));
    }
    static QPointF Viewer(const ClickTakesKeysTest& test) { return Centre(test.Item(QStringLiteral("HeroViewport"))); }
};

TEST_P(ClickTakesKeysTest, SoTheCullingKeysActOnTheFramesAndTheFolderBoxKeepsItsText) {
    Click(Item(QStringLiteral("MetricsToggle")));
    const QString folder = QString::fromStdString(WindowFrames::Folder().string());
    ScanByEnter(folder);
    WaitForScanEnd();
    // A short list, so the pane has room below its rows.
    Click(Item(QStringLiteral("FilterGood")));
    ASSERT_GE(ViewModel().Frames()->ShownRows().Items().size(), 3U);
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    QQuickItem* box = Item(QStringLiteral("FolderBox"));
    ASSERT_TRUE(box->hasActiveFocus()) << "typed into, as the user did";

    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, GetParam().At(*this).toPoint());
    EXPECT_FALSE(box->hasActiveFocus());
    Key(Qt::Key_D);
    Key(Qt::Key_W);
    Key(Qt::Key_Right);
    Key(Qt::Key_A);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), ViewModel().Frames()->ShownRows().At(1));
    EXPECT_TRUE(ViewModel().Frames()->ShownRows().At(1)->IsManual()) << "W approved the frame D stepped to";
    EXPECT_EQ(QQmlProperty::read(box, QStringLiteral("text")).toString(), folder) << "nothing typed into the path";

    // Clicked in its text, the folder box takes the keys back (its middle may be one of its buttons when the top
    // bar is narrow).
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier,
                      halvorn::testing::ClickPoint(*box, QPointF(box->property("leftPadding").toDouble() + 4, box->height() / 2)));
    EXPECT_TRUE(box->hasActiveFocus());
    QTest::keyClick(&Window(), Qt::Key_D);
    EXPECT_EQ(QQmlProperty::read(box, QStringLiteral("text")).toString().size(), folder.size() + 1);
    EXPECT_EQ(ViewModel().Frames()->SelectedRow(), ViewModel().Frames()->ShownRows().At(1));
}

INSTANTIATE_TEST_SUITE_P(FromTheFolderBox, ClickTakesKeysTest,
                         ::testing::Values(KeysTarget{"Row", &ClickTakesKeysTest::FirstRow},
                                           KeysTarget{"BelowTheRows", &ClickTakesKeysTest::BelowTheRows},
                                           KeysTarget{"Viewer", &ClickTakesKeysTest::Viewer}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app::testing
