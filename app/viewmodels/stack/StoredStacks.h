#pragma once

#include "sky/PlateSolution.h"
#include "stores/StackStore.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/stack/StackAligner.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {
class PictureSolver;
struct PlateSolution;
} // namespace halvorn

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class NightVision;
class SessionGroup;
class ShownStackPanel;
class StackEntries;

// Stored stacks put back on screen (`StoredStacks`): one entry read on the pool and drawn as the stack view draws
// a finished stack, the last few pictures kept by key, the frame set last shown per session remembered, and "Back
// to stack" for the selected row's session. The newest show stays on screen, not the slowest. UI thread.
class StoredStacks final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool IsReading READ IsReading NOTIFY ReadingChanged)
    Q_PROPERTY(QVariantList StackTabs READ StackTabsList NOTIFY TabsChanged)
    Q_PROPERTY(bool CanBlinkStacks READ CanBlinkStacks NOTIFY TabsChanged)
    Q_PROPERTY(int StackBlinkA READ StackBlinkA NOTIFY TabsChanged)
    Q_PROPERTY(int StackBlinkB READ StackBlinkB NOTIFY TabsChanged)

public:
    // The sky solution in a picture file's header; none when it cannot be read or holds none.
    static std::optional<PlateSolution> SolutionOf(const std::string& path);

    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        const NightVision& Night;
        // The selected session, and whether the stack card's run or a scan goes: a stack opened from a card waits
        // for neither.
        const PanelState& State;
        // The window stores whether a stack can be shown again.
        std::function<void(bool)> SetHasStack;
        // The viewer shows one picture (not the grid), for a stack opened from a card.
        std::function<void()> ShowSingleView{};
        // A row of the store was dropped here: the lists of stored stacks are read again.
        std::function<void()> StoreChanged{};
        // The viewer shows pictures at full size: stacks are drawn whole, and fewer are kept.
        std::function<bool()> FullResolution{};
        // Solves a stack opened alone that carries no sky solution (none: such stacks stay unsolved).
        std::shared_ptr<const PictureSolver> Solver{};
        // Annotate is on: the sky of a solved stack is drawn over it (none: never).
        std::function<bool()> ShowsSky{};
    };

    // One tab per frame set 0-3 of the shown session: "Good · 25" or "Rejected · none".
    struct Tab {
        QString Text{};
        int Set = 0;
        bool Exists = false;
        bool IsShown = false;

        bool operator==(const Tab&) const = default;
    };

    static constexpr int ShownSide = 2400;
    static constexpr std::size_t KeptPictures = 4;
    static constexpr std::size_t KeptFullPictures = 2;

    StoredStacks(Needs needs, QObject* parent = nullptr);
    ~StoredStacks() override;

    // Shows one stored stack; `nights` is the all-nights session it was made for, or none. `shown` hears whether it
    // reached the screen (not when a later show took its place).
    void ShowEntry(const StackEntry& entry, SessionGroup* nights = nullptr, std::function<void(bool)> shown = {});
    // A stored stack opened from a card with nothing of it scanned (standalone): shown in the viewer alone, its
    // session made from the card; a card whose file is gone loses its row. Nothing while a stack is made or a scan
    // runs. `target` and `filter` are the card's.
    void OpenStandalone(const StackEntry& entry, const QString& target, const QString& filter);
    // A stored stack picked from a list of them: shown for the selected row's session when it is that session's,
    // else on its own (standalone), so it is never named after a session it does not belong to.
    void ShowStored(const StackEntry& entry, const QString& target, const QString& filter);
    // The stack on screen carries no sky solution: it is solved on the pool against the star database (a stack
    // made before the database was installed, say), and the status line says how it went. Nothing without a
    // database, while the stack is solved already, or when it is not a stored stack.
    void SolveShown();
    // The nights line's "Show": the good-frames stack made of these nights (a row of them is selected first).
    void ShowNightsStack(SessionGroup* nights);
    // The viewer's switches changed: when it went to or from full resolution since the stack on screen was drawn,
    // the session's pictures are dropped and the stack is drawn again at the new size.
    void FollowViewerSize();
    // "Back to stack": the stack of the selected row's session, of the frame set last shown for it, else its newest.
    Q_INVOKABLE void BackToStack();
    // The tab of a frame set clicked (its number as text): that set's stack of the shown session.
    Q_INVOKABLE void SelectStackSet(const QString& set);
    // The tabs and the blink pair follow what is on screen and what is stored (read on the pool; the newest
    // refresh lands).
    void RefreshStackTabs();
    const std::vector<Tab>& StackTabs() const { return m_tabs; }
    QVariantList StackTabsList() const;
    bool CanBlinkStacks() const { return m_canBlink; }
    int StackBlinkA() const { return m_blinkA; }
    int StackBlinkB() const { return m_blinkB; }
    // The pair compared by blinking, the split and the difference; sets outside 0-4 are ignored.
    Q_INVOKABLE void SetBlinkPair(int a, int b);
    Q_INVOKABLE void SwapBlinkPair() { SetBlinkPair(m_blinkB, m_blinkA); }

    // A stack of the session was made again: the pictures of the session's stacks are read and lined up anew.
    void ForgetStackPictures(const std::string& key);

    bool IsReading() const { return m_reading > 0; }

    // How the stack of a key was lined up with its anchor when it was last read (empty: not at all, or unknown).
    QString AlignNoteOf(const std::string& key) const;
    // The key of the stack it was drawn onto, or none.
    std::optional<std::string> AnchorKeyOf(const std::string& key) const;
    // Lines stacks up with their anchor; shared with whatever compares the session's stacks.
    std::shared_ptr<StackAligner> Aligner() const { return m_aligner; }

signals:
    void ReadingChanged();
    void TabsChanged();
    // The user picked a tab: whatever alternates stacks on screen gives way.
    void StackSetChosen();

private:
    // The tabs of the shown session, from each tabbed set's frame count (none: no stack).
    void ShowTabs(const std::vector<std::optional<int>>& frames);
    struct Shown;
    void Display(const StackEntry& entry, const Shown& shown, SessionGroup* nights);

    std::size_t PicturesKept() const;
    // A stack on screen without a sky solution solved on the pool; then the status names it, while it is still
    // the one on screen.
    void SolveEntry(const StackEntry& entry, const QString& named);
    // The status of a standalone stack shown: with sky annotations only while Annotate draws them.
    void TellShown(const QString& named, bool solved);
    // A kept picture of the key is shown with this solution from now on.
    void RememberSolution(const std::string& key, const PlateSolution& solution);
    SessionGroup* StoredSessionOf(const StackEntry& entry, const QString& target, const QString& filter);

    Needs m_needs;
    std::map<std::string, std::unique_ptr<SessionGroup>> m_storedSessions; // base key -> standalone session
    std::deque<std::pair<std::string, std::shared_ptr<const Shown>>> m_pictures; // newest last
    std::map<std::string, int> m_lastShownSets; // session's stack key -> frame set
    std::map<std::string, std::pair<QString, std::optional<std::string>>> m_alignments; // key -> note, anchor key
    std::shared_ptr<StackAligner> m_aligner; // shared with the pool's reads
    std::vector<Tab> m_tabs;
    bool m_canBlink = false;
    int m_blinkA = 0;
    int m_blinkB = 1;
    int m_generation = 0;
    int m_tabsAsked = 0;
    bool m_drawnFull = false; // the pictures kept were drawn at full resolution
    int m_reading = 0;
    std::optional<std::string> m_solving; // the key of the stack being solved
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
