#include "main/Shell.h"

#include "settings/AppSettings.h"
#include "services/NightVision.h"
#include "support/Process.h"
#include "support/UserFolders.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

QStringList g_messages;

void CollectMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_messages << message;
    }
}

TEST(Shell, MainWindowLoadsWithoutQmlWarningsAndClosesCleanly) {
    g_messages.clear();
    const auto previous = qInstallMessageHandler(CollectMessage);
    int exitCode = -1;
    {
        const testing::UserFolders folders;
        AppSettings settings;
        const NightVision night(false);
        Shell shell(settings, night, {});
        ASSERT_TRUE(shell.LoadMainWindow()) << g_messages.join('\n').toStdString();
        QQuickWindow* window = shell.MainWindow();
        EXPECT_EQ(window->title(), QStringLiteral("Veldrin"));
        QTimer::singleShot(100, window, [window] { window->close(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); }); // a window that will not close
        exitCode = QGuiApplication::exec();
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(exitCode, 0);
    // The shell takes every window it made with it.
    QStringList left;
    for (const QWindow* window : QGuiApplication::allWindows()) {
        left << QString::fromLatin1(window->metaObject()->className());
    }
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
    EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
}

TEST(Shell, ProgramStartsHeadlessWithoutWarnings) {
    // The real program, started as a user would (headless), must print nothing while it loads its window. Its
    // folders are the test's own, so that no other running copy of the program makes this start hand over.
    const testing::UserFolders folders;
    const auto result = testing::RunProcess("timeout", {"--signal=TERM", "3", VELDRIN_PATH});
    EXPECT_EQ(result.ExitCode, 124) << "the program ended by itself: " << result.Errors;
    EXPECT_EQ(result.Errors, "");
}

} // namespace
} // namespace halvorn::app
