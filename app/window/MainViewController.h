#pragma once

// QML reads the menus the controller returns: their type is complete here.
#include "viewmodels/menu/MenuModel.h"
#include "window/AnnotateActions.h"
#include "window/BlinkPlayback.h"
#include "window/FrameTable.h"
#include "window/KeyRouter.h"
#include "window/SplitterDrag.h"
#include "window/WindowGeometry.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QKeyEvent;

namespace halvorn::app {

struct AppSettings;
class FrameRow;
class MainViewModel;
class RailNode;
class TargetPlan;
class TimerFactory;

// The main window's view code: what the window does beyond its bindings. It restores and stores the window's place
// and size, sees every key before the focused control (scan, rescan, cancel, stepping through the list), takes a
// browsed folder, and on closing stores the geometry and shuts the view model down (its runs stop, then the scan
// database closes). Made by the shell with
// the view model; QML reads it as `controller`. UI thread only.
class MainViewController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelectedIndex READ SelectedIndex NOTIFY SelectedIndexChanged)
    Q_PROPERTY(halvorn::app::FrameTable* FrameTable READ Table CONSTANT)
    // The results table's columns over the same rows.
    Q_PROPERTY(halvorn::app::FrameTable* ResultsTable READ Results CONSTANT)
    // Changes whenever the list's selection does: bindings of IsRowSelected read it to be evaluated again.
    Q_PROPERTY(int SelectionVersion READ SelectionVersion NOTIFY SelectionChanged)
    // Why the verdict buttons do nothing for the frames they would act on (an unreadable frame, a calibration
    // frame), or empty when they act.
    Q_PROPERTY(QString VerdictRefusal READ VerdictRefusal NOTIFY SelectionChanged)
    // Blinking against the reference and playing the frames as a movie.
    Q_PROPERTY(halvorn::app::BlinkPlayback* Playback READ Playback CONSTANT)
    Q_PROPERTY(halvorn::app::AnnotateActions* Annotate READ Annotate CONSTANT)
    // Changes whenever the rail's selection of nodes does: bindings of IsRailNodeSelected read it.
    Q_PROPERTY(int RailSelectionVersion READ RailSelectionVersion NOTIFY RailSelectionChanged)

