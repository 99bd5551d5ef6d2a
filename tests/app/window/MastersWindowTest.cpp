/*
 * Opens the dialogs in which masters are chosen, per stack and per night, over rows built in the
 * tests, and checks their texts, the controls shown and what they report back. Ask hands the rows
 * to the opener, waits until the dialog is on screen and has each answer appended to m_answers.
 * From then on the dialog owns the rows, and a test reaches them through its model. The last test
 * takes the whole way instead, from files scanned in the main window to the table of nights in the
 * stack card.
 */
#include "WindowFixture.h"
#include "ClickPoint.h"

#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "viewmodels/handoffs/WorkflowMastersDialog.h"
#include "viewmodels/masters/NightMastersDialog.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/scan/ScanPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackPanel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app::testing {
namespace {

// Makes a row with the same three options for every kind of master: index 0 is automatic, 1 is
// none and 2 is a file named after the kind. The tests choose by these indexes, so their order
// matters; index 2 for the flat means /m/flat.fits.
std::unique_ptr<WorkflowMastersRow> Row(char role, QString name, int good, int all, bool camera = false,
                                        bool nights = false) {
    auto row = std::make_unique<WorkflowMastersRow>(WorkflowMastersRow::Facts{
        .Role = role, .Name = std::move(name), .Detail = "9 frames", .GoodCount = good, .AllCount = all,
        .HasTypeChoice = camera, .HasNights = nights});
    for (MasterKind kind : AllMasterKinds) {
        // The last argument is the option chosen at first, 0, which is what the boxes are expected
        // to show before anything is picked.
        row->SetOptions(kind,
                        {{.Display = "Automatic: none found", .Automatic = true},
                         MasterOption::None(),
                         {.Path = "/m/" + std::string(MasterKindWords(kind)) + ".fits", .Display = "a master"}},
                        0);
    }
    return row;
}

// "Masters for the stacks" and "Masters per night" over rows made in the test, shown as the main window shows them.
class MastersWindowTest : public WindowFixture {
protected:
    MastersDialogOpener& Opener() const { return MastersDialog(); }
    // Dereferences the opener's window, so it is for use once Ask has brought the dialog up.
    QQuickWindow& Shown() const { return *Opener().Window(); }
    QQuickItem* Named(const QString& name) const { return FindIn(Shown().contentItem(), name); }
    // Takes the rows over, opens the dialog and returns when it can be clicked.
    void Ask(std::vector<std::unique_ptr<WorkflowMastersRow>> rows) {
        ASSERT_TRUE(Opener().Ask(*ViewModel().HandOffs(), std::move(rows),
                                 [this](std::optional<WorkflowMastersDialog::Answer> answer) {
                                     // Runs when the dialog is answered, after Ask has returned.
                                     // It captures the fixture, so the answers are kept in a
                                     // member and not in a local of this function.
                                     m_answers.push_back(std::move(answer));
                                 }))
            << TakeWarnings().join('\n').toStdString();
        // The dialog is built between frames, one at a time also while it is built: it is there once shown.
        EXPECT_FALSE(Opener().IsOpen());
        // A second request during the build has to be refused as well, not only one made while the
        // dialog shows. It carries no rows and an empty callback, so it cannot add to m_answers.
        EXPECT_FALSE(Opener().Ask(*ViewModel().HandOffs(), {}, {}));
        ASSERT_TRUE(WaitFor([&] { return Opener().IsOpen(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Shown()));
    }
    // The window is passed in because the dialogs are windows of their own, apart from the main
    // one. A click is only a position, so a hidden or disabled item is reported here instead of
    // the click landing on nothing.
    void PressIn(QQuickWindow& window, QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }

    // One entry for each answer. An empty optional means the dialog was left without Start.
    std::vector<std::optional<WorkflowMastersDialog::Answer>> m_answers;
};

TEST_F(MastersWindowTest, TheDialogShowsACardPerStackAndStartAnswersTheChoices) {
    std::vector<std::unique_ptr<WorkflowMastersRow>> rows;
    // The two rows differ in what their cards have to offer. The first has 4 good frames of 9, so
    // there is a choice of frames and a warning; the second has all 9 good but comes from a colour
    // camera without a filter name, so its type is asked for instead.
    rows.push_back(Row('H', "Ha", 4, 9));
    rows.push_back(Row('C', "No filter name (color camera)", 9, 9, true));
    Ask(std::move(rows));
    EXPECT_EQ(Shown().title(), QStringLiteral("Masters for the stacks"));
    EXPECT_EQ(Shown().transientParent(), &Window());
    EXPECT_EQ(Shown().modality(), Qt::ApplicationModal);
    EXPECT_EQ(Shown().size(), QSize(820, 600));
    EXPECT_TRUE(Named("MastersIntro")->property("text").toString().startsWith(
        "The workflows start by stacking these filters."));
    const QList<QQuickItem*> cards = [&] {
        QList<QQuickItem*> found;
        // Collects every card in the order of the visual tree. The checks below rely on it:
        // cards[0] is expected to belong to the first row and cards[1] to the second.
        std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QStringLiteral("MastersRowCard")) found << item;
            for (QQuickItem* child : item->childItems()) collect(child);
        };
        collect(Shown().contentItem());
        return found;
    }();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->property("text").toString(), QStringLiteral("Ha"));
    EXPECT_TRUE(FindIn(cards[0], "MastersFramesBox")->isVisible());
    EXPECT_TRUE(FindIn(cards[0], "MastersFrameWarning")->isVisible());
    EXPECT_FALSE(FindIn(cards[0], "MastersFilterBox")->isVisible());
    EXPECT_FALSE(FindIn(cards[0], "MastersPerNightButton")->isVisible());
    EXPECT_TRUE(FindIn(cards[1], "MastersFilterBox")->isVisible());
    EXPECT_FALSE(FindIn(cards[1], "MastersFramesBox")->isVisible());
    for (const char* box : {"MastersDarkBox", "MastersFlatBox", "MastersDarkFlatBox", "MastersBiasBox"}) {
        EXPECT_EQ(FindIn(cards[0], box)->property("currentIndex").toInt(), 0) << box;
    }
    WorkflowMastersDialog& model = *Opener().Model();
    // The choices are made in the model, and the boxes have to follow it.
    model.RowList()[0]->SetFlatIndex(2);
    model.RowList()[1]->SetTypeIndex(1);
    EXPECT_EQ(FindIn(cards[0], "MastersFlatBox")->property("currentIndex").toInt(), 2);
    EXPECT_EQ(FindIn(cards[1], "MastersFilterBox")->property("currentIndex").toInt(), 1);
    for (const char* button : {"MastersAddFilesButton", "MastersFindButton", "MastersCancelButton", "MastersNote"}) {
        EXPECT_TRUE(Named(button)->isVisible()) << button;
    }
    PressIn(Shown(), Named("MastersStartButton"));
    ASSERT_TRUE(WaitFor([&] { return !m_answers.empty(); }));
    EXPECT_FALSE(Opener().IsOpen());
    ASSERT_TRUE(m_answers.front());
    // The answer is keyed by the row's role. Only 'H', where a master was picked, has an entry;
    // the boxes of 'C' all stayed on automatic.
    EXPECT_EQ(m_answers.front()->size(), 1U);
    EXPECT_EQ(m_answers.front()->at('H').Flat, ChosenMaster{.Path = "/m/flat.fits"});
}

