/*
 * Runs the real main window for a test and gives it the means to find items, press, type, wait and
 * grab. The constructor starts collecting Qt's warnings before it opens the window, and the
 * destructor takes the shell down before it fails the test for any warning left over. The frames
 * to scan and the star database are written once and shared by the tests of a run. Waiting runs
 * the event loop, so the window goes on working meanwhile.
 */
#include "WindowFixture.h"
#include "ClickPoint.h"

#include "support/SmallLight.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/TempDir.h"
#include "window/LaterParts.h"
#include "window/Motion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QTest>

#include <fstream>
#include <string>
#include <utility>

namespace halvorn::app::testing {

namespace {

// Qt's message handler is a plain function that carries no fixture, so the messages gather here.
QStringList g_warnings;

// The headless platform has no window manager to tell a window's minimum size to, and says so each time the
// window's minimum changes (a larger interface size); that is the platform's notice, not the program's.
constexpr const char* HeadlessSizeHintsNotice = "This plugin does not support propagateSizeHints()";

// Warnings and worse are kept and nothing is passed on to the earlier handler, so a message is
// seen only where a test prints the list.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg && message != QLatin1String(HeadlessSizeHintsNotice)) {
        g_warnings << message;
    }
}

constexpr int FrameSide = 192;
constexpr int FrameStars = 30;
constexpr double TrailAngleDeg = 30;

void WriteLight(const std::filesystem::path& path, std::uint64_t seed, double elongation) {
    halvorn::testing::SyntheticFrameSettings settings{.Width = FrameSide,
                                                      .Height = FrameSide,
                                                      .Seed = seed,
                                                      .SkyLevel = 800,
                                                      .ReadNoise = 8,
                                                      .ShotNoise = true,
                                                      .ClipLevel = 65535,
                                                      .RoundToIntegers = true};
    settings.Stars = halvorn::testing::RandomStarField({.Count = FrameStars,
                                                        .Width = FrameSide,
                                                        .Height = FrameSide,
                                                        .Margin = 12,
                                                        .MinSeparation = 20,
                                                        .MinFlux = 80000,
                                                        .MaxFlux = 400000,
                                                        .Fwhm = 3.5,
                                                        .Elongation = elongation,
                                                        .Seed = seed});
    // A trailed frame's stars all lean the same way, as a mount that drifts draws them.
    for (auto& star : settings.Stars) {
        // Set on untrailed frames too, where an elongation of 1.0 leaves the stars round and the
        // angle without effect.
        star.AngleDeg = TrailAngleDeg;
    }
    halvorn::testing::WriteSyntheticFits(path, halvorn::testing::MakeSyntheticFrame(settings).Image,
                                         halvorn::testing::FitsSamples::UnsignedShort);
}

// Walks the visual tree depth first, a parent before its children, and looks inside matches too.
// Hidden items are included, so callers that want visible ones must filter.
void Collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    if (item->objectName() == name) {
        found << item;
    }
    for (QQuickItem* child : item->childItems()) {
        Collect(child, name, found);
    }
}

} // namespace

const std::filesystem::path& WindowFrames::Folder() {
    // The folder must be declared before the flag, whose initialiser writes into it on the first
    // call only.
    static const halvorn::testing::TempDir folder;
    static const bool written = [] {
        for (int i = 0; i < Count; ++i) {
            // Picks every fourth frame from the second on, until Trailed of them are chosen: i =
            // 1, 5 and 9 give i / 4 = 0, 1 and 2, so with Trailed at 3 those would be light_101,
            // light_105 and light_109.
            const bool trailed = i % 4 == 1 && i / 4 < Trailed;
            WriteLight(folder / ("light_" + std::to_string(100 + i) + ".fits"), static_cast<std::uint64_t>(i + 1),
                       trailed ? 2.5 : 1.0);
        }
        // The last frame is cut short in its pixels.
        const auto cut = folder / ("light_" + std::to_string(100 + Count - 1) + ".fits");
        // The pixels take 192 × 192 × 2 = 73728 bytes, far more than the header, so half the file
        // keeps the header and loses about half the pixels.
        std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
        return true;
    }();
    (void)written;
    return folder.Path();
}