public:
    MainViewController(MainViewModel& viewModel, AppSettings& settings, TimerFactory& timers,
                       QObject* parent = nullptr);
    ~MainViewController() override;

    // Takes the loaded (still hidden) main window: restores its geometry, shows it and starts watching it.
    void Attach(QQuickWindow& window);

    // The place of the selected row among the shown rows, or -1.
    int SelectedIndex() const;

    // The browse dialog's answer: the folder becomes the folder to scan, and the scan starts.
    Q_INVOKABLE void ScanBrowsedFolder(const QUrl& folder);
    // The open-file dialog's answer or a drop: the local files among the items, in order, opened as dropped files
    // are (an item without a local path is passed over); the paths handed on.
    Q_INVOKABLE QStringList OpenDropped(const QList<QUrl>& items);
    // The editor's file dialog's answer ("Open in the editor…", its start tile): a local FITS, XISF or TIFF file is
    // read and opened in the editor; an item without a local path is passed over.
    Q_INVOKABLE void OpenInEditor(const QUrl& file);
    // "Add multiple folders": the picker opens; the list takes the keys when its root exists, else the root is
    // asked for at once.
    Q_INVOKABLE void AddMultipleFolders();
    // "Mosaic…" (the Create menu, the viewer's tool bar, the Stacks menu): the shell opens the mosaic stitcher.
    Q_INVOKABLE void OpenMosaic() { emit MosaicRequested(); }
    // "Color picture from stacks…" (the Create menu, the start page): the shell opens the combine window empty, or
    // brings the open one to the front. With paths (stacks ticked elsewhere) they are added to it.
    Q_INVOKABLE void OpenCombine(const QStringList& paths = {}) { emit CombineRequested(paths); }
    // The rail's colour-picture button: the combine window with the files of the ticked stacks (none ticked: empty,
    // for stack files from anywhere). The ticks go once a combination is handed on.
    Q_INVOKABLE void CreateColourFromTicked();
    // A project card of the start page or the rail: the project opens in the editor as it was saved.
    Q_INVOKABLE void OpenProject(const QString& folder) { emit ProjectRequested(folder); }
    // "All projects…": the projects window, opened or brought to the front and refreshed.
    Q_INVOKABLE void OpenProjects() { emit ProjectsRequested(); }
    // "Workflows…" (the viewer's tool bar, the rail menu): the shell opens the workflow window for the target,
    // none meaning the selected frame's, processed with the other targets named.
    Q_INVOKABLE void OpenWorkflows(const QString& target = {}, const QStringList& targets = {}) {
        emit WorkflowsRequested(target, targets);
    }
    // The root dialog's answer: listed as the picker's root, and the list takes the keys once it is listed.
    Q_INVOKABLE void ChoosePickerRoot(const QUrl& folder);
    // A path shortened to a width by dropping whole folder names from its middle (ElidePath).
    Q_INVOKABLE static QString ElidePath(const QString& text, const QFont& font, double width);
    // Moves the selection one shown row up (-1) or down (+1).
    Q_INVOKABLE void StepSelection(int delta);
    // Shift with the arrows: the selection runs from its anchor to the row delta rows from the shown one.
    void ExtendSelection(int delta);
    // Ctrl+A: every shown row is selected; the shown frame stays (the first row when none is shown).
    void SelectAllRows();
    // The rail's tree under the keyboard: the line delta lines from the chosen one is chosen (Shift: the rail's
    // selection runs to it); folding (-1) folds the chosen node, or goes to its parent when it is folded already;
    // unfolding (+1) unfolds it, or goes to its first child when it is open already.
    void StepRail(int delta, bool extend);
    void FoldRail(int direction);
    // The line of a node among the tree's shown lines, or -1.
    Q_INVOKABLE int RailLineOf(const QObject* node) const;
    FrameTable* Table() { return &m_table; }
    BlinkPlayback* Playback() { return &m_playback; }
    AnnotateActions* Annotate() { return &m_annotate; }
    FrameTable* Results() { return &m_results; }
    int SelectionVersion() const { return m_selectionVersion; }
    Q_INVOKABLE bool IsRowSelected(const QObject* row) const;
    QString VerdictRefusal() const;
    // The room the verdict pill needs for the widest verdict text in that font, so a change of verdict moves none
    // of the buttons beside it.
    Q_INVOKABLE static double VerdictTextRoom(const QFont& font);
    // A click on a row of the frame list, with the keyboard's modifiers (Ctrl adds, Shift extends).
    Q_INVOKABLE void ClickRow(int row, int modifiers);
    // A click on a node of the rail's tree, with the keyboard's modifiers (Ctrl adds, Shift extends); the node
    // clicked (or the first one left selected) is the rail's selected session.
    Q_INVOKABLE void ClickRailNode(QObject* node, int modifiers);
    Q_INVOKABLE bool IsRailNodeSelected(const QObject* node) const;
    int RailSelectionVersion() const { return m_railSelectionVersion; }
    // The rail's nodes selected together, in the rail's order.
    const std::vector<RailNode*>& RailSelection() const { return m_railSelected; }
    // A right click on a line of the rail: the line's menu (none for no line).
    // A right click (or the menu key) on a shown row, in the list, the table or the sheet: the row becomes the
    // selection unless it is already part of it; the result is the frame menu for it (none for no such row).
    Q_INVOKABLE halvorn::app::MenuModel* RequestRailMenu(QObject* node);
    Q_INVOKABLE halvorn::app::MenuModel* RequestRowMenu(int row);
    // The place of a row among the shown rows, or -1.
    Q_INVOKABLE int IndexOfRow(const QObject* row) const;
    // The header panel's "Copy as text": the shown cards on the clipboard, each line ended by CR LF.
    Q_INVOKABLE void CopyHeader() const;
    // The crash card's "Copy report": the report's text on the clipboard (its path when it cannot be read).
    Q_INVOKABLE void CopyCrashReport() const;
    // A double tap on a row: the selected frame is shown in the single-frame view.
    Q_INVOKABLE void OpenSelectedRow();
    // The list splitter: pressed, moved and released at a horizontal position in the window; a lost pointer
    // capture ends the drag too. A press is told the width the pane shows: in a window too narrow for it a pane
    // shows less than it asks for, and the drag moves it from what the user sees.
    Q_INVOKABLE void PressListSplitter(double x, double shownWidth = SplitterDrag::Unnarrowed);
    Q_INVOKABLE void PressInspectorSplitter(double x, double shownWidth = SplitterDrag::Unnarrowed);
    Q_INVOKABLE void PressRailSplitter(double x, double shownWidth = SplitterDrag::Unnarrowed);
    Q_INVOKABLE void MoveSplitter(double x);
    Q_INVOKABLE void EndSplitterDrag() { m_splitter.End(); }
    // A picture with nothing in it, for a picture item whose row is gone.
    Q_INVOKABLE static QImage EmptyPicture() { return {}; }
    // A setting's value as its slider row shows it ("P0", "0.0"), in the user's number format.
    Q_INVOKABLE QString FormatLike(double value, const QString& pattern) const;
    // The colour of a row's brush, for QML, which draws colours rather than brushes.
    Q_INVOKABLE static QColor Colour(const QBrush& brush) { return brush.color(); }

    // Asked on each close of the window before anything shuts down: true holds the close (the guard tries it
    // again itself later).
    void SetCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

