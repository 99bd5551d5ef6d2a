#include "ClickPoint.h"
#include "WindowFixture.h"

#include "support/FileBytes.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackPanel.h"
#include "window/EditorWindowController.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

// The name of the item that has the keyboard's focus in a window, or of its nearest named parent.
QString FocusName(const QQuickWindow& window) {
    for (const QQuickItem* item = window.activeFocusItem(); item != nullptr; item = item->parentItem()) {
        if (!item->objectName().isEmpty()) {
            return item->objectName();
        }
    }
    return {};
}

// Types the text into whatever has the window's focus, a key for each character.
void Type(QQuickWindow& window, const QString& text) {
    for (const QChar character : text) {
        QTest::keyClick(&window, character.toLatin1());
    }
}

bool Inside(const QQuickItem* item, const QString& name) {
    for (; item != nullptr; item = item->parentItem()) {
        if (item->objectName() == name) {
            return true;
        }
    }
    return false;
}

// The main window driven by its keys: Tab goes round its regions (top bar, rail, list, viewer tool bar,
// inspector), the arrows and Shift walk and extend the selection, the menu key opens the row's and the rail's
// menus, whose entries the keyboard chooses.
class KeyboardRoadTest : public WindowFixture {
protected:
    KeyboardRoadTest() {
        OpenWindow();
        Activate(Window());
    }

    // The keys go to the window the system has made active (on a desktop, the one the user clicked last).
    static void Activate(QQuickWindow& window) {
        window.requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << window.title().toStdString();
    }

    // Presses Tab until the named item (or an item inside it) has the focus; false after a whole round.
    bool TabTo(QQuickWindow& window, const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        for (int press = 0; press < 200; ++press) {
            if (Inside(window.activeFocusItem(), name)) {
                return true;
            }
            QTest::keyClick(&window, Qt::Key_Tab, modifiers);
        }
        return Inside(window.activeFocusItem(), name);
    }
    // The texts of the menu's entries now shown.
    QStringList MenuTexts() const {
        QStringList texts;
        for (const QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            if (entry->isVisible()) {
                texts << entry->property("text").toString();
            }
        }
        return texts;
    }
    bool MenuOpen() const { return Item(QStringLiteral("MenuPopup"))->isVisible(); }
    // The menu key on the rail's chosen line, then Down to its "Stack the … good frames…" entry.
    bool ToStackTheGoodFrames() const {
        Key(Qt::Key_Menu);
        if (!WaitFor([&] { return MenuOpen(); })) {
            return false;
        }
        const QStringList texts = MenuTexts();
        const auto entry = std::find_if(texts.begin(), texts.end(), [](const QString& text) {
            return text.startsWith(QStringLiteral("Stack the ")) && text.endsWith(QStringLiteral(" good frames…"));
        });
        return entry != texts.end() && DownToEntry(*entry);
    }
    // Down until the menu's entry of that text has the focus; false when no entry of the menu has it.
    bool DownToEntry(const QString& text) const {
        for (int press = 0; press < 40; ++press) {
            const QQuickItem* focus = Window().activeFocusItem();
            if (focus != nullptr && focus->objectName() == QStringLiteral("MenuEntry") &&
                focus->property("text").toString() == text) {
                return true;
            }
            Key(Qt::Key_Down);
        }
        return false;
    }
};

