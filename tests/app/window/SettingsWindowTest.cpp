/*
 * Drives the settings window through its QML items and checks that each action reaches the view
 * model, the status line or the saved settings, and that changes in the view model come back to
 * the items. The tests open the window with OpenSettings and look items up by name below its
 * content item, while Item looks in the main window. Work that ends later is awaited with WaitFor
 * before its result is judged.
 */
#include "WindowFixture.h"
#include "ClickPoint.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <utility>

#include <functional>

namespace halvorn::app::testing {
namespace {

class SettingsWindowTest : public WindowFixture {
protected:
    // The settings window as Ctrl+, opens it, once it has the keyboard: its Escape is a shortcut of that window,
    // and a shown window becomes the active one a little later, longer on a loaded machine.
    QQuickWindow& OpenSettings() {
        Key(Qt::Key_Comma, Qt::ControlModifier);
        if (QQuickWindow* shown = ShownSettings()) {
            EXPECT_TRUE(WaitFor([&] { return QGuiApplication::focusWindow() == shown; }));
            return *shown;
        }
        // The failure is recorded without ending the test, and a reference must still be returned,
        // so the main window takes the place of the missing one.
        ADD_FAILURE() << "no settings window";
        return Window();
    }

    static void ClickIn(QQuickWindow& window, QQuickItem* item) {
        // A failed ASSERT leaves only this helper: the calling test is marked as failed but runs
        // on.
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }

