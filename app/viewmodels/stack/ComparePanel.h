#pragma once

#include "stores/StackStore.h"
#include "viewmodels/common/StatusReport.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class NightVision;
class SessionGroup;
class ShownStackPanel;
class StackEntries;
class StoredStacks;
class TimerFactory;
class UiTimer;

// Two stacks of the shown session side by side in time or space (`Compare`): blinking between the pair of
// StoredStacks every 0.7 s, a split view with a divider, and the difference of the second from the first on the
// same pixels. The three exclude each other; each turns off when asked again. Files are read on the pool. UI thread.
class ComparePanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool StackBlinking READ StackBlinking NOTIFY BlinkingChanged)
    Q_PROPERTY(bool StackSplitVisible READ StackSplitVisible NOTIFY SplitChanged)
    Q_PROPERTY(double StackSplitPosition READ StackSplitPosition WRITE SetStackSplitPosition NOTIFY SplitChanged)
    Q_PROPERTY(QString StackSplitLeft READ StackSplitLeft NOTIFY SplitChanged)
    Q_PROPERTY(QString StackSplitRight READ StackSplitRight NOTIFY SplitChanged)
    Q_PROPERTY(QImage StackSplitPicture READ StackSplitPicture NOTIFY SplitChanged)
    Q_PROPERTY(bool StackDiffShown READ StackDiffShown NOTIFY DifferenceChanged)
    Q_PROPERTY(QImage DifferencePicture READ DifferencePicture NOTIFY DifferenceChanged)
    Q_PROPERTY(QString DifferenceNote READ DifferenceNote NOTIFY DifferenceChanged)
    // Why the last Difference asked for could not be shown; empty once one is shown or the pair changes.
    Q_PROPERTY(QString DifferenceProblem READ DifferenceProblem NOTIFY DifferenceChanged)
    Q_PROPERTY(bool IsComparing READ IsComparing NOTIFY BusyChanged)
    Q_PROPERTY(QString StackComparison READ StackComparison NOTIFY ComparisonChanged)
    Q_PROPERTY(bool HasStackComparison READ HasStackComparison NOTIFY ComparisonChanged)
    Q_PROPERTY(bool IsComparingStacks READ IsComparingStacks NOTIFY ComparisonChanged)
    Q_PROPERTY(bool CanCompareStacks READ CanCompareStacks NOTIFY ComparisonChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        StatusReport Status;
        StackEntries& Entries;
        ShownStackPanel& Shown;
        StoredStacks& Stored;
        const NightVision& Night;
        TimerFactory& Timers;
        // Whether the stack card's run goes.
        const PanelState& State;
        // The session the stack card is about (none: no card, no comparison table).
        std::function<SessionGroup*()> CardSession;
    };

    static constexpr int BlinkMilliseconds = 700;
    static constexpr int DifferenceSide = 2400;

    ComparePanel(Needs needs, QObject* parent = nullptr);
    ~ComparePanel() override;

    Q_INVOKABLE void ToggleStackBlink();
    Q_INVOKABLE void StopStackBlink();
    Q_INVOKABLE void ToggleStackSplit();
    Q_INVOKABLE void ToggleStackDiff();
    Q_INVOKABLE void HideDifference();

    bool StackBlinking() const { return m_timer != nullptr; }
    bool StackSplitVisible() const { return !m_splitPicture.isNull(); }
    double StackSplitPosition() const { return m_splitPosition; }
    void SetStackSplitPosition(double position);
    const QString& StackSplitLeft() const { return m_splitLeft; }
    const QString& StackSplitRight() const { return m_splitRight; }
    const QImage& StackSplitPicture() const { return m_splitPicture; }
    bool StackDiffShown() const { return m_diffShown; }
    const QImage& DifferencePicture() const { return m_diffPicture; }
    const QString& DifferenceNote() const { return m_diffNote; }
    const QString& DifferenceProblem() const { return m_diffProblem; }
    // The frame sets of the difference on screen, the one taken away first; none while no difference is shown.
    std::optional<std::pair<int, int>> DifferenceSets() const {
        return m_diffShown ? std::optional(m_diffSets) : std::nullopt;
    }
    // The last difference's flux of B relative to A and its noise in ADU.
    double DifferenceGain() const { return m_diffGain; }
    double DifferenceSigma() const { return m_diffSigma; }
    bool IsComparing() const { return m_busy > 0; }

    // The comparison table: every stored stack of the card's session measured and set against the first.
    Q_INVOKABLE void CompareStacks();
    const QString& StackComparison() const { return m_comparison; }
    bool HasStackComparison() const { return !m_comparison.isEmpty(); }
    bool IsComparingStacks() const { return m_comparingStacks; }
    bool CanCompareStacks() const { return m_canCompare; }
    // The card opened on a session, or its stacks changed: the table is cleared or kept, the button follows.
    void OnCardOpened();
    void UpdateCanCompare();
    // Puts a stack of the card's session on screen so its stacks can be compared; fewer than two are refused.
    Q_INVOKABLE void OpenStackComparison();

    // The explanation under a difference of set b from set a, b's flux `gain` times a's and its noise `sigma`.
    static QString NoteOf(int a, int b, double gain, double sigma);

signals:
    void BlinkingChanged();
    void SplitChanged();
    void DifferenceChanged();
    void BusyChanged();
    void ComparisonChanged();

private:
    struct Pair {
        SessionGroup* Session = nullptr;
        StackEntry First{};
        StackEntry Second{};
    };
    // The shown session's stacks of the pair, or none with the reason in the status (silently without a stack).
    std::optional<Pair> PreparePair();
    SessionGroup* NightsOf(SessionGroup* session) const;
    void BlinkTick();
    void ClearSplit();

    Needs m_needs;
    std::unique_ptr<UiTimer> m_timer; // present only while blinking
    std::unique_ptr<UiTimer> m_stoppedTimer;
    std::string m_blinkSessionKey;
    SessionGroup* m_blinkNights = nullptr;
    QImage m_splitPicture;
    QString m_splitLeft;
    QString m_splitRight;
    double m_splitPosition = 0.5;
    QImage m_diffPicture;
    QString m_diffNote;
    QString m_diffProblem;
    double m_diffGain = 1;
    double m_diffSigma = 0;
    QString m_diffKey; // the stack on screen when the difference was made
    std::pair<int, int> m_diffSets{};
    bool m_diffShown = false;
    int m_busy = 0;
    QString m_comparison;
    bool m_comparingStacks = false;
    bool m_canCompare = false;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