TEST_F(KeyboardRoadTest, TabGoesRoundTheRegionsInTheirOrder) {
    ScanFrames();
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Frames()->SelectedRow() != nullptr; }));
    Item(QStringLiteral("FolderBox"))->forceActiveFocus(Qt::TabFocusReason);
    QList<QQuickItem*> seen;
    for (int press = 0; press < 200; ++press) {
        Key(Qt::Key_Tab);
        QQuickItem* focus = Window().activeFocusItem();
        ASSERT_NE(focus, nullptr) << "Tab lost the focus after " << FocusName(Window()).toStdString();
        if (focus->objectName() == QStringLiteral("FolderBox")) {
            break;
        }
        seen << focus;
    }
    ASSERT_EQ(FocusName(Window()), QStringLiteral("FolderBox")) << "Tab goes round and back to the folder box";
    const auto first = [&](const std::function<bool(const QQuickItem*)>& in) {
        const auto at = std::find_if(seen.begin(), seen.end(), in);
        return at == seen.end() ? -1 : static_cast<int>(at - seen.begin());
    };
    const auto named = [](const char* name) {
        return [name](const QQuickItem* item) { return item->objectName() == QLatin1String(name); };
    };
    const int scan = first(named("ScanButton"));
    const int metrics = first(named("MetricsToggle"));
    const int rail = first(named("RailTree"));
    const int list = first(named("FramesGrid"));
    const int tools = first([](const QQuickItem* item) { return Inside(item, QStringLiteral("ViewerToolBar")); });
    const int inspector = first([](const QQuickItem* item) { return Inside(item, QStringLiteral("InspectorDock")); });
    QStringList names;
    for (const QQuickItem* item : seen) {
        names << item->objectName();
    }
    const std::string chain = names.join(QStringLiteral(" ")).toStdString();
    EXPECT_GE(scan, 0) << chain;
    EXPECT_GT(metrics, scan) << chain;
    EXPECT_GT(rail, metrics) << chain;
    EXPECT_GT(list, rail) << chain;
    EXPECT_GT(tools, list) << chain;
    EXPECT_GT(inspector, tools) << chain;
    // Shift+Tab goes the other way.
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Window().activeFocusItem(), seen.back());
    // A reached button shows it has the focus, and Space presses it.
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("MetricsToggle")));
    EXPECT_TRUE(Item(QStringLiteral("MetricsToggle"))->property("visualFocus").toBool());
    const bool metricsOn = ViewModel().Scan()->CalculateMetrics();
    Key(Qt::Key_Space);
    EXPECT_NE(ViewModel().Scan()->CalculateMetrics(), metricsOn);
}

TEST_F(KeyboardRoadTest, ShiftAndCtrlAExtendTheSelectionAndTheMenuKeyOffersToStackIt) {
    ScanFrames();
    Item(QStringLiteral("FolderBox"))->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("FramesGrid")));
    FramesPanel& frames = *ViewModel().Frames();
    const std::vector<FrameRow*> shown = frames.ShownRows().Items();
    ASSERT_GE(shown.size(), 6U);
    frames.SetSelectedRow(shown[1]);
    Key(Qt::Key_Down);
    ASSERT_EQ(frames.SelectedRow(), shown[2]);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(frames.SelectedRow(), shown[4]) << "the shown frame follows the extending key";
    EXPECT_EQ(frames.SelectedRows(), (std::vector<FrameRow*>{shown[2], shown[3], shown[4]}));
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(frames.SelectedRows(), (std::vector<FrameRow*>{shown[2], shown[3]})) << "back towards the anchor";

    // The menu key's row menu offers the selection to stack, as a right click on it does.
    Key(Qt::Key_Menu);
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(); }));
    EXPECT_TRUE(MenuTexts().contains(QStringLiteral("Stack the 2 selected frames…"))) << MenuTexts().join("|").toStdString();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !MenuOpen(); }));
    EXPECT_EQ(FocusName(Window()), QStringLiteral("FramesGrid")) << "the focus is back in the list";
    EXPECT_EQ(frames.SelectedRows().size(), 2U) << "Escape closed the menu only";

    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(frames.SelectedRows(), shown);
    EXPECT_EQ(frames.SelectedRow(), shown[3]) << "the shown frame stays";
    Key(Qt::Key_Down);
    EXPECT_EQ(frames.SelectedRows(), std::vector<FrameRow*>{shown[4]}) << "a plain step selects one row again";

    // Stacking the chosen frames from the menu, by keys alone.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Menu);
    ASSERT_TRUE(WaitFor([&] { return MenuOpen(); }));
    ASSERT_TRUE(DownToEntry(QStringLiteral("Stack the 2 selected frames…"))) << MenuTexts().join("|").toStdString();
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Stack()->StackVisible(); }));
    EXPECT_EQ(ViewModel().Stack()->StackFrameSet(), StackFrameSets::Chosen);
    EXPECT_EQ(FocusName(Window()), QStringLiteral("StackRunButton")) << "the card starts on Stack";
    EXPECT_EQ(frames.SelectedRow(), shown[5]) << "the selection did not jump as the card opened";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ViewModel().Stack()->StackVisible());
}

