#pragma once

#include "window/UiWatchdog.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QQuickWindow;

namespace halvorn::app {

class EditorOpener;
class MosaicOpener;
class WorkflowOpener;
class MainViewModel;

// A diagnostic window onto the running program for scripts and benchmarks ("--ui-probe FILE"). Every 100 ms the
// UI thread looks for "FILE.request"; when it is there it is removed and FILE written (through "FILE.part"): the
// windows, every named item, the view model's state (its rows when the request holds "rows") and the timing of
// frames and of a 10 ms UI-thread timer (restarted, and the scan's counters zeroed, when the request holds "reset").
// A request line "edit<TAB>PICTURE[<TAB>STARS]" first asks the main window to open the editor on those files; a
// line "get NAME..." adds those view-model properties to the answer's "vm" as hvvm's get reads them; the word
// "counters" adds the scan's counters. The answer's "dialogs" lists the file and folder dialogs; "dialog-accept"
// (with one path a line after it) and "dialog-reject" answer the open one (DialogProbe). The answer's "stalls" are
// the UI watchdog's since the last reset: each time the 10 ms timer came more than 50 ms late, and the code the UI
// thread was in.
class UiProbe : public QObject {
    Q_OBJECT

public:
    static constexpr int PollMs = 100;
    static constexpr int TickMs = 10;

    UiProbe(std::filesystem::path file, MainViewModel& viewModel, QObject* parent = nullptr);

    // The editor window's model joins the answer as "editor" while one is open, with the wall clock of its first
    // frame that shows a picture and the 10 ms timer's lateness while it is open.
    void WatchEditor(const EditorOpener& editor);
    // The workflow window's run joins the answer as "workflow" while one is open (null otherwise), with the 10 ms
    // timer's lateness while it is open.
    void WatchWorkflow(const WorkflowOpener& workflow);
    // The mosaic stitcher's state (its scalars) joins the answer as "mosaic" while one is open (null otherwise),
    // with the 10 ms timer's lateness while it is open.
    void WatchMosaic(const MosaicOpener& mosaic);
    // Starts timing the main window's frames. A request waits while the window is on the screen and the parts its
    // start left out are still being made, so that the answer lists them.
    void Watch(QQuickWindow& window);

    // What a request asks for beyond the windows, items, state and timing.
    struct Asked {
        bool Rows = false;
        bool Counters = false;
        std::vector<std::string> Properties; // the names of "get" lines
        static Asked From(const std::string& request);
    };

    // The answer as it would be written now.
    std::string Answer(bool withRows) const;
    std::string Answer(const Asked& asked) const;

private:
    void Poll();
    // "edit<TAB>PICTURE[<TAB>STARS]" lines ask the main window for the editor on those files, as scripts do; a
    // "close-editor" line closes the editor window as its close button does.
    void RequestEditors(const std::string& asked);
    void OnFrame();
    void OnTick();
    void OnEditorFrame();
    void Reset();

    std::filesystem::path m_file;
    MainViewModel& m_viewModel;
    const EditorOpener* m_editor = nullptr;
    const WorkflowOpener* m_workflow = nullptr;
    const MosaicOpener* m_mosaic = nullptr;
    QPointer<QQuickWindow> m_main;
    QTimer m_poll;
    QTimer m_tick;
    QElapsedTimer m_clock;
    std::optional<double> m_firstFrameEpochMs;
    double m_since = 0;
    std::optional<double> m_lastFrame;
    double m_lastTick = 0;
    std::vector<double> m_frameIntervals;
    std::vector<double> m_stalls;
    std::vector<double> m_scanStalls;
    std::vector<double> m_stackStalls; // the tick's lateness while a stack runs
    std::optional<double> m_editorFirstFrameEpochMs;
    std::vector<double> m_editorStalls;
    std::vector<double> m_workflowStalls;
    std::vector<double> m_mosaicStalls;
    // Named stalls only once a request starting "watch" asks for them: the watchdog interrupts the UI thread with
    // a signal to read its stack, which a run that only checks the window should not have to bear.
    std::optional<UiWatchdog> m_watchdog;
    QThreadPool m_writer; // one thread: answers are written in turn; waited for when the probe goes
};

} // namespace halvorn::app
