/*
 * Keeps the state of several small panels and tells the UI about it through change signals. Most
 * methods set a field and emit only on a real change; the command getters at the end wrap the same
 * methods. Choices that last are written into the shared settings object, followed by a Request. A
 * question goes from RequestConfirm, which stores its actions, to Confirm, ConfirmSecond or
 * CancelConfirm, which all close it through CloseConfirmPrompt. Crash reports arrive at ShowCrash
 * once StartCrashReports has been called.
 */
#include "viewmodels/prompts/PromptsPanel.h"

#include "services/BuildInfo.h"
#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "sync/ClientIdentity.h"
#include "viewmodels/common/PropertyRule.h"

#include <QDesktopServices>
#include <QUrl>

#include <fstream>
#include <iterator>
#include <utility>

namespace halvorn::app {
namespace {

// The Survived texts go with a report made during this run, the Closed texts with one left pending
// by the last run.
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

// The settings saver and the night vision object are held by reference, so both must outlive the
// panel. The two welcome flags start equal but then part: dismissing hides the panel and leaves
// the tick alone.
PromptsPanel::PromptsPanel(SettingsSaver& settings, const NightVision& night, StatusReport status, QObject* parent)
    : QObject(parent), m_settings(settings), m_night(night), m_status(std::move(status)), m_commands(*this),
      m_welcomeVisible(settings.Settings().ShowWelcome), m_showWelcomeOnStartup(settings.Settings().ShowWelcome) {}

PromptsPanel::~PromptsPanel() {
    // The handler captures this, so it has to be replaced before the panel is gone.
    CrashReports::SetReportedHandler({});
}

QString PromptsPanel::GuideContact() const {
    return QString::fromStdString(BuildInfo::Contact());
}

QString PromptsPanel::AboutVersion() const {
    // The version the program names to the services, so a user quoting it names the same build.
    return "Version " + QString::fromStdString(ClientIdentity::Version());
}

// The signal is passed as a member pointer, so one helper serves all the visibility flags. Setting
// a flag to the value it has emits nothing.
void PromptsPanel::SetFlag(bool& field, bool value, void (PromptsPanel::*changed)()) {
    if (Assign(field, value)) {
        emit(this->*changed)();
    }
}

void PromptsPanel::StartCrashReports() {
    CrashReports::SetReportedHandler(
        [this](const std::filesystem::path& report) { ShowCrash(FromPath(report), SurvivedTitle, SurvivedMessage); });
    // There is room for one report only: a report that comes later replaces the path and texts of
    // the one on show.
    if (const auto pending = CrashReports::TakePending()) {
        ShowCrash(FromPath(*pending), ClosedTitle, ClosedMessage);
    }
}

void PromptsPanel::OpenAbout() {
    // The about card takes the place of the welcome panel. Going through DismissWelcome also
    // stores the tick and closes an open feature card.
    if (m_welcomeVisible) {
        DismissWelcome();
    }
    SetFlag(m_aboutVisible, true, &PromptsPanel::AboutVisibleChanged);
}

void PromptsPanel::CloseAbout() {
    SetFlag(m_aboutVisible, false, &PromptsPanel::AboutVisibleChanged);
}

void PromptsPanel::OpenGuide() {
    if (m_welcomeVisible) {
        DismissWelcome();
    }
    SetFlag(m_guideVisible, true, &PromptsPanel::GuideVisibleChanged);
}

void PromptsPanel::CloseGuide() {
    SetFlag(m_guideVisible, false, &PromptsPanel::GuideVisibleChanged);
}

void PromptsPanel::SetShowWelcomeOnStartup(bool on) {
    if (!Assign(m_showWelcomeOnStartup, on)) {
        return;
    }
    // The setting must be changed before Request, which asks for the settings to be saved.
    m_settings.Settings().ShowWelcome = on;
    m_settings.Request();
    emit ShowWelcomeOnStartupChanged();
}

// Writes the tick as it stands, hides the panel and closes the feature card too, so that no card
// stays open without its panel.
void PromptsPanel::DismissWelcome() {
    m_settings.Settings().ShowWelcome = m_showWelcomeOnStartup;
    m_settings.Request();
    SetFlag(m_welcomeVisible, false, &PromptsPanel::WelcomeVisibleChanged);
    CloseWelcomeFeature();
}

QVariantList PromptsPanel::WelcomeFeatures() {
    // The cards are made at the first read and kept. The optional tells "not made yet" from an
    // empty list, and the kept list fits the property being CONSTANT.
    if (!m_welcomeFeatures) {
        m_welcomeFeatures = WelcomeFeature::All(m_night);
    }
    QVariantList features;
    for (const auto& feature : *m_welcomeFeatures) {
        features.push_back(QVariant::fromValue(feature));
    }
    return features;
}

QVariant PromptsPanel::WelcomeFeatureValue() const {
    // With no card open the UI gets an invalid QVariant; HasWelcomeFeature tells the two cases
    // apart.
    return m_welcomeFeature ? QVariant::fromValue(*m_welcomeFeature) : QVariant();
}

void PromptsPanel::ShowWelcomeFeature(const halvorn::app::WelcomeFeature& feature) {
    if (Assign(m_welcomeFeature, std::optional(feature))) {
        emit WelcomeFeatureChanged();
    }
}

void PromptsPanel::CloseWelcomeFeature() {
    if (Assign(m_welcomeFeature, std::optional<halvorn::app::WelcomeFeature>())) {
        emit WelcomeFeatureChanged();
    }
}

void PromptsPanel::RequestConfirm(const QString& title, const QString& message, std::function<void()> action,
                                   const QString& actionText, bool destructive, const QString& secondText,
                                   std::function<void()> secondAction) {
    // This test has to come before secondAction is moved from below. HasConfirmSecond looks only
    // at the text, so a caption without an action is dropped here to keep a dead button from
    // showing.
    m_confirmSecondText = secondAction ? secondText : QString();
    m_confirmAction = std::move(action);
    m_confirmSecondAction = std::move(secondAction);
    m_confirmTitle = title;
    m_confirmMessage = message;
    m_confirmActionText = actionText;
    m_confirmDestructive = destructive;
    // The window named by AskNextIn counts for one question. After AskNextIn("settings") the first
    // request shows in "settings", and the exchange has reset the name, so the second shows in
    // "main".
    m_confirmWindow = std::exchange(m_nextConfirmWindow, MainWindow);
    m_confirmVisible = true;
    // One signal goes out after all the fields are set, so the UI never reads a half-filled
    // question. It is sent even if a prompt was open, whose texts and actions are then replaced.
    emit ConfirmChanged();
}

void PromptsPanel::AskNextIn(const QString& window) {
    m_nextConfirmWindow = window.isEmpty() ? QString(MainWindow) : window;
}

void PromptsPanel::CloseConfirmPrompt() {
    // Dropping the actions also releases whatever they captured. This happens whether or not the
    // prompt is visible.
    m_confirmAction = nullptr;
    m_confirmSecondAction = nullptr;
    if (Assign(m_confirmVisible, false)) {
        emit ConfirmChanged();
    }
}

void PromptsPanel::Confirm() {
    // Forgotten before it runs: the action may open the next prompt.
    auto action = std::move(m_confirmAction);
    CloseConfirmPrompt();
    // A question without an action is allowed: the button then only closes the prompt.
    if (action) {
        action();
    }
}

void PromptsPanel::ConfirmSecond() {
    // Taken out before the close for the same reason as in Confirm, since CloseConfirmPrompt
    // clears both stored actions.
    auto action = std::move(m_confirmSecondAction);
    CloseConfirmPrompt();
    if (action) {
        action();
    }
}

void PromptsPanel::CancelConfirm() {
    CloseConfirmPrompt();
}

void PromptsPanel::ShowCrash(const QString& path, const QString& title, const QString& message) {
    m_crashReportPath = path;
    m_crashTitle = title;
    m_crashMessage = message;
    // The texts are announced before the panel is made visible, so it appears with the new report.
    // If it is open already, this signal alone updates it.
    emit CrashChanged();
    SetFlag(m_crashVisible, true, &PromptsPanel::CrashVisibleChanged);
}

void PromptsPanel::CloseCrash() {
    SetFlag(m_crashVisible, false, &PromptsPanel::CrashVisibleChanged);
}

QString PromptsPanel::CrashReportText() const {
    // Binary mode keeps the bytes as they are in the file, without line-end translation on
    // Windows.
    std::ifstream in(m_crashReportPath.toStdString(), std::ios::binary);
    if (!in) {
        return m_crashReportPath;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad, so an empty report gives empty text. Only a
    // read error falls back to the path.
    return in.bad() ? m_crashReportPath : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PromptsPanel::OpenCrashFolder() {
    const auto folder = CrashReports::Folder();
    std::error_code error;
    // The overload with an error code returns false for a missing or unreachable folder instead of
    // throwing.
    if (!std::filesystem::is_directory(folder, error)) {
        m_status("Could not open " + FromPath(folder) + ": the folder does not exist yet.", true);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(folder)))) {
        m_status("Could not open " + FromPath(folder) + ": no file browser could be started.", true);
    }
}

// Compares the state of this run, from m_night, with the stored switch for the next one. On now
// but stored as off gives "will be off at the next start"; off now but stored as on gives "will be
// on".
QString PromptsPanel::NightVisionTip() const {
    const bool saved = NightVisionSaved();
    if (m_night.Enabled()) {
        return saved ? QStringLiteral("Night vision is on. Click to switch it off (takes effect at the next start).")
                     : QStringLiteral("Night vision will be off at the next start.");
    }
    return saved ? QStringLiteral("Night vision will be on at the next start.")
                 : QStringLiteral("Night vision: show the whole app in red only, to keep your eyes dark-adapted "
                                  "(takes effect at the next start).");
}

void PromptsPanel::ToggleNightVision() {
    // The reference matters: the switch is flipped in the shared settings object and not in a
    // copy. m_night stays as it is, so a second click before a restart simply takes the first one
    // back.
    auto& settings = m_settings.Settings();
    settings.NightVision = !settings.NightVision;
    m_settings.Request();
    emit NightVisionTipChanged();
    m_status(settings.NightVision ? "Night vision is saved: restart Veldrin and the whole app will be red."
                                   : "Night vision is off from the next start: restart Veldrin for the normal colors.",
              false);
}

// Each getter here asks the cache under its own key with a function that calls the method of the
// same name. The properties are CONSTANT, so the UI gets no signal if a command pointer were to
// change.
Command* PromptsPanel::OpenAboutCommand() {
    return m_commands.Get("OpenAbout", [this](const QVariant&) { OpenAbout(); });
}
Command* PromptsPanel::CloseAboutCommand() {
    return m_commands.Get("CloseAbout", [this](const QVariant&) { CloseAbout(); });
}
Command* PromptsPanel::OpenGuideCommand() {
    return m_commands.Get("OpenGuide", [this](const QVariant&) { OpenGuide(); });
}
Command* PromptsPanel::CloseGuideCommand() {
    return m_commands.Get("CloseGuide", [this](const QVariant&) { CloseGuide(); });
}
Command* PromptsPanel::DismissWelcomeCommand() {
    return m_commands.Get("DismissWelcome", [this](const QVariant&) { DismissWelcome(); });
}
Command* PromptsPanel::ShowWelcomeFeatureCommand() {
    return m_commands.Get("ShowWelcomeFeature", [this](const QVariant& card) {
        // The card comes from the UI as a QVariant; a value that is not convertible to a
        // WelcomeFeature is ignored, where value would give a default one.
        if (card.canConvert<halvorn::app::WelcomeFeature>()) {
            ShowWelcomeFeature(card.value<halvorn::app::WelcomeFeature>());
        }
    });
}
Command* PromptsPanel::CloseWelcomeFeatureCommand() {
    return m_commands.Get("CloseWelcomeFeature", [this](const QVariant&) { CloseWelcomeFeature(); });
}
Command* PromptsPanel::ConfirmCommand() {
    return m_commands.Get("Confirm", [this](const QVariant&) { Confirm(); });
}
Command* PromptsPanel::ConfirmSecondCommand() {
    return m_commands.Get("ConfirmSecond", [this](const QVariant&) { ConfirmSecond(); });
}
Command* PromptsPanel::CancelConfirmCommand() {
    return m_commands.Get("CancelConfirm", [this](const QVariant&) { CancelConfirm(); });
}
Command* PromptsPanel::CloseCrashCommand() {
    return m_commands.Get("CloseCrash", [this](const QVariant&) { CloseCrash(); });
}
Command* PromptsPanel::OpenCrashFolderCommand() {
    return m_commands.Get("OpenCrashFolder", [this](const QVariant&) { OpenCrashFolder(); });
}
Command* PromptsPanel::ToggleNightVisionCommand() {
    return m_commands.Get("ToggleNightVision", [this](const QVariant&) { ToggleNightVision(); });
}

} // namespace halvorn::app