TEST_F(KeyboardRoadTest, TheRailsTreeWalksItsLinesAndItsMenuKeyOpensTheStackCard) {
    ScanFrames();
    Item(QStringLiteral("FolderBox"))->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("RailTree")));
    RailPanel& rail = *ViewModel().Rail();
    // Down walks the tree's lines to a night's session, whose line opens with Right when it is folded.
    RailNode* session = nullptr;
    for (int press = 0; press < 20 && session == nullptr; ++press) {
        Key(Qt::Key_Down);
        RailNode* chosen = rail.SelectedSession();
        ASSERT_NE(chosen, nullptr);
        if (!chosen->IsLeaf() && !chosen->IsExpanded()) {
            Key(Qt::Key_Right);
            EXPECT_TRUE(chosen->IsExpanded());
        }
        if (chosen->IsLeaf()) {
            session = chosen;
        }
    }
    ASSERT_NE(session, nullptr) << "no session line reached";
    if (RailNode* parent = session->ParentNode()) {
        Key(Qt::Key_Left);
        EXPECT_EQ(rail.SelectedSession(), parent) << "Left on a leaf goes to its parent";
        Key(Qt::Key_Left);
        EXPECT_FALSE(parent->IsExpanded()) << "and folds it";
        Key(Qt::Key_Right);
        Key(Qt::Key_Right);
        EXPECT_EQ(rail.SelectedSession(), parent->Children().front());
        session = rail.SelectedSession();
    }
    const FrameRow* before = ViewModel().Frames()->SelectedRow();
    ASSERT_TRUE(ToStackTheGoodFrames()) << MenuTexts().join("|").toStdString();
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Stack()->StackVisible(); }));
    if (before != nullptr && session->Contains(*before)) {
        EXPECT_EQ(ViewModel().Frames()->SelectedRow(), before) << "the selection did not jump as the card opened";
    }
    // Tab goes round the card's own controls and never behind it; Escape closes it.
    ASSERT_EQ(FocusName(Window()), QStringLiteral("StackRunButton"));
    for (int press = 0; press < 12; ++press) {
        Key(Qt::Key_Tab);
        EXPECT_TRUE(Inside(Window().activeFocusItem(), QStringLiteral("StackCard"))) << FocusName(Window()).toStdString();
    }
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Inside(Window().activeFocusItem(), QStringLiteral("StackCard")));
    Key(Qt::Key_W);
    EXPECT_TRUE(ViewModel().Stack()->StackVisible()) << "nothing behind the card acts";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ViewModel().Stack()->StackVisible());
}

// The frame the user chose stays chosen through a scan: chosen while the scan runs, then through a scan again (F5)
// and a scan from scratch (Shift+F5).
TEST_F(KeyboardRoadTest, TheSelectionStaysThroughAScan) {
    FramesPanel& frames = *ViewModel().Frames();
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    ASSERT_TRUE(WaitFor([&] { return frames.ShownRows().Items().size() >= 3; }));
    Item(QStringLiteral("FramesGrid"))->forceActiveFocus(Qt::TabFocusReason);
    frames.SetSelectedRow(frames.ShownRows().Items().front());
    Key(Qt::Key_Down);
    const std::string chosen = frames.SelectedRow()->Result().Path;
    WaitForScanEnd();
    ASSERT_EQ(frames.FrameCount(), WindowFrames::Count);
    ASSERT_NE(frames.SelectedRow(), nullptr);
    EXPECT_EQ(frames.SelectedRow()->Result().Path, chosen) << "chosen while the scan ran";
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        Key(Qt::Key_F5, modifiers);
        WaitForScanEnd();
        ASSERT_NE(frames.SelectedRow(), nullptr);
        EXPECT_EQ(frames.SelectedRow()->Result().Path, chosen) << (modifiers == Qt::NoModifier ? "F5" : "Shift+F5");
        EXPECT_EQ(frames.SelectedRows(), std::vector<FrameRow*>{frames.SelectedRow()});
    }
}

