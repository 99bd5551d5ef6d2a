// The small panels of the main window that belong to no single workflow: about, guide, screening, the welcome
// panel and its feature cards, the confirmation prompt, the crash notice and the night-vision switch.
#include "viewmodels/MainViewModel.h"

#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "stores/SyncPaths.h"
#include "viewmodels/PropertyRule.h"

#include <QDesktopServices>
#include <QUrl>

#include <fstream>
#include <iterator>

namespace halvorn::app {
namespace {

constexpr const char* SurvivedTitle = "Something went wrong";
constexpr const char* SurvivedMessage =
    "The app hit an error it did not expect and kept running, but what you were doing may not have finished. A "
    "report was saved; sending it helps get this fixed.";
constexpr const char* ClosedTitle = "The app closed unexpectedly last time";
constexpr const char* ClosedMessage =
    "It hit an error it could not recover from. Your frames were not touched and results already scanned are "
    "kept. A report was saved; sending it helps get this fixed.";

QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

void MainViewModel::StartCrashReports() {
    CrashReports::SetReportedHandler(
        [this](const std::filesystem::path& report) { ShowCrash(FromPath(report), SurvivedTitle, SurvivedMessage); });
    if (const auto pending = CrashReports::TakePending()) {
        ShowCrash(FromPath(*pending), ClosedTitle, ClosedMessage);
    }
}

void MainViewModel::OpenAbout() {
    if (m_welcomeVisible) {
        DismissWelcome();
    }
    SetFlag(m_aboutVisible, true, &MainViewModel::AboutVisibleChanged);
}

void MainViewModel::CloseAbout() {
    SetFlag(m_aboutVisible, false, &MainViewModel::AboutVisibleChanged);
}

void MainViewModel::OpenGuide() {
    if (m_welcomeVisible) {
        DismissWelcome();
    }
    SetFlag(m_guideVisible, true, &MainViewModel::GuideVisibleChanged);
}

void MainViewModel::CloseGuide() {
    SetFlag(m_guideVisible, false, &MainViewModel::GuideVisibleChanged);
}

void MainViewModel::OpenScreening() {
    SetFlag(m_screeningVisible, true, &MainViewModel::IsScreeningVisibleChanged);
}

void MainViewModel::CloseScreening() {
    SetFlag(m_screeningVisible, false, &MainViewModel::IsScreeningVisibleChanged);
}

void MainViewModel::SetShowWelcomeOnStartup(bool on) {
    if (!Assign(m_showWelcomeOnStartup, on)) {
        return;
    }
    m_settings.Settings().ShowWelcome = on;
    m_settings.Request();
    emit ShowWelcomeOnStartupChanged();
}

void MainViewModel::DismissWelcome() {
    m_settings.Settings().ShowWelcome = m_showWelcomeOnStartup;
    m_settings.Request();
    SetFlag(m_welcomeVisible, false, &MainViewModel::WelcomeVisibleChanged);
    CloseWelcomeFeature();
}

QVariantList MainViewModel::WelcomeFeatures() {
    if (!m_welcomeFeatures) {
        m_welcomeFeatures = WelcomeFeature::All(m_night);
    }
    QVariantList features;
    for (const auto& feature : *m_welcomeFeatures) {
        features.push_back(QVariant::fromValue(feature));
    }
    return features;
}

QVariant MainViewModel::WelcomeFeatureValue() const {
    return m_welcomeFeature ? QVariant::fromValue(*m_welcomeFeature) : QVariant();
}

void MainViewModel::ShowWelcomeFeature(const halvorn::app::WelcomeFeature& feature) {
    if (Assign(m_welcomeFeature, std::optional(feature))) {
        emit WelcomeFeatureChanged();
    }
}

void MainViewModel::CloseWelcomeFeature() {
    if (Assign(m_welcomeFeature, std::optional<halvorn::app::WelcomeFeature>())) {
        emit WelcomeFeatureChanged();
    }
}

void MainViewModel::RequestConfirm(const QString& title, const QString& message, std::function<void()> action,
                                   const QString& actionText, bool destructive, const QString& secondText,
                                   std::function<void()> secondAction) {
    m_confirmSecondText = secondAction ? secondText : QString();
    m_confirmAction = std::move(action);
    m_confirmSecondAction = std::move(secondAction);
    m_confirmTitle = title;
    m_confirmMessage = message;
    m_confirmActionText = actionText;
    m_confirmDestructive = destructive;
    m_confirmVisible = true;
    emit ConfirmChanged();
}

void MainViewModel::CloseConfirmPrompt() {
    m_confirmAction = nullptr;
    m_confirmSecondAction = nullptr;
    if (Assign(m_confirmVisible, false)) {
        emit ConfirmChanged();
    }
}

void MainViewModel::Confirm() {
    // Forgotten before it runs: the action may open the next prompt.
    auto action = std::move(m_confirmAction);
    CloseConfirmPrompt();
    if (action) {
        action();
    }
}

void MainViewModel::ConfirmSecond() {
    auto action = std::move(m_confirmSecondAction);
    CloseConfirmPrompt();
    if (action) {
        action();
    }
}

void MainViewModel::CancelConfirm() {
    CloseConfirmPrompt();
}

void MainViewModel::ShowCrash(const QString& path, const QString& title, const QString& message) {
    m_crashReportPath = path;
    m_crashTitle = title;
    m_crashMessage = message;
    emit CrashChanged();
    SetFlag(m_crashVisible, true, &MainViewModel::CrashVisibleChanged);
}

void MainViewModel::CloseCrash() {
    SetFlag(m_crashVisible, false, &MainViewModel::CrashVisibleChanged);
}

QString MainViewModel::CrashReportText() const {
    std::ifstream in(m_crashReportPath.toStdString(), std::ios::binary);
    if (!in) {
        return m_crashReportPath;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? m_crashReportPath : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void MainViewModel::OpenCrashFolder() {
    const auto folder = CrashReports::Folder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        SetStatus("Could not open " + FromPath(folder) + ": the folder does not exist yet.", true);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(folder)))) {
        SetStatus("Could not open " + FromPath(folder) + ": no file browser could be started.", true);
    }
}

void MainViewModel::ToggleNightVision() {
    auto& settings = m_settings.Settings();
    settings.NightVision = !settings.NightVision;
    m_settings.Request();
    emit NightVisionTipChanged();
    SetStatus(settings.NightVision ? "Night vision is saved: restart Veldrin and the whole app will be red."
                                   : "Night vision is off from the next start: restart Veldrin for the normal colors.",
              false);
}

Command* MainViewModel::OpenAboutCommand() {
    return m_commands.Get("OpenAbout", [this](const QVariant&) { OpenAbout(); });
}
Command* MainViewModel::CloseAboutCommand() {
    return m_commands.Get("CloseAbout", [this](const QVariant&) { CloseAbout(); });
}
Command* MainViewModel::OpenGuideCommand() {
    return m_commands.Get("OpenGuide", [this](const QVariant&) { OpenGuide(); });
}
Command* MainViewModel::CloseGuideCommand() {
    return m_commands.Get("CloseGuide", [this](const QVariant&) { CloseGuide(); });
}
Command* MainViewModel::OpenScreeningCommand() {
    return m_commands.Get("OpenScreening", [this](const QVariant&) { OpenScreening(); });
}
Command* MainViewModel::CloseScreeningCommand() {
    return m_commands.Get("CloseScreening", [this](const QVariant&) { CloseScreening(); });
}
Command* MainViewModel::DismissWelcomeCommand() {
    return m_commands.Get("DismissWelcome", [this](const QVariant&) { DismissWelcome(); });
}
Command* MainViewModel::ShowWelcomeFeatureCommand() {
    return m_commands.Get("ShowWelcomeFeature", [this](const QVariant& card) {
        if (card.canConvert<halvorn::app::WelcomeFeature>()) {
            ShowWelcomeFeature(card.value<halvorn::app::WelcomeFeature>());
        }
    });
}
Command* MainViewModel::CloseWelcomeFeatureCommand() {
    return m_commands.Get("CloseWelcomeFeature", [this](const QVariant&) { CloseWelcomeFeature(); });
}
Command* MainViewModel::ConfirmCommand() {
    return m_commands.Get("Confirm", [this](const QVariant&) { Confirm(); });
}
Command* MainViewModel::ConfirmSecondCommand() {
    return m_commands.Get("ConfirmSecond", [this](const QVariant&) { ConfirmSecond(); });
}
Command* MainViewModel::CancelConfirmCommand() {
    return m_commands.Get("CancelConfirm", [this](const QVariant&) { CancelConfirm(); });
}
Command* MainViewModel::CloseCrashCommand() {
    return m_commands.Get("CloseCrash", [this](const QVariant&) { CloseCrash(); });
}
Command* MainViewModel::OpenCrashFolderCommand() {
    return m_commands.Get("OpenCrashFolder", [this](const QVariant&) { OpenCrashFolder(); });
}
Command* MainViewModel::ToggleNightVisionCommand() {
    return m_commands.Get("ToggleNightVision", [this](const QVariant&) { ToggleNightVision(); });
}

} // namespace halvorn::app
