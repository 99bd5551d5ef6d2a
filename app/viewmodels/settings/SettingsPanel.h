#pragma once

#include "services/ExternalApps.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StarNetAstroSetting.h"
#include "viewmodels/common/StatusReport.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace halvorn {
class GpuHandOff;
}

namespace halvorn::app {

// The settings window's stacking and analysis switches, the temporary folder, the outside programs and the tool
// choices, and the switch that makes the program the user's FITS viewer. Each switch stores its setting and saves at
// once. Built with the settings saver, the runner of the window's background work, the status line and what the
// program's start knows (below).
class SettingsPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool StackRejectOutliers READ StackRejectOutliers WRITE SetStackRejectOutliers NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackKeep READ StackKeep WRITE SetStackKeep NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QString StackKeepText READ StackKeepText NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(int KeptRecentStacks READ KeptRecentStacks WRITE SetKeptRecentStacks NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QVariantList KeptRecentStackChoices READ KeptRecentStackChoices CONSTANT)
    Q_PROPERTY(
        bool StackFullResolution READ StackFullResolution WRITE SetStackFullResolution NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackBuildUp READ StackBuildUp WRITE SetStackBuildUp NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool StackUseGpu READ StackUseGpu WRITE SetStackUseGpu NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool HasGpuAccelerator READ HasGpuAccelerator NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(QString StackGpuLabel READ StackGpuLabel NOTIFY SettingSwitchesChanged)
    Q_PROPERTY(bool LoadStoredScansAtStart READ LoadStoredScansAtStart WRITE SetLoadStoredScansAtStart NOTIFY
                   SettingSwitchesChanged)
    Q_PROPERTY(QString TemporaryFolderText READ TemporaryFolderText NOTIFY TemporaryFolderChanged)
    Q_PROPERTY(bool TemporaryFolderIsCustom READ TemporaryFolderIsCustom NOTIFY TemporaryFolderChanged)
    Q_PROPERTY(QString TemporaryFolderNote READ TemporaryFolderNote NOTIFY TemporaryFolderChanged)
    // The sign-in service's address as set (empty: ORBISK_BASE_URL's or the build's) and what is said of it.
    Q_PROPERTY(QString ServiceAddress READ ServiceAddress NOTIFY ServiceAddressChanged)
    Q_PROPERTY(QString ServiceAddressNote READ ServiceAddressNote NOTIFY ServiceAddressChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* RcAstroSetting READ RcAstroSetting CONSTANT)
    Q_PROPERTY(QString RcAstroText READ RcAstroText NOTIFY RcAstroChanged)
    Q_PROPERTY(bool RcAstroIsCustom READ RcAstroIsCustom NOTIFY RcAstroChanged)
    Q_PROPERTY(QString RcAstroNote READ RcAstroNote NOTIFY RcAstroChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* GraXpertSetting READ GraXpertSetting CONSTANT)
    Q_PROPERTY(QString GraXpertText READ GraXpertText NOTIFY GraXpertChanged)
    Q_PROPERTY(bool GraXpertIsCustom READ GraXpertIsCustom NOTIFY GraXpertChanged)
    Q_PROPERTY(QString GraXpertNote READ GraXpertNote NOTIFY GraXpertChanged)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* StarNetSetting READ StarNetSetting CONSTANT)
    Q_PROPERTY(halvorn::app::StarNetAstroSetting* DeepSnrSetting READ DeepSnrSetting CONSTANT)
    Q_PROPERTY(int StarRemovalIndex READ StarRemovalIndex WRITE SetStarRemovalIndex NOTIFY ToolChoicesChanged)
    Q_PROPERTY(int NoiseReductionIndex READ NoiseReductionIndex WRITE SetNoiseReductionIndex NOTIFY ToolChoicesChanged)
    Q_PROPERTY(QStringList StarRemovalChoices READ StarRemovalChoices CONSTANT)
    Q_PROPERTY(QStringList NoiseReductionChoices READ NoiseReductionChoices CONSTANT)
    Q_PROPERTY(bool FitsViewerDefault READ FitsViewerDefault NOTIFY FitsViewerChanged)
    Q_PROPERTY(QString FitsViewerNote READ FitsViewerNote NOTIFY FitsViewerChanged)
    Q_PROPERTY(bool CanSwitchFitsViewer READ CanSwitchFitsViewer CONSTANT)
    Q_PROPERTY(QString FitsViewerHelp READ FitsViewerHelp CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleFitsViewerCommand READ ToggleFitsViewerCommand CONSTANT)

public:
    // The stored temporary folder is applied first (one that cannot be used any more is forgotten and the
    // system's serves), before anything writes temporary files.
    struct Places {
        // The scan database, whose stack store is pruned when the number of kept stacks changes; none without one.
        std::optional<std::filesystem::path> ScanDatabase{};
        // Where the outside programs are looked for; none: this process's PATH.
        std::optional<ExternalApps::Roots> ProgramRoots{};
        // The program the FITS-viewer switch registers; empty when unknown.
        std::filesystem::path ProgramPath{};
        // The graphics card the stacker may use, kept by the owner; none: no card is offered.
        GpuHandOff* Gpu = nullptr;
        // How long a found outside program may take to say what it is before it is killed.
        std::chrono::milliseconds ProgramAnswerTime = ProgramQuery::TimeLimit;
    };
    SettingsPanel(SettingsSaver& settings, AsyncRunner& runner, StatusReport status, Places places,
                  QObject* parent = nullptr);