WindowFixture::WindowFixture() {
    g_warnings.clear();
    // Installed before the window opens, so that warnings from loading the QML count as well.
    m_previousHandler = qInstallMessageHandler(CollectWarnings);
    // The welcome card would cover what the tests press; the tests of the cards show it themselves.
    AppSettings settings = AppSettings::Load();
    settings.ShowWelcome = false;
    // Saved, not just set, because OpenWindow loads the settings afresh.
    settings.Save();
    OpenWindow();
}

// The shell goes while the collector is still installed, so warnings from taking the window down
// also fail the test. A test that expects warnings must remove them with TakeWarnings first.
WindowFixture::~WindowFixture() {
    m_shell.reset();
    qInstallMessageHandler(m_previousHandler);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
}

namespace {

// One small database for the whole run, built on first use and removed with its folder at exit.
std::filesystem::path TestStarDatabase() {
    static const halvorn::testing::TempDir folder;
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = folder / "starsolve.vddb";
        const auto stars =
            halvorn::testing::RandomSkyRegion({.RaDeg = 80, .DecDeg = -10, .RadiusDeg = 3, .Count = 300, .Seed = 9});
        StarDatabaseBuilder::Build(stars, {}, file);
        return file;
    }();
    return path;
}

} // namespace

void WindowFixture::OpenWindow(bool withStarDatabase) { OpenWindow(MainViewModel::Startup{}, withStarDatabase); }

void WindowFixture::OpenWindow(MainViewModel::Startup startup, bool withStarDatabase) {
    // A window still open goes first, as at a restart: its shell saves into the settings it was given, which the
    // new ones replace.
    m_shell.reset();
    m_settings = std::make_unique<AppSettings>(AppSettings::Load());
    m_night = std::make_unique<NightVision>(m_settings->NightVision);
    if (withStarDatabase) {
        // Replaces any BesideProgram list the caller's startup held; the rest of the startup stays
        // as given.
        startup.StarDbSources.BesideProgram = {TestStarDatabase()};
    }
    // The settings and the night vision must exist before the shell and outlast it, hence the
    // reset above before either is replaced.
    m_shell = std::make_unique<Shell>(*m_settings, *m_night, std::move(startup));
    ASSERT_TRUE(m_shell->LoadMainWindow()) << g_warnings.join('\n').toStdString();
    // What a test grabs is the final look: no colour change or pulse is half way.
    Motion::Of(m_shell->Engine()).SetEnabled(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    // The parts the window's start leaves out are made between frames after its first frame: a test finds them.
    ASSERT_TRUE(WaitFor([&] { return LaterParts::AllMade(Window()); }))
        << "the parts the start leaves out were not made after the window's first frame";
}

// Events are processed between the close and the reset, so that what the close posts is handled
// while the shell still exists. Afterwards m_shell is null until OpenWindow runs again.
void WindowFixture::CloseWindow() {
    Window().close();
    QCoreApplication::processEvents();
    m_shell.reset();
}

QList<QQuickItem*> WindowFixture::Items(const QString& name) const {
    QList<QQuickItem*> found;
    Collect(Window().contentItem(), name, found);
    return found;
}

QList<QQuickItem*> WindowFixture::ShownItems(const char* name) const {
    QList<QQuickItem*> shown;
    for (QQuickItem* item : Items(QString::fromLatin1(name))) {
        if (item->isVisible()) {
            shown << item;
        }
    }
    return shown;
}

// Gives the first match in tree order, the root included, or null without a failure.
QQuickItem* WindowFixture::FindIn(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    Collect(root, name, found);
    return found.isEmpty() ? nullptr : found.first();
}

// For names that occur once. None or several record a failure, but the test goes on: with several
// it gets the first, with none it gets null.
QQuickItem* WindowFixture::Item(const QString& name) const {
    const auto found = Items(name);
    EXPECT_EQ(found.size(), 1) << name.toStdString();
    return found.isEmpty() ? nullptr : found.first();
}

// The press goes to a point in the window, so an item lying on top receives it instead. A null
// item ends only this method, not the calling test.
void WindowFixture::Click(QQuickItem* item) const {
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
}

// A cell without a "pooled" property reads as false there and counts as drawn when visible.
bool WindowFixture::CellDrawn(const QQuickItem& cell) {
    return cell.isVisible() && !cell.property("pooled").toBool();
}

QQuickItem* WindowFixture::RowCell(int row) const {
    for (QQuickItem* cell : Items(QStringLiteral("FramesGridRow"))) {
        if (cell->isVisible() && QQmlProperty::read(cell, QStringLiteral("row")).toInt() == row) {
            return cell;
        }
    }
    ADD_FAILURE() << "row " << row << " is not drawn";
    return nullptr;
}

// Waits for the menu to open and for a visible entry with both ends, as "Copy" and "path" find
// "Copy full path". If several match, the last in tree order wins; when time runs out the result
// is null, which the caller must check.
QQuickItem* WindowFixture::MenuEntry(const QString& start, const QString& end) const {
    QQuickItem* found = nullptr;
    WaitFor([&] {
        if (!Item(QStringLiteral("MenuPopup"))->property("opened").toBool()) {
            return false;
        }
        for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            const QString text = entry->property("text").toString();
            if (entry->isVisible() && text.startsWith(start) && text.endsWith(end)) {
                found = entry;
            }
        }
        return found != nullptr;
    });
    return found;
}

