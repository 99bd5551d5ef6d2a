/*
 * Drives the verdict buttons of the frame header in a real window and checks both their geometry
 * and their effect on the selected frames. Each test scans the fixture's frames, picks rows by
 * their verdict mark, selects one through the view model and then clicks, presses keys or hovers.
 * Results are read back from the FrameRow objects and from the QML items, so view model and window
 * are checked against each other.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "viewmodels/common/FrameRow.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <array>

namespace halvorn::app::testing {
namespace {

class FrameHeaderTest : public WindowFixture {
protected:
    // The shown rows with that verdict mark ("●" good, "✕" rejected, "!" unreadable).
    std::vector<FrameRow*> RowsMarked(const QString& mark) const {
        // The pointers are borrowed from the view model. A row stays in this list when its mark
        // changes later, which lets a test follow one frame through several verdicts.
        std::vector<FrameRow*> rows;
        for (FrameRow* row : ViewModel().Frames()->ShownRows().Items()) {
            if (row->VerdictMark() == mark) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    // Gives the position among the shown rows, as ClickRow takes it; a row that is not shown gives
    // the number of rows.
    int IndexOf(const FrameRow* row) const {
        const auto& shown = ViewModel().Frames()->ShownRows().Items();
        return static_cast<int>(std::find(shown.begin(), shown.end(), row) - shown.begin());
    }

    // Where the buttons and Auto's room are on the window, after the window laid itself out again.
    std::array<QRectF, 3> Places() const {
        Grab();
        std::array<QRectF, 3> places;
        // AutoSlot is measured, not AutoButton, because the button is hidden while the verdict is
        // automatic and its room must stay.
        const char* const names[] = {"ApproveButton", "RejectButton", "AutoSlot"};
        for (std::size_t i = 0; i < places.size(); ++i) {
            const QQuickItem* item = Item(QString::fromLatin1(names[i]));
            // A missing item gives an empty rectangle, and two of those compare equal; the width
            // check in the test keeps a missing ApproveButton from passing that way.
            places[i] = item == nullptr ? QRectF() : item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        }
        return places;
    }

    QPoint CentreOf(const char* name) const {
        return halvorn::testing::ClickPoint(*Item(QString::fromLatin1(name)));
    }

    // The item's QML context is needed to resolve an attached name such as "ToolTip.text" through
    // the imports of its document.
    QString Attached(const char* item, const char* property) const {
        QQuickItem* found = Item(QString::fromLatin1(item));
        return QQmlProperty(found, QString::fromLatin1(property), qmlContext(found)).read().toString();
    }
};

TEST_F(FrameHeaderTest, TheVerdictButtonsKeepTheirPlacesWhateverTheVerdict) {
    ScanFrames();
    const auto good = RowsMarked(QStringLiteral("●"));
    const auto rejected = RowsMarked(QStringLiteral("✕"));
    const auto unreadable = RowsMarked(QStringLiteral("!"));
    ASSERT_FALSE(good.empty());
    ASSERT_FALSE(rejected.empty());
    ASSERT_FALSE(unreadable.empty());

    ViewModel().Frames()->SetSelectedRow(good.front());
    const auto places = Places();
    EXPECT_GT(places[0].width(), 0);
    for (FrameRow* row : {rejected.front(), unreadable.front()}) {
        ViewModel().Frames()->SetSelectedRow(row);
        EXPECT_EQ(Places(), places) << row->VerdictText().toStdString();
    }

    ViewModel().Frames()->SetSelectedRow(good.front());
    // Taken once, before the first click: were the buttons to shift, the second click would land
    // on something else and the verdict check would fail.
    const QPoint reject = CentreOf("RejectButton");
    // Each click lands where the last one did: the second click on Reject is Reject again.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, reject);
        EXPECT_EQ(good.front()->VerdictText(), QStringLiteral("REJECTED ✎")) << "click " << click;
        EXPECT_EQ(Places(), places) << "click " << click;
    }
    EXPECT_TRUE(Item(QStringLiteral("AutoButton"))->isVisible());
    Click(Item(QStringLiteral("ApproveButton")));
    EXPECT_EQ(good.front()->VerdictText(), QStringLiteral("GOOD ✎"));
    EXPECT_EQ(Places(), places);
    // Auto drops the manual verdict and hides its own button, while the three places stay as first
    // measured.
    Click(Item(QStringLiteral("AutoButton")));
    EXPECT_FALSE(good.front()->IsManual());
    EXPECT_FALSE(Item(QStringLiteral("AutoButton"))->isVisible());
    EXPECT_EQ(Places(), places);
}

TEST_F(FrameHeaderTest, ApproveAndRejectAreDisabledForAnUnreadableFrameAndSayWhy) {
    ScanFrames();
    FrameRow* unreadable = RowsMarked(QStringLiteral("!")).front();
    FrameRow* good = RowsMarked(QStringLiteral("●")).front();
    ViewModel().Frames()->SetSelectedRow(unreadable);
    Grab();
    QQuickItem* approve = Item(QStringLiteral("ApproveButton"));
    QQuickItem* reject = Item(QStringLiteral("RejectButton"));
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_FALSE(reject->isEnabled());
    // Neither a click on the disabled button nor the S key may leave a manual verdict behind.
    Click(approve);
    Key(Qt::Key_S);
    EXPECT_FALSE(unreadable->IsManual());
    const QString why = QStringLiteral("This frame could not be read, so it has no verdict to approve or reject");
    EXPECT_EQ(Attached("VerdictRefusal", "ToolTip.text"), why);
    // The tip belongs to VerdictRefusal, a separate item, and is waited for because it need not
    // show as soon as the pointer arrives.
    QTest::mouseMove(&Window(), CentreOf("RejectButton"));
    EXPECT_TRUE(WaitFor([&] { return Attached("VerdictRefusal", "ToolTip.visible") == QStringLiteral("true"); }))
        << "the reason shows over the disabled buttons";

    // A readable frame takes them again, and so does a selection that holds one beside the unreadable frame.
    ViewModel().Frames()->SetSelectedRow(good);
    EXPECT_TRUE(approve->isEnabled());
    EXPECT_FALSE(Item(QStringLiteral("VerdictRefusal"))->isVisible());
    // The Ctrl-click makes the unreadable frame the current row with the good one still selected,
    // so the button's state must come from the whole selection, not from the current row.
    Controller().ClickRow(IndexOf(unreadable), Qt::ControlModifier);
    ASSERT_EQ(ViewModel().Frames()->SelectedRow(), unreadable);
    ASSERT_EQ(ViewModel().Frames()->SelectedRows().size(), 2U);
    EXPECT_TRUE(reject->isEnabled());
    // Reject then reaches only the readable frame of the two.
    Click(reject);
    EXPECT_EQ(good->VerdictText(), QStringLiteral("REJECTED ✎"));
    EXPECT_FALSE(unreadable->IsManual());
}

} // namespace
} // namespace halvorn::app::testing
