#pragma once

#include "stores/LightProfile.h"
#include "stores/MasterKind.h"
#include "stores/MasterMatch.h"
#include "viewmodels/masters/MasterChoice.h"
#include "viewmodels/records/MasterPlan.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

class PanelState;
class AsyncRunner;
class FrameRow;
class MasterLibrary;
class MastersNearFrames;
class NightMastersRow;
class NightMastersStore;
class SessionGroup;
class SettingsSaver;

// The calibration masters of the stack card (`Masters`): for each kind the masters the library knows for the
// frames, the recommended ones chosen and explained in the hint; a master added by hand, a folder searched, the
// masters near the frames found when the card opens; for a stack over several nights the masters of every night.
// UI thread; header reads, folder scans and the library's writes run on the pool.
class MastersPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList DarkChoices READ DarkChoices NOTIFY ChoicesChanged)
    Q_PROPERTY(QVariantList FlatChoices READ FlatChoices NOTIFY ChoicesChanged)
    Q_PROPERTY(QVariantList DarkFlatChoices READ DarkFlatChoices NOTIFY ChoicesChanged)
    Q_PROPERTY(QVariantList BiasChoices READ BiasChoices NOTIFY ChoicesChanged)
    Q_PROPERTY(int SelectedDarkIndex READ SelectedDarkIndex WRITE SetSelectedDarkIndex NOTIFY ChoicesChanged)
    Q_PROPERTY(int SelectedFlatIndex READ SelectedFlatIndex WRITE SetSelectedFlatIndex NOTIFY ChoicesChanged)
    Q_PROPERTY(int SelectedDarkFlatIndex READ SelectedDarkFlatIndex WRITE SetSelectedDarkFlatIndex NOTIFY ChoicesChanged)
    Q_PROPERTY(int SelectedBiasIndex READ SelectedBiasIndex WRITE SetSelectedBiasIndex NOTIFY ChoicesChanged)
    Q_PROPERTY(QString MasterHint READ MasterHint NOTIFY HintChanged)
    Q_PROPERTY(bool IsFindingMasters READ IsFindingMasters NOTIFY BusyChanged)
    Q_PROPERTY(bool StackIsMultiNight READ StackIsMultiNight NOTIFY NightsChanged)
    Q_PROPERTY(QList<QObject*> StackNights READ StackNightObjects NOTIFY NightsChanged)
    Q_PROPERTY(QString SuggestedFolder READ SuggestedFolder NOTIFY ChoicesChanged)