// Takes an int so that callers can compute a key, as Qt::Key_1 + 8 for Key_9.
void WindowFixture::Key(int key, Qt::KeyboardModifiers modifiers) const {
    QTest::keyClick(&Window(), static_cast<Qt::Key>(key), modifiers);
}

void WindowFixture::ScanByEnter(const QString& folder) const {
    QQuickItem* box = Item(QStringLiteral("FolderBox"));
    ASSERT_NE(box, nullptr);
    box->forceActiveFocus();
    for (const QChar character : folder) {
        // A character outside Latin-1 becomes 0 here, so the folder's path must keep within
        // Latin-1.
        QTest::keyClick(&Window(), character.toLatin1());
    }
    Key(Qt::Key_Return);
}

void WindowFixture::ScanFrames() const {
    // The click toggles, so this expects the metrics to be off beforehand; a second call in the
    // same window would switch them off and stop at the next check.
    Click(Item(QStringLiteral("MetricsToggle")));
    ASSERT_TRUE(ViewModel().Scan()->CalculateMetrics());
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    WaitForScanEnd();
    // The frame cut short is counted too: a damaged file still has its row.
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), WindowFrames::Count)
        << ViewModel().StatusBar()->Status().toStdString();
}

void WindowFixture::WaitForScanEnd() const {
    EXPECT_TRUE(WaitFor([this] { return !ViewModel().Scan()->IsBusy(); }))
        << ViewModel().StatusBar()->Status().toStdString();
}

// Tests the condition before waiting at all, then again between events until the limit. Running
// out of time only returns false, so the caller decides whether that is a failure.
bool WindowFixture::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) const {
    return QTest::qWaitFor(done, static_cast<int>(limit.count()));
}

// The settings are a top-level window of their own, which Items cannot reach because it searches
// the main window's contents. Null means none was shown in time.
QQuickWindow* WindowFixture::ShownSettings() const {
    QQuickWindow* found = nullptr;
    WaitFor([&] {
        for (QWindow* shown : QGuiApplication::topLevelWindows()) {
            if (shown->title() == QStringLiteral("Veldrin · Settings") && shown->isVisible()) {
                found = qobject_cast<QQuickWindow*>(shown);
            }
        }
        return found != nullptr;
    });
    return found;
}

// Empties the list as it hands it over, so the destructor judges only what comes later.
QStringList WindowFixture::TakeWarnings() {
    return std::exchange(g_warnings, {});
}

// Rendering the grab also brings the layout up to date, which is why some tests call this and drop
// the image.
QImage WindowFixture::Grab() const {
    return Window().grabWindow();
}

// Goes from scene units to the grab's pixels: at a ratio of 2, an item at (10, 20) sized 30 × 40
// is cut from (20, 40) at 60 × 80. Fractional edges round outwards, so a partly covered pixel is
// kept.
QImage WindowFixture::Part(const QImage& grab, const QQuickItem& item) {
    const QRectF area = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    const double ratio = grab.devicePixelRatio();
    return grab.copy(QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect());
}

} // namespace halvorn::app::testing
