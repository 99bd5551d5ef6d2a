/*
 * Loads the report view's QML into a real window and checks what it draws, and how it answers keys
 * and clicks, against a report panel fed with made-up frames. The fixture owns the frame rows and
 * hands the panel callbacks in place of the program around it. Those callbacks read the fixture's
 * rows and anchor, and record what the view opens or copies. A test sets the anchor and changes
 * frames first, then calls RefreshReport, then Show, and only after that looks items up by object
 * name. Qt's messages are collected from the fixture's constructor to its destructor, which fails
 * the test if a warning came in.
 */
#include "ClickPoint.h"
#include "measure/FrameResult.h"
#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/report/ReportPanel.h"
#include "window/Theme.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Global because Qt takes a plain function as its message handler, which cannot capture the
// fixture. It is shared by the tests, so the constructor empties it.
QStringList g_warnings;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Warnings, critical and fatal messages are kept, debug and info ones dropped. A QML binding
    // error arrives as a warning, so a broken binding fails a test whose own checks all pass.
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_warnings << message;
    }
}

// The report view hosted alone in a window, over a report panel of four M 101 frames (the third lost to trailing)
// or of none. Every Qt warning fails the test.
class ReportViewTest : public ::testing::Test {
protected:
    ReportViewTest() {
        g_warnings.clear();
        m_previousHandler = qInstallMessageHandler(CollectWarnings);
        // Four exposures of 120 s start at 23:10, 23:11, 23:12 and 23:13, so each overlaps the
        // next by a minute. Index 2 is the rejected one, which leaves 6 of 8 minutes kept. No
        // frame is marked as measured here.
        for (int i = 0; i < 4; ++i) {
            auto result = std::make_shared<FrameResult>();
            result->Path = "/n/M101_000" + std::to_string(i) + ".fits";
            result->ImageType = "Light Frame";
            result->Object = "M 101";
            result->ExpTime = "120";
            result->Filter = "Ha";
            result->DateObs = "2024-05-02T23:1" + std::to_string(i) + ":00";
            result->Verdict = i == 2 ? "bad" : "good";
            result->RejectedFor = i == 2 ? IssueClass::Roundness : IssueClass::None;
            result->Reasons = i == 2 ? std::vector<std::string>{"trailed stars"} : std::vector<std::string>{};
            // m_owned keeps the row alive and m_rows lists the same row at the same index. The raw
            // pointers stay good when m_owned grows, since that moves the unique_ptrs and not the
            // rows.
            m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
            m_rows.push_back(m_owned.back().get());
        }
    }
    ~ReportViewTest() override {
        // The window goes first, while the collecting handler is still installed, so that warnings
        // raised by tearing the view down count too. The former handler is back before the check,
        // so the collector does not outlive the test.
        m_window.reset();
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }

    // The import path, the theme and the reportPanel property must be in place before the
    // component is created, because creating it resolves the imports and evaluates the bindings
    // for the first time.
    void Show() {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        new Theme(m_night, m_engine);
        m_engine.rootContext()->setContextProperty("reportPanel", &m_panel);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Veldrin\nWindow { width: 900; height: 700; visible: true\n"
                          "ReportView { objectName: 'Host'; anchors.fill: parent; focus: true; report: reportPanel } }",
                          QUrl(QStringLiteral("qrc:/ReportViewTest.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Key presses reach the view through the active focus item, and an item gets active focus
        // only in an active window.
        m_window->requestActivate();
    }

    // Every item of that name in the item tree (a repeater's items are not among the window's object children).
    QList<QQuickItem*> Items(const QString& name) const {
        QList<QQuickItem*> found;
        QList<QQuickItem*> pending{m_window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == name) {
                found << item;
            }
            // Children go to the front of the list, so the walk is depth first and the result
            // follows the item tree's order. Tests rely on this when they take a tile or table row
            // by index. Hidden items are found as well.
            pending = item->childItems() + pending;
        }
        return found;
    }
    // An item shown later (a menu's entries live in a popup): the first of that name once there.
    QQuickItem* WaitForItem(const QString& name) const {
        QQuickItem* found = nullptr;
        static_cast<void>(QTest::qWaitFor([&] {
            const QList<QQuickItem*> items = Items(name);
            found = items.isEmpty() ? nullptr : items.front();
            // A popup's entry can exist before it is laid out, so it must also be visible and have
            // a width before a click can hit it. When the wait runs out, the last lookup is
            // returned, which is null if nothing had the name.
            return found != nullptr && found->isVisible() && found->width() > 0;
        }));
        return found;
    }
    void Click(QQuickItem* item) const {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, halvorn::testing::ClickPoint(*item));
    }
    QString TextOf(const QString& name) const {
        const QList<QQuickItem*> items = Items(name);
        // The marker tells a missing item from one whose text is empty.
        return items.isEmpty() ? QString("<none>") : items.front()->property("text").toString();
    }
    // False for a missing item as well as for a hidden one. Only the first item of the name is
    // looked at.
    bool Visible(const QString& name) const {
        const QList<QQuickItem*> items = Items(name);
        return !items.isEmpty() && items.front()->isVisible();
    }

    // Declaration order matters from here on: the look is built from m_night and the rows from
    // m_look, and destruction runs the other way round.
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
    std::vector<FrameRow*> m_rows;
    // The frame whose night the report covers. Left null, there is no report, even though the
    // panel still has four rows to offer.
    FrameRow* m_anchor = nullptr;
    std::vector<FrameRow*> m_opened;
    QString m_clipboard;
    QImage m_copied;
    // The callbacks read the members when they are called, so a test may add rows or set the
    // anchor up to its RefreshReport. SelectRow does nothing and SelectedRow gives null, so the
    // chosen frame has to be read from ReportFrameIndex.
    ReportPanel m_panel{{.LightRows = [this] { return m_rows; },
                         .Anchor = [this] { return m_anchor; },
                         .SelectedRow = [] { return nullptr; },
                         .SelectRow = [](FrameRow*) {},
                         .OpenRow = [this](FrameRow* row) { m_opened.push_back(row); },
                         .CopyText = [this](const QString& text) { m_clipboard = text; },
                         .CopyImage = [this](const QImage& image) { m_copied = image; },
                         .Status = [](const QString&, bool) {}}};
    // Declared after the panel so that it is destroyed before it, since the engine's root context
    // holds a pointer to the panel.
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(ReportViewTest, ShowsTheEmptyTextWithoutAReport) {
    m_panel.RefreshReport();
    Show();
    EXPECT_TRUE(Visible("ReportEmptyText"));
    EXPECT_FALSE(Visible("ReportPage"));
}

TEST_F(ReportViewTest, ShowsTheNightAndStepsThroughItsFrames) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    Show();
    EXPECT_FALSE(Visible("ReportEmptyText"));
    EXPECT_TRUE(Visible("ReportPage"));
    EXPECT_EQ(TextOf("ReportTitle"), "M 101");
    // Three kept frames of 120 s make 6 of the 8 minutes. The hint about Metrics shows because
    // these frames carry no star sizes.
    EXPECT_EQ(TextOf("ReportSummary"), "2/3 May · 3 of 4 frames kept · 6 min of 8 min · scan with Metrics on for star sizes");
    // The four tiles by their labels; without star sizes the fourth is hidden.
    const QList<QQuickItem*> tiles = Items("ReportTile");
    // The count takes in the hidden fourth tile, as Items does not filter by visibility.
    ASSERT_EQ(tiles.size(), 4);
    EXPECT_EQ(tiles[0]->property("text").toString(), "Frames kept");
    EXPECT_EQ(tiles[0]->findChild<QQuickItem*>("ReportTileValue")->property("text").toString(), "3 of 4");
    EXPECT_TRUE(tiles[2]->isVisible());
    EXPECT_FALSE(tiles[3]->isVisible());
    EXPECT_EQ(TextOf("FilterLine"), "Ha");
    // One lost frame of 120 s gives the 2 minutes, and its Roundness class is worded as trailing.
    EXPECT_EQ(TextOf("LossLegendItem"), "Trailing, 2 min");
    EXPECT_FALSE(Visible("NothingLostText"));
    EXPECT_TRUE(Visible("SamplingCard"));
    EXPECT_FALSE(Visible("SamplingGauge"));
    EXPECT_TRUE(Visible("SamplingNeedsText"));
    EXPECT_FALSE(Visible("OpticsCard"));
    EXPECT_EQ(Items("ReportMeasurementValue").size(), 6);
    // Each label has room for itself: none runs into its neighbour ("Star brightness" into "Elongation").
    const QList<QQuickItem*> labels = Items("ReportMeasurementLabel");
    ASSERT_EQ(labels.size(), 6);
    for (QQuickItem* label : labels) {
        EXPECT_FALSE(label->property("truncated").toBool()) << label->property("text").toString().toStdString();
        EXPECT_LE(label->property("implicitWidth").toDouble(), label->width() + 0.5)
            << label->property("text").toString().toStdString();
    }
    EXPECT_TRUE(Visible("ReportRibbon"));
    EXPECT_TRUE(Visible("ReportLegend"));
    EXPECT_EQ(TextOf("ReportFrameTitle"), "Frame 0000, Ha, 120 s");
    EXPECT_TRUE(Visible("ReportNothingWrongText"));

    QQuickItem* host = Items("Host").front();
    host->forceActiveFocus();
    // The report starts on the anchor, index 0, so two steps right land on index 2, the rejected
    // frame. The step left then reaches index 1, which Return opens.
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    QTest::keyClick(m_window.get(), Qt::Key_Right);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 2);
    EXPECT_EQ(TextOf("ReportVerdictChip"), "Rejected");
    EXPECT_EQ(TextOf("ReportReasonLine"), "Trailed stars.");
    EXPECT_FALSE(Visible("ReportNothingWrongText"));
    QTest::keyClick(m_window.get(), Qt::Key_Left);
    EXPECT_EQ(m_panel.ReportFrameIndex(), 1);
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    // Comparing the whole list also shows that stepping through the frames opened none of them.
    EXPECT_EQ(m_opened, std::vector<FrameRow*>{m_rows[1]});
}