TEST_F(MastersWindowTest, EscAndTheCloseBoxAnswerNothing) {
    for (const bool byEsc : {true, false}) {
        // Emptied for each round, or the wait below would end at once on the answer of the round
        // before.
        m_answers.clear();
        std::vector<std::unique_ptr<WorkflowMastersRow>> rows;
        rows.push_back(Row('H', "Ha", 9, 9));
        Ask(std::move(rows));
        // One row gives the singular "this filter" where two gave "these filters". The first 45
        // characters are exactly that sentence with the space after it, so the text that follows
        // is left open.
        EXPECT_EQ(Named("MastersIntro")->property("text").toString().left(45),
                  QStringLiteral("The workflows start by stacking this filter. "));
        EXPECT_FALSE(Opener().Ask(*ViewModel().HandOffs(), {}, {})) << "one dialog at a time";
        if (byEsc) {
            QTest::keyClick(&Shown(), Qt::Key_Escape);
        } else {
            Shown().close();
        }
        ASSERT_TRUE(WaitFor([&] { return !m_answers.empty(); }));
        // Leaving the dialog must answer once, and with nothing, whichever way it was closed.
        EXPECT_EQ(m_answers.size(), 1U);
        EXPECT_EQ(m_answers.front(), std::nullopt);
        EXPECT_FALSE(Opener().IsOpen());
    }
}

