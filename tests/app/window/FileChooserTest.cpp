/*
 * Drives the kit's open, folder and save dialogs with simulated mouse and key events in one
 * exposed window and checks which local paths come back. The fixture writes a small folder tree
 * and loads the QML; Open then shows a dialog and waits for its folder listing, since rows can be
 * looked up only after that. Items are found by object name or text among those shown, so the
 * tests depend on these strings. A choice travels from the dialog's signal into the window's
 * `picked`, which Chosen reads and which has to be emptied before a test waits on it again.
 */
#include "ClickPoint.h"

#include "services/NightVision.h"
#include "support/TempDir.h"
#include "window/FilePicker.h"
#include "window/ShownItem.h"
#include "window/Theme.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ClickPoint;

// The three kit dialogs in a window; each one's choice lands in the window's `picked` as local paths.
constexpr auto DialogsQml = R"qml(
import QtQuick
import Veldrin
Window {
    width: 900; height: 640; visible: true
    property var picked: []
    function paths(urls) {
        const list = []
        for (let i = 0; i < urls.length; ++i)
            list.push(urls[i].toString().replace(/^file:\/\//, ""))
        return list
    }
    VOpenDialog {
        objectName: "OpenOne"; title: "Open one"
        nameFilters: ["FITS (*.fits)", "All files (*)"]
        onChosenFiles: files => picked = paths(files)
    }
    VOpenDialog {
        objectName: "OpenSeveral"; title: "Add stacks"; multiple: true
        nameFilters: ["FITS (*.fits)"]
        onChosenFiles: files => picked = paths(files)
    }
    VFolderDialog {
        objectName: "Folder"; title: "Find in folder"
        onChosen: folder => picked = paths([folder])
    }
    VSaveDialog {
        objectName: "Save"; title: "Save"; defaultSuffix: "jpg"
        nameFilters: ["JPEG picture (*.jpg *.jpeg)"]
        onChosen: file => picked = paths([file])
    }
}
)qml";

// Polls until the condition holds, checking it before the first wait, so one that is already true
// returns at once. False means the 30 seconds ran out, and the caller has to assert on it.
bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // qWait keeps the event loop running; a plain sleep would block this thread, and the
        // dialogs could not react or receive the listing.
        QTest::qWait(10);
    }
    return true;
}

// A night: a folder of darks with no subfolders, three stacks and a JPEG.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_night / "darks");
        for (const char* name : {"a.fits", "b.fits", "c.fits", "preview.jpg"}) {
            // The temporary stream closes at the end of the statement, so each file is on disk
            // before a dialog reads the folder.
            std::ofstream(m_night / name) << "x";
        }
        // The only file in darks, so one Down key is enough to reach it there.
        std::ofstream(m_night / "darks" / "dark.fits") << "x";
        // Has to come before setData, where `import Veldrin` is resolved.
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        new Theme(m_vision, m_engine);
        QQmlComponent component(&m_engine);
        component.setData(DialogsQml, QUrl(QStringLiteral("qrc:/FileChooserTest.qml")));
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        // Null if creation failed or if the root is not a window. A fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Shows the named dialog in the folder and returns once it is open and its rows are read. The
    // reference stays owned by the window. The checks are EXPECTs because ASSERT needs a function
    // returning void; `proposed` is the file name offered when saving.
    QObject& Open(const char* name, const fs::path& folder, const QString& proposed = {}) {
        QObject* dialog = m_window->findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(dialog, nullptr) << name;
        QMetaObject::invokeMethod(dialog, "openIn", Q_ARG(QVariant, QString::fromStdString(folder.string())),
                                  Q_ARG(QVariant, proposed));
        EXPECT_TRUE(WaitFor([&] { return QQmlProperty::read(dialog, "opened").toBool(); })) << name;
        EXPECT_TRUE(Listed(*dialog)) << name;
        return *dialog;
    }
    // Whether the dialog's folder has been read (its listing comes from a worker).
    static bool Listed(QObject& dialog) {
        const auto* picker = QQmlProperty::read(&dialog, "picker").value<FilePicker*>();
        // A dialog without a picker fails at once instead of using up the whole wait.
        return picker != nullptr && WaitFor([&] { return !picker->Listing(); });
    }
    // An empty text matches every item of that name, so the first one shown is taken; callers
    // compare the result with null.
    QQuickItem* Shown(const QString& name, const QString& text = {}) const {
        return FirstShownItem(m_window->contentItem(), [&](const QQuickItem& item) {
            return item.objectName() == name && (text.isEmpty() || item.property("text").toString() == text);
        });
    }
    // The dialog's button of that text (its buttons are known by their texts).
    QQuickItem* Button(const QString& text) const {
        // The class is tested by name, which needs no private Qt Quick header. More than one
        // dialog has an "Open" button, so only the search among shown items picks the right one.
        return FirstShownItem(m_window->contentItem(), [&](const QQuickItem& item) {
            return item.inherits("QQuickAbstractButton") && item.property("text").toString() == text;
        });
    }
    void Click(QQuickItem* item, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        // On null this leaves only Click, not the test, which goes on to its next check.
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, keys, ClickPoint(*item));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers keys = Qt::NoModifier) { QTest::keyClick(m_window.get(), key, keys); }
    // Sends one key click per character to whatever has the focus, so the field must be focused
    // first, and its old text selected if it is to be replaced. Meant for ASCII paths.
    void Type(const std::string& text) {
        for (const char letter : text) {
            QTest::keyClick(m_window.get(), letter);
        }
    }
    QStringList Chosen() const { return m_window->property("picked").toStringList(); }
    // The name may contain subfolders, as in "darks/dark.fits", and the file need not exist yet.
    QString At(const std::string& name) const { return QString::fromStdString((m_night / name).string()); }
    // Collects the texts of the selected rows by walking the visual tree from the window's
    // content. Hidden branches are skipped, so rows of a closed dialog don't count. The result is
    // sorted, so expected lists must be in alphabetical order whatever order the rows were clicked
    // in.
    QStringList Selected() const {
        QStringList names;
        // A std::function rather than auto, because the lambda has to call itself by name.
        const std::function<void(QQuickItem*)> gather = [&](QQuickItem* item) {
            if (!item->isVisible()) {
                return;
            }
            if (item->objectName() == QLatin1String("FileDialogEntry") && item->property("selected").toBool()) {
                names.push_back(item->property("text").toString());
            }
            for (QQuickItem* child : item->childItems()) {
                gather(child);
            }
        };
        gather(m_window->contentItem());
        names.sort();
        return names;
    }

    // The order of these members matters: m_night is built from m_root, and destruction runs
    // backwards, so the window goes before its engine, the engine before m_vision, and the folder
    // last.
    halvorn::testing::TempDir m_root;
    fs::path m_night = m_root / "night";
    NightVision m_vision{false};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// "Add stacks…": Ctrl-click adds a second file, Shift-click takes a range, Ctrl+A every file; Open hands them all.
