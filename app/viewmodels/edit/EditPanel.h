#pragma once

#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/records/ShownStackFile.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace halvorn {
struct PictureWithStars;
}

namespace halvorn::app {

// The editor's door in the main window: whether Edit… is offered, the picture it takes (the stack on screen, or in
// viewer mode the selected frame file), and picture files handed in from outside (TIFF) with the stars file found
// beside them. Files are read on the pool; the source is made and handed on on the UI thread, or the reason in the
// status line. UI thread only.
class EditPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool CanEdit READ CanEdit NOTIFY CanEditChanged)
    Q_PROPERTY(bool ShowMosaicAndOpenWith READ ShowMosaicAndOpenWith NOTIFY ShowMosaicAndOpenWithChanged)

public:
    using SourceSink = std::function<void(std::optional<EditorSource>)>;
    using SourceMaker = std::function<EditorSource()>;

    // What the hand-off reads of the window; the stack side fills its three answers once it shows stacks.
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        // The viewer mode, the selected frame's file, and whether any stack is being made.
        const PanelState& State;
        std::function<bool()> StackDiffShown;
        // The stack on screen, or none while no stack is shown.
        std::function<std::optional<ShownStackFile>()> ShownStack;
        // Hands a ready source to the editor (the window opens it, or says the editor is open).
        std::function<void(EditorSource)> RequestEditor;
        // The folder for the editor's temporary files: the stack store's, else "Veldrin" in the system's
        // temporary folder (DefaultTemporaryDirectory).
        std::function<std::string()> TemporaryDirectory;
        // The colour picture on screen as the editor takes it, made off the UI thread; an empty function while
        // none is on screen.
        std::function<SourceMaker(const std::string& temporary)> ShownColour{};
    };

    explicit EditPanel(Needs needs, QObject* parent = nullptr);

    // The picture layer's look when no stars file came with the picture: neutral, with the build-up view's
    // "Normal" stretch.
    static LayerLook PlainLook();
    // The source of a picture file read with its companion stars file; or, given unbalanced, of the file read but
    // not balanced yet, or given toRead, of the file still to be read (read is then empty).
    static EditorSource SourceOfFile(const std::string& path, PictureWithStars read, const std::string& temporary,
                                     std::shared_ptr<StackRead> unbalanced = {},
                                     std::optional<StackToRead> toRead = {});

    bool CanEdit() const;
    bool ShowMosaicAndOpenWith() const { return !m_needs.State.ViewerMode(); }
    QString TemporaryDirectory() const { return QString::fromStdString(m_needs.TemporaryDirectory()); }
    // "Veldrin" in the system's temporary folder, as it is now (the user may move it).
    static std::string DefaultTemporaryDirectory();

    // The source of what is on screen; `done` gets it on the UI thread, or nothing with the reason in the status.
    void PrepareEditorAsync(SourceSink done);
    // Whether a picture is being read for the editor.
    bool IsReading() const { return m_reading > 0; }
    // Reads a picture file with its stars file beside it and hands the source to the editor.
    Q_INVOKABLE void OpenTiffInEditorAsync(const QString& path);
    // The window's selection, viewer mode or stack changed: CanEdit and the mosaic switch follow.
    void Refresh();
    // Edit… clicked: the window prepares the picture on screen and opens the editor (EditAsked).
    Q_INVOKABLE void AskToEdit() { emit EditAsked(); }

signals:
    void EditAsked();
    void CanEditChanged();
    void ShowMosaicAndOpenWithChanged();

private:
    // The selected frame's file, or empty without a selection.
    std::string SelectedFile() const;
    void ReadFile(const std::string& path, SourceSink done);
    void ReadStack(const ShownStackFile& stack, SourceSink done);
    void MakeColour(SourceMaker make, SourceSink done);

    Needs m_needs;
    bool m_canEdit = false;
    bool m_showMosaic = true;
    int m_reading = 0;
};

} // namespace halvorn::app