TEST_F(MastersWindowTest, MastersPerNightShowsItsTextsAndDoneKeepsTheChoices) {
    // The rows are held by a shared pointer, so this test and the dialog's model work on the same
    // ones.
    auto nights = std::make_shared<NightMastersDialog::Rows>();
    nights->push_back(std::make_unique<NightMastersRow>(nullptr, LightProfile{}, "3 Mar 2025", 10, false));
    nights->push_back(std::make_unique<NightMastersRow>(nullptr, LightProfile{}, "4 Mar 2025", 12, true));
    // The last argument lists what is already set for the whole filter. Naming the flat brings up
    // the note checked further down.
    NightMastersDialog model("Ha", nights, {"flat"});
    // Built straight from its QML file in the main window's engine, with no opener involved, so
    // the test itself passes the view model and the parent window.
    QQmlComponent component(qmlEngine(Window().contentItem()), QUrl(QStringLiteral("qrc:/Veldrin/qml/workflow/NightMastersWindow.qml")));
    // The properties are given at creation because the bindings need them from their first
    // evaluation. The pointer is declared after the model, so the window is destroyed before the
    // object it is bound to.
    std::unique_ptr<QObject> created(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(&model))},
         {QStringLiteral("transientParent"), QVariant::fromValue(static_cast<QObject*>(&Window()))}}));
    auto* window = qobject_cast<QQuickWindow*>(created.get());
    ASSERT_NE(window, nullptr) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), QStringLiteral("Masters per night"));
    EXPECT_EQ(window->size(), QSize(980, 520));
    // Up to 2 pixels, across and down together, are allowed for the rounding when sizes and
    // positions are halved.
    EXPECT_LE((window->geometry().center() - Window().geometry().center()).manhattanLength(), 2)
        << "centred over the window that opened it";
    QQuickItem* root = window->contentItem();
    EXPECT_EQ(FindIn(root, "NightMastersHeading")->property("text").toString(), QStringLiteral("Ha: masters per night"));
    EXPECT_TRUE(FindIn(root, "NightMastersIntro")->property("text").toString().startsWith("The 2 nights are stacked"));
    EXPECT_TRUE(FindIn(root, "NightMastersFixedNote")->isVisible());
    EXPECT_TRUE(FindIn(root, "NightMastersFixedNote")->property("text").toString().startsWith("The filter's flat is set"));
    ASSERT_NE(FindIn(root, "NightMastersTable"), nullptr);
    // The string form of the signal is needed because it is declared in QML and has no C++ member
    // to point to.
    QSignalSpy done(window, SIGNAL(done()));
    PressIn(*window, FindIn(root, "NightMastersDoneButton"));
    QTest::keyClick(window, Qt::Key_Escape);
    // The button and Escape each send the signal once.
    EXPECT_EQ(done.count(), 2);
}

// The stack card of two nights lists the masters night by night; when the list moves to another folder the card's
// nights are made again, and the table lets go of the rows it showed without a word from QML.
TEST_F(MastersWindowTest, TheNightsTableOfTheCardFollowsTheListToAnotherFolder) {
    const halvorn::testing::TempDir twoNights;
    const halvorn::testing::TempDir other;
    for (int i = 0; i < 6; ++i) {
        // The first three frames fall on 25 March and the last three on 26 March. The minute is
        // completed with i, so frame 0 is taken at 22:10:00 and frame 5 at 22:15:00, which makes
        // two sessions.
        const std::string night = i < 3 ? "2025-03-25T22:1" : "2025-03-26T22:1";
        halvorn::testing::WriteSmallLight(twoNights / ("m94_" + std::to_string(i) + ".fits"),
                                          static_cast<std::uint64_t>(i + 1), {},
                                          {{"IMAGETYP", "Light Frame"},
                                           {"OBJECT", "M94"},
                                           {"FILTER", "L"},
                                           {"EXPTIME", "60"},
                                           {"DATE-OBS", night + std::to_string(i) + ":00"}});
        // These share one target, filter and time and so make a single session, the number the
        // wait after the second scan looks for.
        halvorn::testing::WriteSmallLight(other / ("m51_" + std::to_string(i) + ".fits"),
                                          static_cast<std::uint64_t>(i + 11), {},
                                          {{"IMAGETYP", "Light Frame"}, {"OBJECT", "M51"}, {"FILTER", "R"},
                                           {"EXPTIME", "60"}, {"DATE-OBS", "2025-04-02T22:00:00"}});
    }
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(twoNights.Path().string()));
    WaitForScanEnd();
    const std::vector<SessionGroup*> sessions = ViewModel().Rail()->Sessions();
    ASSERT_EQ(sessions.size(), 2U);
    // Puts both sessions into one group, so the card opens for the two nights together and has to
    // list its masters by night.
    SessionGroup* nights = ShownStackPanel::AllNights(sessions, &ViewModel());
    ViewModel().Stack()->OpenStackForNights(nights, StackFrameSets::Good);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Stack()->StackVisible(); }));
    // The rows of the table may come after the card itself is visible, so they get a wait of their
    // own.
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("NightMastersRow")).size() == 2; }));
    EXPECT_TRUE(Item(QStringLiteral("NightMastersTable"))->isVisible());
    for (const char* picker : {"StackDarkBox", "StackFlatBox", "StackDarkFlatBox", "StackBiasBox"}) {
        EXPECT_FALSE(Item(QString::fromLatin1(picker))->isVisible()) << picker << ": the table takes the single set's place";
    }
    Key(Qt::Key_Escape);
    ASSERT_FALSE(ViewModel().Stack()->StackVisible());

    // The second scan starts from an empty folder box, and so replaces the first folder.
    ViewModel().Scan()->SetFolderPath(QString());
    ScanByEnter(QString::fromStdString(other.Path().string()));
    WaitForScanEnd();
    // One session left means the list has moved to the other folder, which is when the nights
    // behind the table are replaced.
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Rail()->Sessions().size() == 1; }));
    // QML reports a binding that reads from an object already gone as a warning and carries on, so
    // the warnings are where a table still holding old rows would show.
    const QStringList warnings = TakeWarnings();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
} // namespace halvorn::app::testing