TEST_F(FileChooserTest, SeveralFilesAreChosenByCtrlAndShiftClicksAndCtrlA) {
    Open("OpenSeveral", m_night);
    EXPECT_FALSE(Button(QStringLiteral("Open"))->isEnabled()) << "nothing selected";
    Click(Shown(QStringLiteral("FileDialogEntry"), QStringLiteral("a.fits")));
    Click(Shown(QStringLiteral("FileDialogEntry"), QStringLiteral("c.fits")), Qt::ControlModifier);
    // Ctrl adds just the clicked row: b.fits, lying between the two, stays out.
    EXPECT_EQ(Selected(), (QStringList{"a.fits", "c.fits"}));
    EXPECT_EQ(Shown(QStringLiteral("FileDialogCountText"))->property("text").toString(), QStringLiteral("2 selected"));
    Click(Button(QStringLiteral("Open")));
    ASSERT_TRUE(WaitFor([&] { return !Chosen().isEmpty(); }));
    EXPECT_EQ(Chosen(), (QStringList{At("a.fits"), At("c.fits")}));

    // Without this the next wait would end at once on the first round's choice.
    m_window->setProperty("picked", QVariantList());
    Open("OpenSeveral", m_night);
    Click(Shown(QStringLiteral("FileDialogEntry"), QStringLiteral("a.fits")));
    // The plain click on a.fits is the range's start, so Shift takes a to b and leaves c.fits out.
    Click(Shown(QStringLiteral("FileDialogEntry"), QStringLiteral("b.fits")), Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QStringList{"a.fits", "b.fits"}));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QStringList{"a.fits", "b.fits", "c.fits"})) << "every file, not the folder";
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Chosen().isEmpty(); }));
    EXPECT_EQ(Chosen(), (QStringList{At("a.fits"), At("b.fits"), At("c.fits")}));
}

// ↑/↓ select from the path box the dialog opens with, Return opens: a folder is entered, a file chosen.
TEST_F(FileChooserTest, TheArrowKeysSelectAndReturnOpens) {
    Open("OpenOne", m_night);
    QQuickItem* path = Shown(QStringLiteral("FileDialogPathField"));
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->hasActiveFocus());
    EXPECT_EQ(path->property("text").toString(), QString::fromStdString(m_night.string())) << "a local path";
    // The rows are darks, a.fits, b.fits, c.fits; the FITS filter leaves out preview.jpg. Four Up
    // keys therefore go c, b, a, darks.
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), (QStringList{"c.fits"})) << "↑ from nothing takes the last";
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(Selected(), (QStringList{"darks"}));
    Key(Qt::Key_Return);
    // The entered folder is listed by a worker, so its row has to be waited for; a null row counts
    // as false.
    ASSERT_TRUE(WaitFor([&] { return Shown(QStringLiteral("FileDialogEntry"), QStringLiteral("dark.fits")); }));
    EXPECT_EQ(path->property("text").toString(), QString::fromStdString((m_night / "darks").string()));
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Chosen().isEmpty(); }));
    EXPECT_EQ(Chosen(), (QStringList{At("darks/dark.fits")}));
}

