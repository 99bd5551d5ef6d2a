#pragma once

#include "common/HttpClient.h"
#include "sync/CredentialStore.h"
#include "sync/OrbiskAuth.h"
#include "sync/OrbiskClient.h"
#include "sync/SyncKeyStore.h"
#include "sync/SyncLog.h"
#include "sync/SyncSettings.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace halvorn::app {

// The account of the observation-log service as the window shows it: who is signed in, the browser sign-in and
// its address, the manual sign-in by link or API token, sign-out, and the account's lists. Every request runs on
// the background pool; results come back on the UI thread. A stored sign-in is checked in the background at start.
class PublishViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AccountCardOpen READ AccountCardOpen NOTIFY AccountCardOpenChanged)
    Q_PROPERTY(QString AccountStatus READ AccountStatus NOTIFY AccountStatusChanged)
    // A browser sign-in is waiting for the browser to come back; Cancel ends the wait.
    Q_PROPERTY(bool IsSigningIn READ IsSigningIn NOTIFY IsSigningInChanged)
    Q_PROPERTY(QString SignInUrl READ SignInUrl NOTIFY SignInUrlChanged)
    Q_PROPERTY(QString CallbackUrl READ CallbackUrl WRITE SetCallbackUrl NOTIFY CallbackUrlChanged)
    Q_PROPERTY(QString ApiTokenInput READ ApiTokenInput WRITE SetApiTokenInput NOTIFY ApiTokenInputChanged)
    Q_PROPERTY(bool IsManualSignInVisible READ IsManualSignInVisible NOTIFY IsManualSignInVisibleChanged)
    Q_PROPERTY(bool IsSignedIn READ IsSignedIn NOTIFY SignedInChanged)
    Q_PROPERTY(bool CanSignIn READ CanSignIn NOTIFY SignedInChanged)
    Q_PROPERTY(bool CanSignOut READ CanSignOut NOTIFY SignedInChanged)
    Q_PROPERTY(QString SignInButtonText READ SignInButtonText NOTIFY SignedInChanged)
    Q_PROPERTY(bool IsCustomServer READ IsCustomServer CONSTANT)
    Q_PROPERTY(QString ServerNote READ ServerNote CONSTANT)
    Q_PROPERTY(QString Purpose READ Purpose CONSTANT)
    Q_PROPERTY(QString StorageNote READ StorageNote CONSTANT)
    Q_PROPERTY(bool KeepSignedIn READ KeepSignedIn WRITE SetKeepSignedIn NOTIFY KeepSignedInChanged)
    Q_PROPERTY(QStringList Locations READ Locations NOTIFY ListsChanged)
    Q_PROPERTY(QStringList Equipments READ Equipments NOTIFY ListsChanged)
    Q_PROPERTY(QStringList Projects READ Projects NOTIFY ListsChanged)
    Q_PROPERTY(QString StandardAddress READ StandardAddress CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SignInCommand READ SignInCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CompleteSignInCommand READ CompleteSignInCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* UseTokenCommand READ UseTokenCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* SignOutCommand READ SignOutCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ToggleManualSignInCommand READ ToggleManualSignInCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* OpenAccountCommand READ OpenAccountCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* CloseAccountCommand READ CloseAccountCommand CONSTANT)

