#pragma once

#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/common/StatusReport.h"
#include "viewmodels/common/WelcomeFeature.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>
#include <vector>

namespace halvorn::app {

class NightVision;

// The small panels of the main window that belong to no single workflow: the about card, the guide, the welcome
// panel and its feature cards, the confirmation prompt, the crash notice and the night-vision switch. Built with
// the settings saver (the welcome tick and the night-vision switch are stored at once), the colours the feature
// cards are drawn in and the status line.
class PromptsPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString AboutVersion READ AboutVersion CONSTANT)
    Q_PROPERTY(QString GuideContact READ GuideContact CONSTANT)
    Q_PROPERTY(bool AboutVisible READ AboutVisible NOTIFY AboutVisibleChanged)
    Q_PROPERTY(bool GuideVisible READ GuideVisible NOTIFY GuideVisibleChanged)
    Q_PROPERTY(bool WelcomeVisible READ WelcomeVisible NOTIFY WelcomeVisibleChanged)
    Q_PROPERTY(bool ShowWelcomeOnStartup READ ShowWelcomeOnStartup WRITE SetShowWelcomeOnStartup NOTIFY
                   ShowWelcomeOnStartupChanged)
    Q_PROPERTY(QVariantList WelcomeFeatures READ WelcomeFeatures CONSTANT)
    Q_PROPERTY(QVariant WelcomeFeature READ WelcomeFeatureValue NOTIFY WelcomeFeatureChanged)
    Q_PROPERTY(bool HasWelcomeFeature READ HasWelcomeFeature NOTIFY WelcomeFeatureChanged)
    Q_PROPERTY(bool IsConfirmVisible READ IsConfirmVisible NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmTitle READ ConfirmTitle NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmMessage READ ConfirmMessage NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmActionText READ ConfirmActionText NOTIFY ConfirmChanged)
    Q_PROPERTY(bool IsConfirmDestructive READ IsConfirmDestructive NOTIFY ConfirmChanged)
    Q_PROPERTY(QString ConfirmSecondText READ ConfirmSecondText NOTIFY ConfirmChanged)
    Q_PROPERTY(bool HasConfirmSecond READ HasConfirmSecond NOTIFY ConfirmChanged)
    // The window the question shows in: "main", or the one named by AskNextIn before it was asked.
    Q_PROPERTY(QString ConfirmWindow READ ConfirmWindow NOTIFY ConfirmChanged)
    Q_PROPERTY(bool CrashVisible READ CrashVisible NOTIFY CrashVisibleChanged)
    Q_PROPERTY(QString CrashTitle READ CrashTitle NOTIFY CrashChanged)
    Q_PROPERTY(QString CrashMessage READ CrashMessage NOTIFY CrashChanged)
    Q_PROPERTY(QString CrashReportPath READ CrashReportPath NOTIFY CrashChanged)
    // The stored night-vision switch, which takes effect at the next start.
    Q_PROPERTY(bool NightVisionSaved READ NightVisionSaved NOTIFY NightVisionTipChanged)
    // The night button's tooltip: whether night vision is on now and whether it will be at the next start.
    Q_PROPERTY(QString NightVisionTip READ NightVisionTip NOTIFY NightVisionTipChanged)
    Q_PROPERTY(halvorn::app::Command* OpenAboutCommand READ OpenAboutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseAboutCommand READ CloseAboutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenGuideCommand READ OpenGuideCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseGuideCommand READ CloseGuideCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* DismissWelcomeCommand READ DismissWelcomeCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ShowWelcomeFeatureCommand READ ShowWelcomeFeatureCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseWelcomeFeatureCommand READ CloseWelcomeFeatureCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmCommand READ ConfirmCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ConfirmSecondCommand READ ConfirmSecondCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CancelConfirmCommand READ CancelConfirmCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseCrashCommand READ CloseCrashCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenCrashFolderCommand READ OpenCrashFolderCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleNightVisionCommand READ ToggleNightVisionCommand CONSTANT)