signals:
    void SelectedIndexChanged();
    void SelectionChanged();
    void RailSelectionChanged();
    // Ctrl+comma: the window shows the settings window (the open one, when there is one).
    void settingsRequested(); // lower case: QML names its handler onSettingsRequested
    // The window is closing, before its view model shuts down: the tool windows close first.
    void Closing();
    void MosaicRequested();
    // "When to shoot it again…": the window opens the plan's window.
    void PlanRequested(std::shared_ptr<halvorn::app::TargetPlan> plan);
    void CombineRequested(const QStringList& paths);
    void ProjectRequested(const QString& folder);
    void ProjectsRequested();
    void WorkflowsRequested(const QString& target, const QStringList& targets);
    // Ctrl+O, Ctrl+Shift+O and the picker's "Choose root…": the window opens that dialog.
    void browseRequested();
    void openFileRequested();
    void pickerRootRequested();
    // The folder picker's list takes the keyboard (its first row selected when none is), or its filter box when
    // the list is empty.
    void pickerFocusRequested();
    // The keyboard chose the rail's line: the tree scrolls it into view.
    void railLineChosen(int line);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowGeometry::Snapshot Current() const;
    void ShowRestored();
    void TellRoom();
    void GrowToMinimum();
    bool OnKey(const QKeyEvent& key);
    bool PopupOpen() const;
    // Tab and Shift+Tab while the stack card is open go round the card's own controls.
    bool TabInStackCard(const QKeyEvent& key);
    void WatchThresholdDrag(const QEvent& event);
    void TakeKeysOnPress(const QEvent& event);
    KeyRouter::State KeyState() const;
    bool Carry(const KeyRouter::Decision& decision);
    static bool AnyCardOpen(const KeyRouter::State& state);
    static bool ArrowsFree(KeyRouter::Focus focus, const QQuickItem* item);
    void OnClosing();
    void Select(std::vector<FrameRow*> rows);
    void PickFiles(const QStringList& paths);
    void PickRows(const std::vector<FrameRow*>& rows);
    // The interface scale, never 0.
    double Scale() const;

    MainViewModel& m_viewModel;
    AppSettings& m_settings;
    QPointer<QQuickWindow> m_window; // the engine may destroy the window first
    WindowGeometry m_geometry;
    bool m_closed = false;
    std::function<bool()> m_closeGuard;
    FrameTable m_table;
    FrameTable m_results;
    BlinkPlayback m_playback;
    AnnotateActions m_annotate;
    SplitterDrag m_splitter;
    FrameRow* m_anchor = nullptr; // compared by address only: the row may be gone
    bool m_selecting = false;     // the list itself is changing the selected row
    bool m_thresholdDrag = false; // a press inside a slider has not been released yet
    int m_selectionVersion = 0;
    std::vector<RailNode*> m_railSelected; // compared by address only: the rail's rebuild replaces its nodes
    RailNode* m_railAnchor = nullptr;
    int m_railSelectionVersion = 0;
};

} // namespace halvorn::app
