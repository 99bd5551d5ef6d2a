#pragma once

#include "common/NumberCulture.h"
#include "viewmodels/combine/CombineStacksViewModel.h"
#include "window/ClosedWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class EditorOpener;
class NightVision;
class WindowIncubation;

// Keeps the program's one "Color picture from stacks" window, on its own model and services. A request opens it
// beside its owner at the interface scale, built between frames; a request while it is open brings it to the front
// and adds the files (while it is being built, its model takes them).
// A finished combination goes to the editor (or, with the editor open, brings that one to the front with an
// error) and the window closes; closing cancels a running combination. UI thread only.
class CombineOpener : public QObject {
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    using ScaleSource = std::function<double()>;
    using TextSource = std::function<std::string()>;
    static constexpr auto EditorOpenText = "The editor is open: close it to edit the color picture.";
    static constexpr int TrimDelayMs = 1500;

    struct Needs {
        const NightVision& Night;
        NumberCulture Culture;
        StatusSink Status;
        ScaleSource Scale;
        // The folder for the editor's temporary files.
        TextSource TemporaryDirectory;
        // Runs after every combination handed on, whether the editor took it or not (the ticked stacks untick).
        std::function<void()> Combined;
    };

    CombineOpener(QQmlEngine& engine, EditorOpener& editor, Needs needs, QObject* parent = nullptr);
    ~CombineOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // Opens the window with the files (described and added at once), or adds them to the open one or the one being
    // built. The window is built between frames and shows once built (CombineShown); true when its making started.
    bool Open(std::vector<std::string> files);
    bool IsOpen() const { return m_window != nullptr; }
    QQuickWindow* Window() const { return m_window; }
    CombineStacksViewModel* Model() const { return m_model; }

signals:
    void CombineShown();
    void CombineClosed();

private:
    struct CombineParts;
    void Build();
    void Show(QQuickWindow& window, std::shared_ptr<CombineParts> parts);
    void HandOn(const CombinedStacks& combined);
    void OnClosed();

    QQmlEngine& m_engine;
    EditorOpener& m_editor;
    Needs m_needs;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    CombineStacksViewModel* m_model = nullptr;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    std::shared_ptr<CombineParts> m_opening;    // the model of a window being built
    std::unique_ptr<WindowIncubation> m_incubation;
    ClosedWindows m_closed;
};

} // namespace halvorn::app