    bool StackRejectOutliers() const;
    void SetStackRejectOutliers(bool on);
    bool StackKeep() const;
    void SetStackKeep(bool on);
    QString StackKeepText() const;
    int KeptRecentStacks() const;
    // Values of 0 or less are ignored; a new number prunes the temporary stacks to it in the background.
    void SetKeptRecentStacks(int count);
    static QVariantList KeptRecentStackChoices();
    bool StackFullResolution() const;
    void SetStackFullResolution(bool on);
    bool StackBuildUp() const;
    void SetStackBuildUp(bool on);
    // The stored choice counts only while a graphics card is found; unset, the card's presence decides.
    bool StackUseGpu() const;
    void SetStackUseGpu(bool on);
    bool HasGpuAccelerator() const { return m_gpuName.has_value(); }
    QString StackGpuLabel() const;
    // Looks for the graphics card on the pool (once); the switch shows when one is found.
    Q_INVOKABLE void ProbeGpuAccelerator();
    bool LoadStoredScansAtStart() const;
    void SetLoadStoredScansAtStart(bool on);
    // The temporary folder: the process's own (the user's choice or the system's) and its free space.
    const QString& TemporaryFolderText() const { return m_temporaryFolderText; }
    bool TemporaryFolderIsCustom() const;
    const QString& TemporaryFolderNote() const { return m_temporaryFolderNote; }
    Q_INVOKABLE void RefreshTemporaryFolder();
    // Moves the temporary folder there (empty: back to the system's) and stores it; a folder that cannot be used
    // is refused with its reason in the status line and the current folder stays.
    Q_INVOKABLE void SetTemporaryFolder(const QString& folder);
    QString ServiceAddress() const;
    const QString& ServiceAddressNote() const { return m_serviceAddressNote; }
    // Stores a safe address (https, or http to this computer), used from the next start; blank text goes back
    // to ORBISK_BASE_URL's or the build's. An unsafe one is refused with the reason, the stored one kept.
    Q_INVOKABLE void SetServiceAddress(const QString& address);
    // The outside programs' rows; each looks for its program when asked to refresh.
    StarNetAstroSetting* RcAstroSetting() const { return m_rcAstro; }
    const QString& RcAstroText() const { return m_rcAstro->Text(); }
    bool RcAstroIsCustom() const { return m_rcAstro->IsCustom(); }
    const QString& RcAstroNote() const { return m_rcAstro->Note(); }
    Q_INVOKABLE void RefreshRcAstroAsync() { m_rcAstro->RefreshAsync(); }
    Q_INVOKABLE void SetRcAstroPathAsync(const QString& path) { m_rcAstro->SetPathAsync(path); }
    StarNetAstroSetting* GraXpertSetting() const { return m_graXpert; }
    const QString& GraXpertText() const { return m_graXpert->Text(); }
    bool GraXpertIsCustom() const { return m_graXpert->IsCustom(); }
    const QString& GraXpertNote() const { return m_graXpert->Note(); }
    Q_INVOKABLE void RefreshGraXpertAsync() { m_graXpert->RefreshAsync(); }
    Q_INVOKABLE void SetGraXpertPathAsync(const QString& path) { m_graXpert->SetPathAsync(path); }
    StarNetAstroSetting* StarNetSetting() const { return m_starNet; }
    StarNetAstroSetting* DeepSnrSetting() const { return m_deepSnr; }
    // Which program removes stars and reduces noise: positions in the choice lists; negative values are ignored.
    int StarRemovalIndex() const;
    void SetStarRemovalIndex(int index);
    int NoiseReductionIndex() const;
    void SetNoiseReductionIndex(int index);
    static QStringList StarRemovalChoices();
    static QStringList NoiseReductionChoices();
    // The stored text of a position ("auto", "rcastro", "starnetastro") and back (anything else is "auto").
    static std::string TextOf(int choice);
    static int ChoiceOf(const std::string& text);

    // The FITS-viewer switch: registering or undoing runs in the background, one change at a time.
    bool FitsViewerDefault() const { return m_fitsViewerDefault; }
    const QString& FitsViewerNote() const { return m_fitsViewerNote; }
    bool CanSwitchFitsViewer() const;
    bool IsSwitchingFitsViewer() const { return m_fitsViewerRunning; }
    Q_INVOKABLE void ToggleFitsViewer();
    void RefreshFitsViewer();
    static QString FitsViewerHelp() { return "Double-clicking a FITS file opens it here."; }
    Command* ToggleFitsViewerCommand();

signals:
    void FitsViewerChanged();
    void SettingSwitchesChanged();
    void TemporaryFolderChanged();
    void ServiceAddressChanged();
    void RcAstroChanged();
    void GraXpertChanged();
    void ToolChoicesChanged();

private:
    void InitTemporaryFolder();
    void InitOutsidePrograms(const std::optional<ExternalApps::Roots>& roots, std::chrono::milliseconds answerTime);
    // A switch: stored and saved when it changed.
    void StoreSwitch(bool AppSettings::*setting, bool on);

    SettingsSaver& m_settings;
    AsyncRunner& m_runner;
    StatusReport m_status;
    CommandCache m_commands;
    std::optional<std::filesystem::path> m_scanDatabase;
    std::filesystem::path m_programPath;
    bool m_fitsViewerDefault = false;
    QString m_fitsViewerNote;
    bool m_fitsViewerRunning = false;
    std::optional<std::string> m_gpuName; // the graphics card's name; none until one is found
    bool m_gpuProbed = false;
    GpuHandOff* m_gpu = nullptr;
    QString m_temporaryFolderText;
    QString m_temporaryFolderNote;
    QString m_serviceAddressNote;
    bool m_temporaryFolderCustom = false;
    StarNetAstroSetting* m_rcAstro = nullptr;
    StarNetAstroSetting* m_graXpert = nullptr;
    StarNetAstroSetting* m_starNet = nullptr;
    StarNetAstroSetting* m_deepSnr = nullptr;
};

} // namespace halvorn::app