// A click puts the shown tooltip away: it does not stay over the menu or the content the click opened, and it does
// not come back while the pointer rests there.
TEST_F(KeyboardRoadTest, AClickPutsTheShownTooltipAway) {
    QQuickItem* metrics = Item(QStringLiteral("MetricsToggle"));
    QTest::mouseMove(&Window(), halvorn::testing::ClickPoint(*metrics));
    const auto tipShown = [&] {
        for (const QQuickItem* layer : Window().contentItem()->childItems()) {
            for (const QQuickItem* popup : layer->inherits("QQuickOverlay") ? layer->childItems() : QList<QQuickItem*>()) {
                if (popup->isVisible() && popup->parent() != nullptr && popup->parent()->inherits("QQuickToolTip")) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(tipShown)) << "the tip shows under the pointer";
    const bool on = ViewModel().Scan()->CalculateMetrics();
    Click(metrics);
    EXPECT_NE(ViewModel().Scan()->CalculateMetrics(), on);
    EXPECT_TRUE(WaitFor([&] { return !tipShown(); })) << "the click put it away";
    QTest::qWait(100);
    EXPECT_FALSE(tipShown()) << "and it stays away while the pointer rests";
}

// From a folder of real frames to a saved picture, by keys alone: the folder typed, Metrics on, the scan, the
// rail's session, its menu's stack entry, Stack, Edit… and Ctrl+S in the editor with a typed name.
TEST_F(KeyboardRoadTest, FromAFolderToASavedPictureByKeysAlone) {
    const std::vector<std::filesystem::path> frames = halvorn::testing::SharedDataFiles("osc-m94");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const halvorn::testing::TempDir night;
    const halvorn::testing::TempDir out;
    constexpr std::size_t Taken = 6;
    for (std::size_t i = 0; i < std::min(Taken, frames.size()); ++i) {
        // A tile-compressed frame under a frame extension is a frame.
        const std::filesystem::path& frame = frames[i];
        std::filesystem::copy_file(frame, night / (frame.extension() == ".fz" ? frame.stem() : frame.filename()));
    }

    // The first Tab lands on the folder box, where the folder is typed; Tab goes on to Metrics, which Space turns
    // on; Ctrl+Enter scans.
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("FolderBox")));
    Type(Window(), QString::fromStdString(night.Path().string()));
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("MetricsToggle")));
    if (!ViewModel().Scan()->CalculateMetrics()) {
        Key(Qt::Key_Space);
    }
    ASSERT_TRUE(ViewModel().Scan()->CalculateMetrics());
    ASSERT_EQ(ViewModel().Scan()->FolderPath().toStdString(), night.Path().string());
    Key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Scan()->IsBusy() || ViewModel().Frames()->FrameCount() > 0; },
                        std::chrono::seconds(10)))
        << ViewModel().StatusBar()->Status().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().Scan()->IsBusy(); }, std::chrono::seconds(300)))
        << ViewModel().StatusBar()->Status().toStdString();
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), static_cast<int>(std::min(Taken, frames.size())))
        << ViewModel().StatusBar()->Status().toStdString();

    // The rail: down to the night's session, its menu, the stack of its good frames.
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("RailTree")));
    RailPanel& rail = *ViewModel().Rail();
    for (int press = 0; press < 20 && (rail.SelectedSession() == nullptr || !rail.SelectedSession()->IsLeaf());
         ++press) {
        RailNode* chosen = rail.SelectedSession();
        Key(chosen != nullptr && !chosen->IsLeaf() && !chosen->IsExpanded() ? Qt::Key_Right : Qt::Key_Down);
    }
    ASSERT_NE(rail.SelectedSession(), nullptr);
    ASSERT_TRUE(rail.SelectedSession()->IsLeaf());
    ASSERT_TRUE(ToStackTheGoodFrames()) << MenuTexts().join("|").toStdString();
    Key(Qt::Key_Return);
    StackPanel& stack = *ViewModel().Stack();
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    ASSERT_EQ(FocusName(Window()), QStringLiteral("StackRunButton"));
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return stack.IsStacking() || stack.LastStack().has_value(); }));
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }, std::chrono::seconds(300)));
    ASSERT_TRUE(stack.LastStack().has_value()) << stack.StackProblem().toStdString();
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown() && ViewModel().Edit()->CanEdit(); }));

    // Tab to Edit…, Space: the editor opens on the stack.
    ASSERT_TRUE(TabTo(Window(), QStringLiteral("EditButton")));
    Key(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() != nullptr && Editor().Window()->isVisible(); },
                        std::chrono::seconds(120)))
        << ViewModel().StatusBar()->Status().toStdString();
    QQuickWindow& editor = *Editor().Window();
    Activate(editor);
    EditorViewModel& model = *Editor().Controller()->Model();
    ASSERT_TRUE(WaitFor([&] { return model.Idle(); }, std::chrono::seconds(120)));

    // Ctrl+S: the save dialog; Tab to its name box, a name typed, Return.
    QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
    QObject* dialog = editor.findChild<QObject*>(QStringLiteral("SavePictureDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    ASSERT_TRUE(TabTo(editor, QStringLiteral("fileNameTextField")));
    const std::filesystem::path picture = out / "m94-keys.png";
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    Type(editor, QString::fromStdString(picture.string()));
    QTest::keyClick(&editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !model.Busy() && model.Status().startsWith(QStringLiteral("Saved")); },
                        std::chrono::seconds(120)))
        << model.Status().toStdString();
    EXPECT_EQ(model.Status(), QStringLiteral("Saved m94-keys.png."));
    EXPECT_EQ(halvorn::testing::FirstBytes(picture, 4), "\x89PNG");
    editor.close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }, std::chrono::seconds(60)));
}

} // namespace
} // namespace halvorn::app::testing
