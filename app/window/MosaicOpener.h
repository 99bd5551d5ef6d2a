#pragma once

#include "viewmodels/common/QtServices.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "window/ClosedWindows.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace halvorn::app {

class WindowIncubation;

// Keeps the program's one mosaic stitcher window. A request makes its own model (and the model's own services, so
// closing it waits for its work alone) at once and then, between frames, the window beside its owner, shown once
// built; a request while it is open or being built brings it to the front, adds the files and refuses a recipe.
// Closing the window cancels its job; the model goes with the window, once its recipe is written. A window still being built when the stitcher
// is closed or the program ends is dropped. UI thread only.
class MosaicOpener : public QObject {
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString& text, bool isError)>;
    using ScaleSource = std::function<double()>;
    static constexpr auto OpenText = "The Mosaic Stitcher is open: close it to stitch another mosaic again.";

    using EditorSink = std::function<void(std::function<EditorSource()> makeSource)>;

    MosaicOpener(QQmlEngine& engine, std::function<MosaicServices()> services, StatusSink status, ScaleSource scale,
                 EditorSink editor, QObject* parent = nullptr);
    ~MosaicOpener() override;

    void SetOwner(QQuickWindow* owner) { m_owner = owner; }
    // What the stitcher's "Mosaic workflow…" calls with its panels' target names; none hides it.
    void SetWorkflowOpener(MosaicSetup::WorkflowOpener opener) { m_openWorkflow = std::move(opener); }
    // The scanned targets and stored stacks the stitcher's target picker offers.
    void SetSourceChoices(std::function<std::vector<MosaicSourceChoice>()> choices) {
        m_sourceChoices = std::move(choices);
    }
    // Opens the stitcher with the files (or a recipe to stitch again), shown once built (MosaicShown): true when
    // its making started.
    bool Open(std::vector<std::string> files, std::optional<MosaicRecipe> recipe);
    // Opens the stitcher in fine-tune mode on a workflow step's mosaic, standing over `owner` (the workflow
    // window); an open stitcher is closed first, which hands its own fine-tune back. True when its making started.
    bool OpenFineTune(MosaicSetup setup, QQuickWindow* owner);
    // Closes the window (a fine-tune goes back to its step first) or drops the one being built; nothing when none
    // is open.
    void Close();
    // Whether the window is shown (built); IsOpening while it is being built.
    bool IsOpen() const { return m_window != nullptr; }
    bool IsOpening() const { return m_opening != nullptr; }
    QQuickWindow* Window() const { return m_window; }
    // The shown window's model, or the model of the one being built.
    MosaicViewModel* Model() const;

signals:
    void MosaicShown();
    void MosaicClosed();
    // The stitcher's newest recipe is written with its picture, maybe after the window closed.
    void RecipeSaved();

private:
    struct MosaicParts;
    bool Make(MosaicSetup setup, QQuickWindow* owner);
    void Build();
    void Show(QQuickWindow& window, std::shared_ptr<MosaicParts> parts);
    void OnClosed();

    QQmlEngine& m_engine;
    std::function<MosaicServices()> m_services;
    StatusSink m_status;
    ScaleSource m_scale;
    EditorSink m_editor;
    MosaicSetup::WorkflowOpener m_openWorkflow;
    std::function<std::vector<MosaicSourceChoice>()> m_sourceChoices;
    QPointer<QQuickWindow> m_owner;
    QPointer<QQuickWindow> m_window;
    MosaicViewModel* m_model = nullptr;
    std::unique_ptr<QQmlComponent> m_component; // the window's QML, loaded off the UI thread and kept
    std::shared_ptr<MosaicParts> m_opening;     // the model of a window being built
    QPointer<QQuickWindow> m_openingOwner;
    std::unique_ptr<WindowIncubation> m_incubation;
    ClosedWindows m_closed;
};

} // namespace halvorn::app
