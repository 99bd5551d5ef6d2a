#pragma once

#include "colour/ColourPalette.h"
#include "services/ExternalApp.h"
#include "sky/PlateSolution.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/StatusReport.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace halvorn::app {

class NightVision;
class SessionGroup;

// The stack on screen in place of the frame: its picture, the badge, tag, title and detail line that name it in
// the colour of its frame set, the frames it left out, and the way back to the frame. UI thread.
class ShownStackPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool StackShown READ StackShown NOTIFY ShownChanged)
    Q_PROPERTY(QImage Picture READ Picture NOTIFY ShownChanged)
    Q_PROPERTY(QString ShownStackKey READ ShownStackKey NOTIFY ShownChanged)
    Q_PROPERTY(int ShownStackSet READ ShownStackSet NOTIFY ShownChanged)
    Q_PROPERTY(QString ShownStackTitle READ ShownStackTitle NOTIFY ShownChanged)
    Q_PROPERTY(QString ShownStackDetail READ ShownStackDetail NOTIFY ShownChanged)
    Q_PROPERTY(QString ShownStackBadge READ ShownStackBadge NOTIFY ShownChanged)
    Q_PROPERTY(QString ShownStackTag READ ShownStackTag NOTIFY ShownChanged)
    Q_PROPERTY(QColor ShownStackAccent READ ShownStackAccent NOTIFY ShownChanged)
    Q_PROPERTY(QColor ShownStackSoft READ ShownStackSoft NOTIFY ShownChanged)
    Q_PROPERTY(QStringList StackNotUsed READ StackNotUsed NOTIFY ShownChanged)
    Q_PROPERTY(QString StackNotUsedText READ StackNotUsedText NOTIFY ShownChanged)
    Q_PROPERTY(QString StackNotUsedRemedy READ StackNotUsedRemedy NOTIFY ShownChanged)
    Q_PROPERTY(QString BackFromStackText READ BackFromStackText NOTIFY ShownChanged)
    Q_PROPERTY(QString BackFromStackTip READ BackFromStackTip NOTIFY ShownChanged)
    // A stored stack is on screen with nothing of it scanned (opened from a card): the viewer shows it as it would
    // a selected frame, and the way back leads to the start page.
    Q_PROPERTY(bool ShowingStandaloneStack READ ShowingStandaloneStack NOTIFY ShownChanged)
    Q_PROPERTY(bool ViewerHasPicture READ ViewerHasPicture NOTIFY ShownChanged)
    Q_PROPERTY(bool FrameActionsVisible READ FrameActionsVisible NOTIFY ShownChanged)
    Q_PROPERTY(bool CanReturnToStack READ CanReturnToStack NOTIFY ShownChanged)
    // "Open with": its heading, the outside programs found and the note when there are none.
    Q_PROPERTY(QString OpenWithHeading READ OpenWithHeading NOTIFY ShownChanged)
    Q_PROPERTY(QStringList OpenWithApps READ OpenWithApps CONSTANT)
    Q_PROPERTY(QString OpenWithNote READ OpenWithNote CONSTANT)