    // A missing item counts as not shown, so a false answer alone does not prove that the item
    // exists.
    static bool Shown(const QQuickItem* item) { return item != nullptr && item->isVisible(); }
};

TEST_F(SettingsWindowTest, ForgettingAllStoredScansAsksFirstInTheSettingsWindow) {
    QQuickWindow& settings = OpenSettings();
    QQuickItem* forget = FindIn(settings.contentItem(), QStringLiteral("ForgetAllButton"));
    ASSERT_NE(forget, nullptr);
    // The button lies below the window's fold: it is pressed as a click there would.
    QMetaObject::invokeMethod(forget, "clicked");
    // The same card is used for all three rounds below: Cancel, Escape and the confirming button.
    QQuickItem* card = FindIn(settings.contentItem(), QStringLiteral("ConfirmCard"));
    ASSERT_TRUE(Shown(card));
    EXPECT_FALSE(Shown(Item(QStringLiteral("ConfirmCard")))) << "the question shows in the window that asked it";
    EXPECT_EQ(QQmlProperty::read(FindIn(card, QStringLiteral("ConfirmActionButton")), QStringLiteral("kind")),
              QStringLiteral("danger"));
    ClickIn(settings, FindIn(card, QStringLiteral("ConfirmCancelButton")));
    EXPECT_FALSE(Shown(card));
    EXPECT_FALSE(ViewModel().StatusBar()->Status().startsWith(QStringLiteral("Forgot"))) << "Cancel forgets nothing";
    QMetaObject::invokeMethod(forget, "clicked");
    // With the question open, Escape closes only the card. Without one it closes the window, as
    // the menu test below shows.
    QTest::keyClick(&settings, Qt::Key_Escape);
    EXPECT_FALSE(Shown(card)) << "Escape answers the question first";
    EXPECT_TRUE(settings.isVisible());

    // Confirming comes last because it leaves a status that starts with "Forgot", which the check
    // after Cancel must not find.
    QMetaObject::invokeMethod(forget, "clicked");
    ClickIn(settings, FindIn(card, QStringLiteral("ConfirmActionButton")));
    EXPECT_FALSE(Shown(card));
    EXPECT_TRUE(WaitFor([this] {
        return ViewModel().StatusBar()->Status().startsWith(QStringLiteral("Forgot the stored scans"));
    })) << ViewModel().StatusBar()->Status().toStdString();
}

// "Load every stored scan at start" ticked: the next start shows the frames scanned before, none read again.
TEST_F(SettingsWindowTest, LoadEveryStoredScanAtStartShowsThemAfterARestart) {
    ScanFrames();
    QQuickWindow& settings = OpenSettings();
    QQuickItem* box = FindIn(settings.contentItem(), QStringLiteral("LoadStoredScansAtStartCheck"));
    ASSERT_NE(box, nullptr);
    // The box has to start unticked, since "toggle" flips whatever state it finds.
    ASSERT_FALSE(box->property("checked").toBool());
    // The box lies below the window's fold: it is ticked as a click there would.
    QMetaObject::invokeMethod(box, "toggle");
    // "toggle" changes the mark but does not emit "toggled", which Qt Quick Controls keeps for the
    // user's own input. It is emitted here so that the box's handler passes the new state to the
    // view model.
    QMetaObject::invokeMethod(box, "toggled");
    ASSERT_TRUE(ViewModel().Settings()->LoadStoredScansAtStart());
    // Closing both windows and opening the main one again plays the restart. No scan follows, so
    // the frames counted below can only come from the database.
    settings.close();
    CloseWindow();

    OpenWindow();
    // Every frame that could be read was stored; the one cut short never was.
    const int stored = WindowFrames::Count - 1;
    EXPECT_TRUE(WaitFor([&] { return ViewModel().Frames()->FrameCount() == stored; }))
        << ViewModel().Frames()->FrameCount() << " frames: " << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("Showing %1 stored frames from the database - no files were read.").arg(stored));
}

TEST_F(SettingsWindowTest, TheMenuOpensTheSettingsAndItsNightMarkFollowsTheSavedSetting) {
    Click(Item(QStringLiteral("AppMenuButton")));
    QQuickItem* night = Item(QStringLiteral("NightVisionMenuItem"));
    ASSERT_TRUE(Shown(night));
    // The starting value is read, not assumed. If it is false, the click makes it true and the
    // command further down makes it false again, so the mark must end where it began.
    const bool saved = ViewModel().Prompts()->NightVisionSaved();
    EXPECT_EQ(night->property("checked").toBool(), saved);
    Click(night);
    EXPECT_NE(ViewModel().Prompts()->NightVisionSaved(), saved);
    EXPECT_EQ(night->property("checked").toBool(), ViewModel().Prompts()->NightVisionSaved());
    ViewModel().Prompts()->ToggleNightVisionCommand()->Run();
    EXPECT_EQ(night->property("checked").toBool(), saved) << "a change made elsewhere shows at once";

    Click(Item(QStringLiteral("AppMenuButton")));
    Click(Item(QStringLiteral("SettingsMenuItem")));
    QQuickWindow& settings = OpenSettings();
    EXPECT_TRUE(settings.isVisible());
    QTest::keyClick(&settings, Qt::Key_Escape);
    EXPECT_FALSE(settings.isVisible());
}

TEST_F(SettingsWindowTest, EveryRowOfTheWindowIsBoundToTheViewModel) {
    QQuickWindow& settings = OpenSettings();
    QQuickItem* welcome = FindIn(settings.contentItem(), QStringLiteral("WelcomeCheck"));
    ASSERT_NE(welcome, nullptr);
    const bool welcomeBefore = ViewModel().Prompts()->ShowWelcomeOnStartup();
    ClickIn(settings, welcome);
    EXPECT_NE(ViewModel().Prompts()->ShowWelcomeOnStartup(), welcomeBefore);
    QQuickItem* starRemoval = FindIn(settings.contentItem(), QStringLiteral("StarRemovalBox"));
    ASSERT_NE(starRemoval, nullptr);
    // Emits the signal a user's choice would, because setting currentIndex from code does not emit
    // "activated".
    QMetaObject::invokeMethod(starRemoval, "activated", Q_ARG(int, 2));
    EXPECT_EQ(ViewModel().Settings()->StarRemovalIndex(), 2);
    // Now the other way round: the view model changes and the box must follow. Index 1 differs
    // from the 2 chosen above, so a box that did not move would show, and it is also the choice
    // expected in the file.
    ViewModel().Settings()->SetStarRemovalIndex(1);
    EXPECT_EQ(starRemoval->property("currentIndex").toInt(), 1);
    // The order matters: pending events are delivered, Flush gets the file written, and only then
    // is it loaded. Loading earlier could read the old values.
    QCoreApplication::processEvents();
    ViewModel().Saver().Flush(); // the file is written on the pool
    const AppSettings stored = AppSettings::Load();
    EXPECT_EQ(stored.ShowWelcome, !welcomeBefore);
    EXPECT_EQ(stored.StarRemoval, "rcastro");
    EXPECT_TRUE(WaitFor([&] { return ViewModel().Settings()->StarNetSetting()->Text() != QStringLiteral("Looking…"); }))
        << "opening the window looks for the outside programs";
}

TEST_F(SettingsWindowTest, OnlyALocalPathADialogAnswersWithIsTaken) {
    QQuickWindow& settings = OpenSettings();
    // A local file URL loses its scheme and its percent codes, so "%20" becomes a space. One that
    // names a host, a web address and an empty URL each give an empty path.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("file:///opt/star%20net/starnet2"), QStringLiteral("/opt/star net/starnet2")},
        {QStringLiteral("file://server/share/starnet2"), QString()},
        {QStringLiteral("https://example.org/starnet2"), QString()},
        {QString(), QString()},
    };
    for (const auto& [url, path] : cases) {
        QVariant answer;
        // A QML function called from C++ takes and returns QVariant, so the URL is wrapped in one
        // and the argument is declared as QVariant, not QUrl.
        ASSERT_TRUE(QMetaObject::invokeMethod(&settings, "localPath", Q_RETURN_ARG(QVariant, answer),
                                              Q_ARG(QVariant, QVariant(QUrl(url)))));
        EXPECT_EQ(answer.toString(), path) << url.toStdString();
    }
}

} // namespace
} // namespace halvorn::app::testing
