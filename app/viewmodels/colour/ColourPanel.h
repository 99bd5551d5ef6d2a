#pragma once

#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/handoffs/ColourRun.h"
#include "workflow/ColourPicture.h"
#include "workflow/ColourPictureOption.h"
#include "workflow/ColourShortfall.h"
#include "workflow/SessionFacts.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {

class MenuBuilder;

class FrameRow;
class HandOffsPanel;
class PanelState;
class SessionGroup;

// Colour pictures from the mono stacks of one target: which ones the scanned sessions offer (RGB, LRGB, HOO, SHO),
// for the selected frame's target or any other, how deep each red, green and blue stack may go to match the
// others, and the run that makes one and shows it (ShownColour while it is on screen). Built with the hand-offs
// (the sessions and their filter roles), what a run needs, and what it asks the window: the selected row and
// whether a scan or a stack runs. UI thread only.
class ColourPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HasColourOptions READ HasColourOptions NOTIFY HasColourOptionsChanged)
    Q_PROPERTY(bool ColourRunning READ ColourRunning NOTIFY ColourRunningChanged)
    Q_PROPERTY(double ColourProgress READ ColourProgress NOTIFY ColourProgressChanged)
    // The colour picture on screen: palette, target, caption, frames and size; empty while none is shown.
    Q_PROPERTY(QVariantMap Picture READ PictureMap NOTIFY ShownColourChanged)

public:
    struct Needs {
        HandOffsPanel& HandOffs;
        // The selected row, and whether a scan or a stack runs; the panel publishes its own run there.
        PanelState& State;
        ColourRun::Needs Run;
    };

    explicit ColourPanel(Needs needs, QObject* parent = nullptr);
    ~ColourPanel() override;

    // Every colour picture the scan offers, target by target; only the sessions of the target (trimmed, ignoring
    // case) when one is given. The options point into the rows: use them before the sessions are rebuilt.
    std::vector<ColourPictureOption> ColourOptions(const std::optional<QString>& target = std::nullopt) const;
    // The options these sessions offer (the sessions of a rail line).
    std::vector<ColourPictureOption> ColourOptionsOf(const std::vector<SessionGroup*>& sessions) const;
    // The options of the selected frame's target; empty without one.
    std::vector<ColourPictureOption> ColourOptionsForSelected() const;
    // The pictures too few frames keep back, of these sessions or of the selected frame's target.
    std::vector<ColourShortfall> ShortfallsOf(const std::vector<SessionGroup*>& sessions) const;
    std::vector<ColourShortfall> ShortfallsForSelected() const;
    // A colour picture can be made now for the selected frame's target.
    bool HasColourOptions() const { return m_hasColourOptions; }

    // Makes a colour picture and, when the request says so, shows it. Refused with a status while a scan, a stack
    // or another colour picture runs, and without the stack store. False when it did not start.
    bool BuildColourPicture(ColourRun::Request request);
    // The menus' entry: the option as it is, with every frame, or with red, green and blue matched in depth.
    bool MakeColourPicture(const ColourPictureOption& option);
    // The colour section of the selected frame's menu: one entry per option ("HOO (Ha + OIII)…") with its side
    // buttons ("All frames", "Match SNR" where matching changes something); MakeColour starts one.
    Q_INVOKABLE QVariantList ColourMenu() const;
    // The entries of a list of options: "<target>: " leads each text when they are of two targets or more.
    static QVariantList MenuEntries(const std::vector<ColourPictureOption>& options, bool enabled);
    Q_INVOKABLE void MakeColour(int index, bool allFrames, bool matchSnr);
    // The same entries as a section of a menu: a "Color picture" heading and a row per picture, its side buttons on
    // the row; when the target offers none but too few frames of a filter keep pictures back, those pictures
    // disabled and the reason under them.
    void AddMenuSection(MenuBuilder& menu);
    // The same for the sessions of a rail line, whatever frame is selected.
    void AddMenuSection(MenuBuilder& menu, const std::vector<SessionGroup*>& sessions);
    // A colour picture whose every role's stack is stored, and whether it is the one on screen.
    struct ReadyPicture {
        ColourPictureOption Option{};
        bool Shown = false;
    };
    // The pictures of the scanned targets that can be made from stored stacks alone, ordered by target (good
    // frames, then all frames where frames were rejected); empty without the stack store.
    std::vector<ReadyPicture> ColourPicturesReady() const;
    // The Stacks menu's colour entries: "● " for the one on screen, the target when `showAll`, the palette's name
    // and " · all frames"; MakeReady makes one of them.
    Q_INVOKABLE QVariantList ReadyMenu(bool showAll) const;
    Q_INVOKABLE void MakeReady(int index);
    // Draws the picture on screen again at the preview's side (after the full-resolution switch changed).
    void Redraw();
    // Esc while a colour picture is made.
    Q_INVOKABLE void CancelColour();
    // Stops a run; the runner joins it on shutdown.
    void Shutdown();

    bool ColourRunning() const { return m_run != nullptr; }
    double ColourProgress() const { return m_run ? m_run->Progress() : 0; }
    // The colour picture on screen; none while the screen shows a frame or another stack.
    const ColourPicture* ShownColour() const { return m_shown.get(); }
    // The same, held for work that outlives the call.
    std::shared_ptr<const ColourPicture> ShownColourPicture() const { return m_shown; }
    // The name Save suggests for the picture on screen ("NGC_7000_HOO.jpg"); empty without one.
    Q_INVOKABLE QString SuggestedFileName() const;
    // Saves the picture on screen by the path's extension: a picture's (PictureFile: JPEG, JPEG XL, PNG, 16-bit
    // TIFF), else FITS of its linear planes; off the UI thread, through "<path>.part".
    Q_INVOKABLE void SaveColour(const QString& path);
    bool IsSaving() const { return m_saving > 0; }
    // The editor's source of the picture on screen (its linear planes, the picture layer's own look, fitted at
    // full resolution, its stacks as inputs, the target's other pictures as stars choices), made by the function
    // off the UI thread; an empty function without a picture.
    std::function<EditorSource()> EditorSourceMaker(const std::string& temporary, std::optional<PlateSolution> plate);
    // The stored stack files a picture is combined from (its palette's sessions, its frame set), each once.
    std::vector<std::string> ColourStackFiles(const ColourPicture& picture) const;
    QVariantMap PictureMap() const;
    // How the last run ended; none before the first.
    const std::optional<ColourRun::Ended>& LastRun() const { return m_last; }
    int RunsStarted() const { return m_runsStarted; }

    // Looks again after a change of the selection, the sessions, their filter types or the work that runs.
    void Refresh();