public:
    struct Needs {
        const NightVision& Night;
        // The selection (its session, the frame's file for "Open with") and the viewer mode.
        const PanelState& State;
        // Puts the selected frame back on screen.
        std::function<void()> ShowSelectedFrame;
        // "Open with": the outside programs found, the stored file of the stack on screen ("" without one) and
        // where it reports.
        std::vector<ExternalApp> Apps{};
        std::function<std::string()> ShownStackPath{};
        StatusReport Status{};
        // The frame sets of the difference of two stacks shown in place of the stack on screen (the second minus
        // the first); none while there is none.
        std::function<std::optional<std::pair<int, int>>()> DifferenceSets{};
    };

    ShownStackPanel(Needs needs, QObject* parent = nullptr);

    // Shows a stack: its picture, the sky solution of its reference (kept only with WCS), its caption (the
    // left-out lines after U+001F become StackNotUsed), its frame set, the all-nights session it was made for
    // (none: the selected row's), its stack key and the frames it used.
    void DisplayStack(QImage picture, std::optional<PlateSolution> solution, const QString& caption, int set,
                      SessionGroup* nightsSession, const QString& key, int frames);
    // What names a colour picture on screen.
    struct ColourFacts {
        ColourPalette Palette = ColourPalette::Rgb;
        QString Target{};
        bool AllFrames = false;
        int Frames = 0;
    };
    // Shows a colour picture as the stack on screen, under its store key.
    void DisplayColour(QImage picture, std::optional<PlateSolution> solution, const QString& caption,
                       const QString& key, ColourFacts facts);
    // The stack on screen is a colour picture.
    bool ShowingColour() const { return StackShown() && m_colour.has_value(); }
    // Back to the frame ("Back to frame"), or out of a standalone stack ("Back to start").
    Q_INVOKABLE void ShowFrame();
    // The stack about to be shown stands alone: nothing of it is scanned.
    void BeginStandalone();
    // Leaves a standalone stack: nothing is on screen any more; nothing happens outside standalone mode.
    void CloseStandaloneStack();
    bool ShowingStandaloneStack() const { return m_standalone; }
    // The viewer has something to show: a selected frame, or a standalone stack.
    bool ViewerHasPicture() const { return m_standalone || m_needs.State.HasSelection(); }

    bool StackShown() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    const QString& ShownStackKey() const { return m_key; }
    int ShownStackSet() const { return m_set; }
    QString ShownStackTitle() const;
    QString ShownStackDetail() const { return StackShown() ? m_caption : QString(); }
    QString ShownStackBadge() const;
    QString ShownStackTag() const;
    QColor ShownStackAccent() const;
    QColor ShownStackSoft() const;
    const QStringList& StackNotUsed() const { return m_notUsed; }
    QString StackNotUsedText() const;
    // What to do about the frames left out for sharing too few stars with the reference; empty when none was.
    QString StackNotUsedRemedy() const;
    QString BackFromStackText() const;
    QString BackFromStackTip() const;
    bool FrameActionsVisible() const {
        return m_needs.State.HasSelection() && !StackShown() && !m_needs.State.ViewerMode();
    }
    // A stack was shown and the frame is on screen now: "Back to stack" is offered.
    bool CanReturnToStack() const { return m_hasStack && !StackShown(); }
    // Whether a stored stack can be shown again (none after the one asked for could not be read).
    void SetHasStack(bool on);
    // A difference came on screen or went: the badge, tag and colours follow.
    void FollowDifference();
    const std::optional<PlateSolution>& ShownSolution() const { return m_solution; }
    // A sky solution found later for the stack on screen under that key (kept only with WCS).
    void SetShownSolution(const QString& key, const PlateSolution& solution);

    // "OPEN THE STACK IN" while a stack is shown, else "OPEN THE FRAME IN".
    QString OpenWithHeading() const;
    QStringList OpenWithApps() const;
    // "Neither PixInsight nor Siril was found on this computer." when none was; else empty.
    QString OpenWithNote() const;
    // The file "Open with" hands on: the stack on screen's file, else the selected frame's; none with the reason
    // in `error`.
    std::optional<std::string> OpenWithPath(QString& error) const;
    // Why there is nothing to hand on; empty when there is a file.
    Q_INVOKABLE QString OpenWithReason() const;
    // Hands the file to the program of that index in OpenWithApps and says so on the status line.
    Q_INVOKABLE void OpenWithAsync(int index);
    // While a stack is shown, its all-nights session when it has one, else the selected row's session.
    SessionGroup* ShownStackSession() const;

    // The colour of a frame set (0-3) and the same at a low alpha, through night vision; the neutral colour for
    // any other set.
    Q_INVOKABLE QColor Accent(int set) const;
    QColor Soft(int set) const;
    // The session that joins the given ones (ordered by night, then key); one session is itself. The new session
    // is parented to `parent`.
    static SessionGroup* AllNights(std::vector<SessionGroup*> sessions, QObject* parent);

signals:
    void ShownChanged();
    // A standalone stack was closed: what lists stored stacks may read them again.
    void StandaloneClosed();

private:
    std::optional<std::pair<int, int>> Difference() const;

    Needs m_needs;
    QImage m_picture;
    std::optional<PlateSolution> m_solution;
    QString m_caption;
    QString m_key;
    int m_set = 0;
    int m_frames = 0;
    SessionGroup* m_nights = nullptr;
    QStringList m_notUsed;
    std::optional<ColourFacts> m_colour;
    bool m_hasStack = false;
    bool m_standalone = false;
};

} // namespace halvorn::app