public:
    struct Needs {
        AsyncRunner& Runner;
        SettingsSaver& Settings;
        // None without a scan database.
        std::function<MasterLibrary*()> Library;
        std::function<NightMastersStore*()> Nights;
        std::function<const std::vector<FrameRow*>&()> StackFrames;
        // The session the card stacks (an all-nights session for a stack over several nights).
        std::function<SessionGroup*()> Session;
        std::function<bool()> StackVisible;
        // Whether the stack card's run goes.
        const PanelState& State;
        std::function<void(const QString&)> SetProblem;
    };

    MastersPanel(Needs needs, QObject* parent = nullptr);
    ~MastersPanel() override;

    // The card opened: the lists refilled with the recommended masters chosen, then the masters near the frames
    // sought.
    void OnCardOpened();
    // The card's frames changed (another frame set): the lists and the nights follow.
    void OnFramesChanged();

    // Lets the program choose every master again (and forgets the choices of the stack's nights).
    Q_INVOKABLE void AutoAssignMasters();
    // A master file of a kind (0 dark, 1 flat, 2 dark flat, 3 bias) picked by the user; its header is read first.
    Q_INVOKABLE void AddMaster(int kind, const QString& path);
    // A folder picked by the user, searched for masters.
    Q_INVOKABLE void FindMasters(const QString& folder);

    QVariantList DarkChoices() const { return ListOf(MasterKind::Dark); }
    QVariantList FlatChoices() const { return ListOf(MasterKind::Flat); }
    QVariantList DarkFlatChoices() const { return ListOf(MasterKind::DarkFlat); }
    QVariantList BiasChoices() const { return ListOf(MasterKind::Bias); }
    int SelectedDarkIndex() const { return m_selected[Index(MasterKind::Dark)]; }
    int SelectedFlatIndex() const { return m_selected[Index(MasterKind::Flat)]; }
    int SelectedDarkFlatIndex() const { return m_selected[Index(MasterKind::DarkFlat)]; }
    int SelectedBiasIndex() const { return m_selected[Index(MasterKind::Bias)]; }
    void SetSelectedDarkIndex(int index) { Pick(MasterKind::Dark, index); }
    void SetSelectedFlatIndex(int index) { Pick(MasterKind::Flat, index); }
    void SetSelectedDarkFlatIndex(int index) { Pick(MasterKind::DarkFlat, index); }
    void SetSelectedBiasIndex(int index) { Pick(MasterKind::Bias, index); }
    // The user's pick in a kind's list; an index outside the list does nothing.
    void Pick(MasterKind kind, int index);
    // Picks the entry of that path, or "None" for none; false when the list has no such master.
    bool PickPath(MasterKind kind, const std::optional<std::string>& path);

    const std::vector<MasterChoice>& Choices(MasterKind kind) const { return m_choices[Index(kind)]; }
    const MasterChoice& Selected(MasterKind kind) const;
    const QString& MasterHint() const { return m_hint; }
    bool IsFindingMasters() const { return m_findingFolder; }
    // A search near the frames, a master being added or a folder search runs.
    bool IsBusy() const { return m_findingFolder || m_findingNear > 0 || m_adding > 0; }
    bool StackIsMultiNight() const { return m_multiNight; }
    using NightRowList = std::vector<std::unique_ptr<NightMastersRow>>;
    const NightRowList& StackNights() const { return *m_nightRows; }
    QList<QObject*> StackNightObjects() const;
    // Masters new to the library that the search near the frames found when the card last opened.
    int FoundNear() const { return m_foundNear; }
    // Where a file or folder dialog starts: the folder of the chosen flat, else of the chosen dark.
    QString SuggestedFolder() const;
    // The frames' calibration facts (of the first frame of the card); none without frames.
    std::optional<LightProfile> StackProfile() const;

    // The masters the next run applies: the chosen ones, or the masters of each frame's night.
    MasterPlan PlanForRun() const;
    // Marks the masters a run used as used now.
    void MarkUsed(const MasterPlan& plan);

    // Whether a session joins several nights.
    static bool IsAllNights(const SessionGroup* session);

    // The nights of other frames than the card's (a workflow's stack), filled and wired as the card's: a pick is
    // stored for its night at once, "↑ Same" and "Find…" act within the list. Empty without a library.
    std::shared_ptr<NightRowList> NightRowsFor(const std::vector<FrameRow*>& frames);
    // Searches the places near the frames not searched before in this run; `done` gets the number of masters new
    // to the library (0 without a library or frames, or when the search failed). On the pool.
    void FindNear(const std::vector<FrameRow*>& frames, std::function<void(int)> done);
    // Adds the folder to the calibration folders the search near the frames looks in.
    void RememberCalibrationFolder(const std::string& folder);

signals:
    void ChoicesChanged();
    void HintChanged();
    void BusyChanged();
    void NightsChanged();

private:
    static constexpr std::size_t Index(MasterKind kind) { return static_cast<std::size_t>(kind); }
    QVariantList ListOf(MasterKind kind) const;
    std::vector<MasterMatch> CandidatesOf(MasterKind kind, const LightProfile& profile,
                                          std::optional<double> flatExposure) const;
    // Refills the four lists and their selections; with `chooseRecommended` picks the recommended masters and
    // rewrites the hint. `preferred` is selected in its list when given.
    void Refill(bool chooseRecommended, const std::optional<std::string>& preferred = std::nullopt);
    void FillList(MasterKind kind, const std::vector<MasterMatch>& candidates, bool chooseRecommended,
                  const std::optional<std::string>& preferred);
    void SelectFirstRecommended(MasterKind kind);
    void SetHint(const QString& hint);
    void SetFindingFolder(bool on);
    void FindMastersForStack();
    void RefreshStackNights();
    void RefillNights();
    void WireNights(const std::shared_ptr<NightRowList>& rows);
    void RefillNights(NightRowList& rows);
    void OnNightPicked(NightMastersRow& row, MasterKind kind);
    void OnNightCopy(NightRowList& rows, NightMastersRow& row);
    void OnNightFolder(const std::weak_ptr<NightRowList>& rows, NightMastersRow& row, const QString& folder);
    // Runs a write of the nights' store; a refused write is the card's problem, never an escaped error.
    void Written(const std::function<void()>& write);
    void UpdateNightsHint();

    Needs m_needs;
    std::array<std::vector<MasterChoice>, 4> m_choices;
    std::array<std::vector<MasterMatch>, 4> m_candidates;
    std::array<int, 4> m_selected{0, 0, 0, 0};
    // Kinds the user picked since the card opened: a later find leaves them as they are.
    std::array<bool, 4> m_userPicked{false, false, false, false};
    bool m_refilling = false;
    QString m_hint;
    bool m_findingFolder = false;
    int m_findingNear = 0;
    int m_adding = 0;
    int m_foundNear = 0;
    bool m_multiNight = false;
    std::shared_ptr<NightRowList> m_nightRows; // never none
    std::shared_ptr<MastersNearFrames> m_near;
    std::shared_ptr<bool> m_alive;
};

} // namespace halvorn::app
