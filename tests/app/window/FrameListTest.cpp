#include "WindowFixture.h"

#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "viewmodels/FrameRow.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <ostream>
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
        ASSERT_EQ(ViewModel().Frames()->FrameCount(), ManyFrames::Count) << ViewModel().Status().toStdString();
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
    EXPECT_EQ(ViewModel().RowsModel()->Count(), GetParam().RowsAfter);
    // The table lets the cells of rows that are gone go at its next layout, not at once.
    const auto orphans = [this] {
        const auto cells = Items(QStringLiteral("FramesGridCell")) + Items(QStringLiteral("FramesGridRow"));
        return std::count_if(cells.begin(), cells.end(), [](const QQuickItem* cell) {
            return cell->isVisible() && QQmlProperty::read(cell, QStringLiteral("item")).value<QObject*>() == nullptr;
        });
    };
    EXPECT_TRUE(WaitFor([&] {
        Grab();
        return orphans() == 0;
    })) << orphans() << " cells without a row still shown";
    EXPECT_EQ(TakeWarnings().join('\n').toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    AfterALongScroll, FrameListChangeTest,
    ::testing::Values(ListChange{"Clear", &FrameListChangeTest::Clear, 0},
                      ListChange{"ShiftF5", &FrameListChangeTest::Rescan, ManyFrames::Count},
                      ListChange{"SecondFolder", &FrameListChangeTest::SecondFolder, WindowFrames::Count},
                      ListChange{"ClearThenTwoFolders", &FrameListChangeTest::ClearThenSecondFolder,
                                 ManyFrames::Count}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app::testing