signals:
    void HasColourOptionsChanged();
    void ColourRunningChanged();
    void ColourProgressChanged();
    void ShownColourChanged();
    // A run stored stacks or a picture: the lists of stored stacks follow.
    void StacksStored();

private:
    // Hands whether a colour picture is being made to the shared state, before the panel tells of a change.
    void PublishRunning();
    // A scan or a stack (this panel's own among them) runs: no other colour picture starts.
    bool Busy() const;
    // The facts of every scanned session, or of one target's (trimmed, ignoring case).
    std::vector<SessionFacts> TargetFacts(const std::optional<QString>& target) const;
    void RunEnded(ColourRun::Ended ended);
    // Another picture offered to the editor for its stars: made on the UI thread when the editor asks, without
    // showing it, and read back from its stored file on the editor's thread.
    StarsChoice StarsChoiceOf(const ColourPictureOption& option);
    // Makes the option of that index among these, with every frame or with red, green and blue matched in depth.
    void MakeOf(const std::vector<ColourPictureOption>& options, int index, bool allFrames, bool matchSnr);

    Needs m_needs;
    bool m_hasColourOptions = false;
    std::unique_ptr<ColourRun> m_run;
    std::unique_ptr<ColourRun> m_spent; // the run that just ended, let go once its call stack has unwound
    std::shared_ptr<const ColourPicture> m_shown;
    int m_saving = 0;
    std::optional<ColourRun::Ended> m_last;
    int m_runsStarted = 0;
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
};

} // namespace halvorn::app