// The optics table colours a tilted night's tilt amber and the even night before it light grey; the frame count
// is muted.
TEST_F(ReportViewTest, TheOpticsTableColoursATiltedNight) {
    const auto measure = [](FrameResult& result, bool tilted) {
        std::vector<double> sizes(9, 1.0);
        // The grid is stored row by row, three cells to a row. A tilted frame gets 1.3 in the left
        // column (cells 0, 3 and 6) and 0.7 in the right one (2, 5 and 8), so its mean stays 1.0
        // and only the slope across the field differs from an even frame.
        for (int row = 0; tilted && row < 3; ++row) {
            sizes[row * 3] = 1.3;
            sizes[row * 3 + 2] = 0.7;
        }
        result.Measured = true;
        result.MedianFwhm = 3;
        result.NStars = 100;
        result.Field = FieldShape{.Cols = 3, .Rows = 3, .Fwhm = sizes, .E1 = std::vector<double>(9, 0.0),
                                  .E2 = std::vector<double>(9, 0.0), .Count = std::vector<int>(9, 20)};
    };
    const auto add = [&](const std::string& name, const std::string& date, bool tilted) {
        // Copies the first frame's result into a new object, so changing the path, date and sizes
        // leaves the first frame as it was.
        auto result = std::make_shared<FrameResult>(*m_owned[0]->SharedResult());
        result->Path = "/n/" + name + ".fits";
        result->DateObs = date;
        measure(*result, tilted);
        m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
        m_rows.push_back(m_owned.back().get());
    };
    // The original four, the trailed one included, become good and tilted. With the frame added at
    // 23:20 the report's night has five tilted frames, and 28 April gets five even ones. New rows
    // are added only after this loop, because growing m_owned would invalidate its iterators.
    for (const auto& row : m_owned) {
        measure(*row->SharedResult(), true);
        row->SharedResult()->Verdict = "good";
    }
    add("M101_0004", "2024-05-02T23:20:00", true);
    for (int i = 0; i < 5; ++i) {
        add("M101_before_" + std::to_string(i), "2024-04-28T23:1" + std::to_string(i) + ":00", false);
    }
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    Show();
    const QList<QQuickItem*> rows = Items("OpticsNightRow");
    ASSERT_EQ(rows.size(), 2);
    const auto colourIn = [](QQuickItem* row, const char* name) {
        return row->findChild<QQuickItem*>(name)->property("color").value<QColor>();
    };
    EXPECT_EQ(colourIn(rows[0], "OpticsTiltText"), QColor(0xE3, 0xB3, 0x41)) << "the report's night is tilted";
    EXPECT_EQ(colourIn(rows[0], "OpticsEdgesText"), QColor(0xC9, 0xD3, 0xDD));
    EXPECT_EQ(colourIn(rows[1], "OpticsTiltText"), QColor(0xC9, 0xD3, 0xDD));
    EXPECT_EQ(colourIn(rows[1], "OpticsCornersText"), QColor(0xC9, 0xD3, 0xDD));
    EXPECT_EQ(colourIn(rows[0], "OpticsFramesText"), QColor(0x8B, 0x94, 0x9E)) << "the frame count is muted";
}

