#include "WindowFixture.h"

#include "main/App.h"
#include "services/FileOpenRouter.h"
#include "main/Shell.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

QStringList g_warnings;

// The headless platform cannot bring a window to the front and says so each time it is asked: that is the
// platform's answer, not the program's warning.
const QString NoRaise = QStringLiteral("This plugin does not support raise()");

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && message != NoRaise) {
        g_warnings << message;
    }
}

// The running program's start, headless: files handed to it before the window exists, then the ready step.
class AppTest : public ::testing::Test {
protected:
    AppTest() : m_previous(qInstallMessageHandler(CollectWarnings)) { g_warnings.clear(); }
    ~AppTest() override {
        m_app.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    }

    static std::string Frame(int number) {
        return (WindowFrames::Folder() / ("light_" + std::to_string(100 + number) + ".fits")).string();
    }

    bool WaitFor(const std::function<bool()>& done) const { return QTest::qWaitFor(done, 30000); }

    halvorn::testing::UserFolders m_folders;
    AppSettings m_settings;
    NightVision m_night{false};
    FileOpenRouter m_files{FrameFiles(true)};
    std::unique_ptr<App> m_app;
    QtMessageHandler m_previous;
};

TEST_F(AppTest, FilesGivenAtTheStartOpenOnceAfterTheWindowExistsAndLaterOnesOpenToo) {
    m_files.Dispatch(m_files.FilesIn({Frame(3), Frame(5), Frame(3)}));
    m_app = std::make_unique<App>(m_settings, m_night, MainViewModel::Startup{}, m_files);
    EXPECT_EQ(m_app->GetShell(), nullptr);
    ASSERT_TRUE(m_app->Ready());
    MainViewModel& model = m_app->GetShell()->ViewModel();
    QSignalSpy picked(model.Open(), &OpenPanel::FilesPicked);
    ASSERT_TRUE(WaitFor([&] { return picked.count() > 0 && !model.Scan()->IsBusy(); }))
        << model.StatusBar()->Status().toStdString();
    QCoreApplication::processEvents();
    ASSERT_EQ(picked.count(), 1) << "the files of the start open once";
    EXPECT_EQ(picked.first().first().toStringList(),
              (QStringList{QString::fromStdString(Frame(3)), QString::fromStdString(Frame(5))}));
    ASSERT_NE(model.Frames()->SelectedRow(), nullptr);
    EXPECT_EQ(model.Frames()->SelectedRow()->Result().Path, Frame(3));
    EXPECT_TRUE(m_app->GetShell()->MainWindow()->isVisible());

    // A later start hands its file over from the listener's thread.
    std::thread([&] { m_files.Dispatch(m_files.FilesIn({Frame(7)})); }).join();
    ASSERT_TRUE(WaitFor([&] { return picked.count() == 2; }));
    EXPECT_EQ(model.Frames()->SelectedRow()->Result().Path, Frame(7));
}

} // namespace
} // namespace halvorn::app::testing