// "Find in folder…" inside a folder without subfolders: Open acts and chooses the folder shown; the path of
// folders above it reads clearly and each of its folders is a click away.
TEST_F(FileChooserTest, TheFolderDialogOpensInsideAFolderWithoutSubfolders) {
    // "gone" was never created, so the dialog has to fall back to its parent, darks.
    QObject& dialog = Open("Folder", m_night / "darks" / "gone");
    EXPECT_EQ(dialog.property("currentFolder").toUrl().toLocalFile(), At("darks")) << "never a folder not there";
    // darks does hold a file, but here the folder counts as empty because it has no subfolders.
    EXPECT_TRUE(Shown(QStringLiteral("FileDialogEmptyText"))->isVisible());
    QQuickItem* crumb = Shown(QStringLiteral("FileDialogCrumb"), QStringLiteral("night"));
    ASSERT_NE(crumb, nullptr);
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
    // weights add up to 1, so black gives 0 and white 1.
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    // Takes the crumb's first child to be its text; a change to the crumb's structure would make
    // this read another item's colour.
    QQuickItem* label = crumb->childItems().front();
    const QColor text = QQmlProperty::read(label, "color").value<QColor>();
    const QColor panel = QQmlProperty::read(QQmlProperty::read(&dialog, "background").value<QQuickItem*>(), "color")
                             .value<QColor>();
    // Sorting the two keeps the ratio at 1 or above whether the theme is light on dark or the
    // reverse.
    const double lighter = std::max(luminance(text), luminance(panel));
    const double darker = std::min(luminance(text), luminance(panel));
    // 7 is the WCAG AAA contrast for normal text; white on black would give 1.05 / 0.05 = 21.
    EXPECT_GE((lighter + 0.05) / (darker + 0.05), 7.0) << "the folders' names against the dialog";
    ASSERT_TRUE(Button(QStringLiteral("Open"))->isEnabled());
    Click(Button(QStringLiteral("Open")));
    ASSERT_TRUE(WaitFor([&] { return !Chosen().isEmpty(); }));
    EXPECT_EQ(Chosen(), (QStringList{At("darks")}));

    Open("Folder", m_night / "darks");
    Click(Shown(QStringLiteral("FileDialogCrumb"), QStringLiteral("night")));
    // `dialog` is still valid here, as both Open calls find the same object in the window.
    ASSERT_TRUE(WaitFor([&] { return dialog.property("currentFolder").toUrl().toLocalFile() == QString::fromStdString(m_night.string()); }));
}

// A full path typed as the name is saved on a click on Save, not only on Return; a folder typed there is entered.
TEST_F(FileChooserTest, SaveTakesATypedFullPathOnAClick) {
    const fs::path elsewhere = m_root / "elsewhere";
    fs::create_directories(elsewhere);
    QObject& dialog = Open("Save", m_night, QStringLiteral("M94_edit.jpg"));
    QQuickItem* name = Shown(QStringLiteral("fileNameTextField"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("M94_edit.jpg"));
    EXPECT_TRUE(name->hasActiveFocus());
    // Selects the proposed name so that the typed path replaces it instead of being added to it.
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(elsewhere.string());
    Click(Button(QStringLiteral("Save")));
    ASSERT_TRUE(WaitFor([&] { return dialog.property("currentFolder").toUrl().toLocalFile().endsWith("elsewhere"); }));
    EXPECT_TRUE(QQmlProperty::read(&dialog, "opened").toBool()) << "a folder is entered, not saved";
    EXPECT_TRUE(Chosen().isEmpty());
    // Brings the focus back to the name field after the click on Save, so that the next keys land
    // there.
    Click(name);
    Key(Qt::Key_A, Qt::ControlModifier);
    // No folder of this name exists, so the path is taken as a file; it has no suffix, and "final"
    // becomes "final.jpg".
    Type((m_night / "darks" / "final").string());
    Click(Button(QStringLiteral("Save")));
    ASSERT_TRUE(WaitFor([&] { return !Chosen().isEmpty(); }));
    EXPECT_EQ(Chosen(), (QStringList{At("darks/final.jpg")})) << "the path typed, with the default suffix";
}

} // namespace
} // namespace halvorn::app