public:
    struct Setup {
        std::filesystem::path RoamingFolder;
        std::filesystem::path LocalFolder;
        std::string DefaultBaseUrl;
        // The address set in Settings (read at start); empty when none is.
        std::string ChosenBaseUrl{};
        OrbiskAuth::OpenBrowser OpenBrowser{};
        std::chrono::milliseconds StallTime{25000}; // until the manual sign-in is offered
    };

    PublishViewModel(ViewModelServices services, Setup setup, QObject* parent = nullptr);
    ~PublishViewModel() override;

    // The account card is shown; a sign-in goes on while it is closed and its outcome waits for the next opening.
    bool AccountCardOpen() const { return m_cardOpen; }
    const QString& AccountStatus() const { return m_accountStatus; }
    const QString& SignInUrl() const { return m_signInUrl; }
    const QString& CallbackUrl() const { return m_callbackUrl; }
    void SetCallbackUrl(const QString& text);
    const QString& ApiTokenInput() const { return m_apiTokenInput; }
    void SetApiTokenInput(const QString& text);
    bool IsManualSignInVisible() const { return m_manualVisible; }
    bool IsSignedIn() const { return m_auth->IsSignedIn(); }
    bool CanSignIn() const { return !IsSignedIn(); }
    bool CanSignOut() const { return IsSignedIn(); }
    QString SignInButtonText() const { return IsSignedIn() ? "Re-sign in" : "Sign in"; }
    bool IsCustomServer() const;
    // Whether a server to sign in to is known: the address of Settings, ORBISK_BASE_URL or the build's names a
    // real host.
    bool HasServer() const;
    QString ServerNote() const;
    bool IsSigningIn() const { return m_signInStop != nullptr; }
    const QStringList& Locations() const { return m_locations; }
    const QStringList& Equipments() const { return m_equipments; }
    const QStringList& Projects() const { return m_projects; }
    QString BaseUrl() const { return QString::fromStdString(m_auth->BaseUrl()); }
    QString ServerSource() const { return QString::fromStdString(m_settings.ServerSource); }
    // The address used when Settings sets none (ORBISK_BASE_URL's or the build's), for the Settings field.
    QString StandardAddress() const {
        return QString::fromStdString(SyncSettings::StandardAddress(m_setup.DefaultBaseUrl));
    }
    QString InstallId() const { return QString::fromStdString(m_settings.InstallId.value_or("")); }
    QString TokenStore() const { return QString::fromUtf8(m_keys->Name().data(), m_keys->Name().size()); }
    // What the account is for, said on the card before anything is asked of the user.
    static QString Purpose() { return QString(PurposeText.data()); }
    // Where the sign-in is kept when no keyring answered (the key then lies beside the token); empty with a keyring.
    QString StorageNote() const;
    // Whether the sign-in is stored for the next start; off, it is held in memory until the program closes.
    bool KeepSignedIn() const { return m_auth->KeepsSignedIn(); }
    void SetKeepSignedIn(bool keep);
    // True while a sign-in, a check or a list load runs.
    bool IsBusy() const { return m_running > 0; }

    Command* SignInCommand();
    Command* CompleteSignInCommand();
    Command* UseTokenCommand();
    Command* SignOutCommand();
    Command* ToggleManualSignInCommand();
    Command* OpenAccountCommand();
    Command* CloseAccountCommand();

    Q_INVOKABLE void SignIn();
    // Ends the wait for the browser; the listener closes and nothing is signed in.
    Q_INVOKABLE void CancelSignIn();
    Q_INVOKABLE void CompleteSignIn();
    Q_INVOKABLE void UseToken();
    Q_INVOKABLE void SignOut();
    Q_INVOKABLE void ToggleManualSignIn();
    Q_INVOKABLE void OpenAccount();
    // Closing the card forgets a pasted token that was not used.
    Q_INVOKABLE void CloseAccount();
    // The pasted token never outlives the card it was typed into.
    Q_INVOKABLE void ClearApiTokenInput() { SetApiTokenInput({}); }

    // Checks the sign-in with the service and reads the lists again, as at start.
    Q_INVOKABLE void CheckSignIn() { ValidateAndLoad(false); }
    // How long a browser sign-in may take before the manual sign-in is offered.
    void SetStallTime(std::chrono::milliseconds time) { m_setup.StallTime = time; }

    // A sign-in link from outside (the link scheme, a second start); may be called on any thread.
    void OnAuthCallbackUrl(const std::string& link);

    static constexpr std::string_view PurposeText =
        "An Orbisk account is your observation log on the web: signed in, Veldrin reads your observing sites, "
        "equipment sets and projects from it. Nothing is sent until you sign in.";
    static constexpr std::string_view CancelledStatus = "Sign-in cancelled.";
    static constexpr std::string_view StartingStatus = "Starting the sign-in in your browser\u2026";
    static constexpr std::string_view NoServerStatus =
        "No Orbisk server is set, so Veldrin cannot sign you in. Enter the server's address in Settings, under "
        "ACCOUNT (it is used from the next start), or start Veldrin with ORBISK_BASE_URL set to it.";
    static constexpr std::string_view StartupSignOutStatus = "Signed out: the service rejected the stored sign-in.";

signals:
    void AccountCardOpenChanged();
    void AccountStatusChanged();
    void IsSigningInChanged();
    void SignInUrlChanged();
    void CallbackUrlChanged();
    void ApiTokenInputChanged();
    void IsManualSignInVisibleChanged();
    void SignedInChanged();
    void ListsChanged();
    void BusyChanged();
    void KeepSignedInChanged();
    // A browser sign-in completed (by the listener or a forwarded link): the main window comes to the front.
    void RaiseWindowAsked();

private:
    struct Lists;

    void SetAccountStatus(const QString& text);
    void SetSignInUrl(const QString& text);
    void SetManualVisible(bool visible);
    void SignInSettled();
    // The browser's attempt has started: its status and address, the stall hint, the wait for its way back.
    void Started(LoginAttempt attempt);
    void AfterSignIn();
    void ValidateAndLoad(bool atStart);
    void LoadLists();
    void ShowLists(const Lists& lists);
    template <typename T> void Run(std::function<T(std::stop_token)> work, std::function<void(T)> then, bool longRun = false);

    Setup m_setup;
    SyncSettings m_settings;
    HttpClient m_http;
    std::unique_ptr<SyncKeyStore> m_keys;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<SyncLog> m_log;
    std::unique_ptr<OrbiskAuth> m_auth;
    std::unique_ptr<OrbiskClient> m_client;
    CommandCache m_commands{*this};

    bool m_cardOpen = false;
    QString m_accountStatus;
    QString m_signInUrl;
    QString m_callbackUrl;
    QString m_apiTokenInput;
    bool m_manualVisible = false;
    QStringList m_locations;
    QStringList m_equipments;
    QStringList m_projects;
    bool m_completing = false;
    bool m_usingToken = false;
    int m_running = 0;
    std::unique_ptr<UiTimer> m_stallWatch;
    // The wait for the browser under way, stopped by CancelSignIn; none while no browser sign-in waits.
    std::shared_ptr<std::stop_source> m_signInStop;
    AsyncRunner m_runner; // last: stopped and waited for before anything its work uses goes
};

} // namespace halvorn::app
