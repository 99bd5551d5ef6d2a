#pragma once

#include "main/Shell.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/owner/MainViewModel.h"
#include "window/CombineOpener.h"
#include "window/EditorOpener.h"
#include "window/MainViewController.h"
#include "window/MastersDialogOpener.h"
#include "window/MosaicOpener.h"
#include "window/PlanOpener.h"
#include "window/ProjectsOpener.h"
#include "window/WorkflowOpener.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace halvorn::app::testing {

// The folder of frames every window test scans: 20 small generated lights, 5 of them trailed and one cut short.
struct WindowFrames {
    static constexpr int Count = 20;
    static constexpr int Trailed = 5;
    static const std::filesystem::path& Folder();
};

// The real main window, loaded headless from the Veldrin module over the real view model and services, on
// temporary user folders. Every Qt warning printed while it lives fails the test.
class WindowFixture : public ::testing::Test {
protected:
    WindowFixture();
    ~WindowFixture() override;

    // Builds and shows the window (again, after CloseWindow) from the settings file of the test's folders.
    // A small star database lies beside the program unless the test asks for none, so the prompt for it stays
    // out of the windows that are not about it; a test may hand in its own start-up collaborators.
    void OpenWindow(bool withStarDatabase = true);
    void OpenWindow(MainViewModel::Startup startup, bool withStarDatabase = true);
    // Closes the window as the user does and destroys the shell.
    void CloseWindow();

    QQuickWindow& Window() const { return *m_shell->MainWindow(); }
    MainViewModel& ViewModel() const { return m_shell->ViewModel(); }
    MainViewController& Controller() const { return m_shell->Controller(); }
    EditorOpener& Editor() const { return m_shell->Editor(); }
    MosaicOpener& Mosaic() const { return m_shell->Mosaic(); }
    PlanOpener& Plans() const { return m_shell->Plans(); }
    CombineOpener& Combine() const { return m_shell->Combine(); }
    WorkflowOpener& Workflow() const { return m_shell->Workflow(); }
    ProjectsOpener& Projects() const { return m_shell->Projects(); }
    MastersDialogOpener& MastersDialog() const { return m_shell->MastersDialog(); }

    // Every item with this object name, popups included, in the order of the item tree.
    QList<QQuickItem*> Items(const QString& name) const;
    // The shown items with this name, in the order of the item tree.
    QList<QQuickItem*> ShownItems(const char* name) const;
    // The one item with this name (a failed assertion when there is none).
    QQuickItem* Item(const QString& name) const;
    // The first item with this name at or below the root (another window's content), or nullptr.
    static QQuickItem* FindIn(QQuickItem* root, const QString& name);
    void Click(QQuickItem* item) const;
    // The drawn frame cell of the list's row (a failed assertion when it is not drawn).
    QQuickItem* RowCell(int row) const;
    // Whether a cell of a data grid is drawn: shown and not kept for reuse ("pooled"), which the table leaves out
    // of the drawing without hiding it.
    static bool CellDrawn(const QQuickItem& cell);
    // The open menu's shown entry whose text starts and ends so, once the menu's delegates are made; nullptr when
    // none comes.
    QQuickItem* MenuEntry(const QString& start, const QString& end = {}) const;
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const;
    // Types into the folder box and presses Enter there.
    void ScanByEnter(const QString& folder) const;
    void WaitForScanEnd() const;
    // Metrics on, the generated folder scanned by Enter in the folder box, to its end.
    void ScanFrames() const;
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
    // The settings window once shown (it is built between frames at its first opening); nullptr when none comes.
    QQuickWindow* ShownSettings() const;
    // The window as drawn, and the part of it an item covers.
    QImage Grab() const;
    static QImage Part(const QImage& grab, const QQuickItem& item);
    // The warnings Qt printed since the test began (each one fails the test at its end); taking them clears them.
    static QStringList TakeWarnings();

    halvorn::testing::UserFolders m_folders;

private:
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<NightVision> m_night;
    std::unique_ptr<Shell> m_shell;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace halvorn::app::testing