TEST_F(ReportViewTest, ShareMenuCopiesThePlainTextAndTheCard) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    Show();
    Click(Items("ShareButton").front());
    QQuickItem* copyImage = WaitForItem("ShareCopyImageItem");
    ASSERT_NE(copyImage, nullptr);
    EXPECT_TRUE(copyImage->isEnabled());
    EXPECT_TRUE(WaitForItem("ShareSaveImageItem")->isEnabled());
    Click(copyImage);
    EXPECT_EQ(m_copied.width(), 2400);
    // The menu is opened afresh for the second entry, and the entry is looked up again.
    Click(Items("ShareButton").front());
    QQuickItem* copyText = WaitForItem("ShareCopyTextItem");
    ASSERT_NE(copyText, nullptr);
    EXPECT_TRUE(copyText->isEnabled());
    Click(copyText);
    // The copied text uses Windows line ends and a plain hyphen, and names the year, which the
    // summary on screen leaves out.
    EXPECT_TRUE(m_clipboard.startsWith("M 101 - Night of 2/3 May 2024\r\n"));
}

TEST_F(ReportViewTest, ClickingABarOnTheRibbonChoosesItsFrame) {
    m_anchor = m_rows[0];
    m_panel.RefreshReport();
    Show();
    QQuickItem* ribbon = Items("ReportRibbon").front();
    // Waits until the ribbon shows the anchor as selected, so the later change to 3 can only come
    // from the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ribbon->property("selectedFrame").toInt() == 0; }));
    // The frames start a minute apart, 40 minutes into a window of 40 + 3 + 2 + 40 minutes, and overlap, so they
    // stand in two lanes: the last frame's bar is the second half of its two minutes.
    const double width = ribbon->width();
    // Counted from the first start, the last frame runs from minute 3 to 5 and the one before it
    // ends at minute 4. Minute 4.5 is the middle of the stretch that only the last frame covers:
    // 44.5 of 85 minutes, about 52% of the width.
    const double last = (40.0 + 3 + 1.5) / (40 + 3 + 2 + 40) * width;
    (void)m_window->grabWindow(); // a drawn frame: the ribbon hit-tests the bars it painted
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, halvorn::testing::ClickPoint(*ribbon, QPointF(last, 150)));
    EXPECT_EQ(m_panel.ReportFrameIndex(), 3);
    EXPECT_EQ(ribbon->property("selectedFrame").toInt(), 3);
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, halvorn::testing::ClickPoint(*ribbon, QPointF(last, 150)));
    // A single entry means the double click opened the frame once and the click before it only
    // selected.
    EXPECT_EQ(m_opened, std::vector<FrameRow*>{m_rows[3]});
}

} // namespace
} // namespace halvorn::app