public:
    // The welcome panel and its tick start as the setting ShowWelcome says.
    PromptsPanel(SettingsSaver& settings, const NightVision& night, StatusReport status, QObject* parent = nullptr);
    // Stops showing this run's crash reports.
    ~PromptsPanel() override;

    // Shows each crash report this run makes from now on, and the pending one of the last run, if any.
    void StartCrashReports();

    QString AboutVersion() const;
    // The contact address the guide names, empty when the build names none.
    QString GuideContact() const;
    bool AboutVisible() const { return m_aboutVisible; }
    bool GuideVisible() const { return m_guideVisible; }
    bool WelcomeVisible() const { return m_welcomeVisible; }
    bool ShowWelcomeOnStartup() const { return m_showWelcomeOnStartup; }
    void SetShowWelcomeOnStartup(bool on);
    QVariantList WelcomeFeatures();
    const std::optional<halvorn::app::WelcomeFeature>& OpenFeature() const { return m_welcomeFeature; }
    QVariant WelcomeFeatureValue() const;
    bool HasWelcomeFeature() const { return m_welcomeFeature.has_value(); }
    bool IsConfirmVisible() const { return m_confirmVisible; }
    const QString& ConfirmTitle() const { return m_confirmTitle; }
    const QString& ConfirmMessage() const { return m_confirmMessage; }
    const QString& ConfirmActionText() const { return m_confirmActionText; }
    bool IsConfirmDestructive() const { return m_confirmDestructive; }
    const QString& ConfirmSecondText() const { return m_confirmSecondText; }
    bool HasConfirmSecond() const { return !m_confirmSecondText.isEmpty(); }
    bool CrashVisible() const { return m_crashVisible; }
    const QString& CrashTitle() const { return m_crashTitle; }
    const QString& CrashMessage() const { return m_crashMessage; }
    const QString& CrashReportPath() const { return m_crashReportPath; }
    bool NightVisionSaved() const { return m_settings.Settings().NightVision; }
    QString NightVisionTip() const;

    Q_INVOKABLE void OpenAbout();
    Q_INVOKABLE void CloseAbout();
    Q_INVOKABLE void OpenGuide();
    Q_INVOKABLE void CloseGuide();
    Q_INVOKABLE void DismissWelcome();
    void ShowWelcomeFeature(const halvorn::app::WelcomeFeature& feature);
    Q_INVOKABLE void CloseWelcomeFeature();

    // Opens the confirmation prompt. The second button shows its caption only with a second action. Both actions
    // are forgotten before either runs, so an action may open a new prompt.
    void RequestConfirm(const QString& title, const QString& message, std::function<void()> action,
                        const QString& actionText = "Delete", bool destructive = true, const QString& secondText = {},
                        std::function<void()> secondAction = {});
    // The next question asked shows in that window ("settings", ...) rather than in the main window: a window
    // that asks calls this first, so the question shows there alone.
    Q_INVOKABLE void AskNextIn(const QString& window);
    const QString& ConfirmWindow() const { return m_confirmWindow; }
    // The question shows in the main window.
    bool IsConfirmInMainWindow() const { return m_confirmVisible && m_confirmWindow == MainWindow; }
    Q_INVOKABLE void Confirm();
    Q_INVOKABLE void ConfirmSecond();
    // What the window's Escape calls.
    Q_INVOKABLE void CancelConfirm();

    void ShowCrash(const QString& path, const QString& title, const QString& message);
    Q_INVOKABLE void CloseCrash();
    // The report's text (UTF-8), or its path when the file cannot be read.
    Q_INVOKABLE QString CrashReportText() const;
    Q_INVOKABLE void OpenCrashFolder();
    Q_INVOKABLE void ToggleNightVision();

    Command* OpenAboutCommand();
    Command* CloseAboutCommand();
    Command* OpenGuideCommand();
    Command* CloseGuideCommand();
    Command* DismissWelcomeCommand();
    Command* ShowWelcomeFeatureCommand();
    Command* CloseWelcomeFeatureCommand();
    Command* ConfirmCommand();
    Command* ConfirmSecondCommand();
    Command* CancelConfirmCommand();
    Command* CloseCrashCommand();
    Command* OpenCrashFolderCommand();
    Command* ToggleNightVisionCommand();

signals:
    void AboutVisibleChanged();
    void GuideVisibleChanged();
    void WelcomeVisibleChanged();
    void ShowWelcomeOnStartupChanged();
    void WelcomeFeatureChanged();
    void ConfirmChanged();
    void CrashVisibleChanged();
    void CrashChanged();
    void NightVisionTipChanged();

private:
    void SetFlag(bool& field, bool value, void (PromptsPanel::*changed)());
    void CloseConfirmPrompt();

    SettingsSaver& m_settings;
    const NightVision& m_night;
    StatusReport m_status;
    CommandCache m_commands;
    bool m_aboutVisible = false;
    bool m_guideVisible = false;
    bool m_welcomeVisible = true;
    bool m_showWelcomeOnStartup = true;
    std::optional<std::vector<halvorn::app::WelcomeFeature>> m_welcomeFeatures;
    std::optional<halvorn::app::WelcomeFeature> m_welcomeFeature;
    static constexpr const char* MainWindow = "main";
    bool m_confirmVisible = false;
    QString m_confirmWindow = MainWindow;
    QString m_nextConfirmWindow = MainWindow;
    QString m_confirmTitle;
    QString m_confirmMessage;
    QString m_confirmActionText = "Delete";
    bool m_confirmDestructive = true;
    QString m_confirmSecondText;
    std::function<void()> m_confirmAction;
    std::function<void()> m_confirmSecondAction;
    bool m_crashVisible = false;
    QString m_crashTitle;
    QString m_crashMessage;
    QString m_crashReportPath;
};

} // namespace halvorn::app
