/*
 * Holds the sign-in state the window binds to and turns each user action into background work
 * followed by an update on the UI thread. Requests go through one helper, which counts running
 * work, passes a value to a continuation and puts a failure into the status line. A sign-in ends
 * by the browser's return to a listener, a forwarded link, a pasted link or an API token; on
 * success each of them settles the sign-in panel and loads the account's lists. A shared stop
 * source marks the current browser attempt: its address tells late results of an older attempt
 * from those of the present one. The members beneath the helper are built in dependency order, and
 * the runner is shut down before they go.
 */
#include "viewmodels/publish/PublishViewModel.h"

#include "sync/ChooseKeyStore.h"
#include "sync/ClientIdentity.h"
#include "sync/KeyFileStore.h"
#include "sync/SecretServiceKeyStore.h"

#include <fmt/format.h>

#include <cstdlib>

namespace halvorn::app {

namespace {

constexpr auto RequestTime = std::chrono::seconds(30);
// QString is built from data() of these views, which carries no length; that works because each
// one wraps a whole string literal and so ends in a zero. A view cut from a longer string would
// show the rest as well.
constexpr std::string_view NotSignedIn = "Not signed in.";
constexpr std::string_view StallHint =
    "The browser has not come back yet. If it showed you a link to copy, paste it below - or use an API token.";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// Takes any item type with a ToString() that gives a std::string, which lets the three lists share
// it; order and duplicates are kept.
template <typename Item> QStringList DisplayTexts(const std::vector<Item>& items) {
    QStringList texts;
    for (const auto& item : items) {
        texts.append(Text(item.ToString()));
    }
    return texts;
}

HttpClient::Options ServiceOptions() {
    HttpClient::Options options;
    options.TotalTime = RequestTime;
    options.UserAgent = ClientIdentity::UserAgent();
    return options;
}

// A path under the home folder as "~/…", the way the user knows it.
std::string HomeShortened(const std::filesystem::path& path) {
    const char* home = std::getenv("HOME");
    const std::string text = path.string();
    // The slash added to the prefix keeps a sibling folder from matching: with HOME as /home/me,
    // /home/melt/a stays whole. For /home/me/a/b the first 8 characters go and "/a/b" is left,
    // giving "~/a/b". An unset or empty HOME leaves the path as it is.
    if (home != nullptr && *home != '\0' && text.starts_with(std::string(home) + "/")) {
        return "~" + text.substr(std::string(home).size());
    }
    return text;
}

} // namespace

// What one background load brings back. Each list carries its own error, so one can fail while the
// others are still shown.
struct PublishViewModel::Lists {
    ServiceList<Location> Locations;
    ServiceList<Equipment> Equipments;
    ServiceList<Project> Projects;
};

// Members are initialised in the order the header declares them, and later ones hold references to
// earlier ones: the credentials to the key store, the sign-in to the HTTP client, credentials and
// log, the client to the sign-in. Reordering the declarations would hand out references to objects
// not yet built. The setup is moved from at once, so everything after it reads m_setup. A missing
// base address becomes an empty string, which HasServer() answers with false.
PublishViewModel::PublishViewModel(ViewModelServices services, Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_settings(SyncSettings::Load({m_setup.RoamingFolder, m_setup.DefaultBaseUrl, m_setup.ChosenBaseUrl})),
      m_http(ServiceOptions()),
      m_keys(ChooseKeyStore(m_setup.LocalFolder, SecretServiceKeyStore::IfAnswering())),
      m_credentials(std::make_unique<CredentialStore>(m_setup.RoamingFolder, *m_keys)),
      m_log(std::make_unique<SyncLog>(m_setup.LocalFolder / "signin.log")),
      m_auth(std::make_unique<OrbiskAuth>(m_http, *m_credentials, *m_log, m_setup.OpenBrowser,
                                          [] { return std::chrono::system_clock::now(); },
                                          OrbiskAuth::Setup{.BaseUrl = m_settings.BaseUrl.value_or(""),
                                                            .InstallId = m_settings.InstallId.value_or(""),
                                                            .DeviceName = OrbiskAuth::HostDeviceName(),
                                                            .SameServerOnly = true,
                                                            .Headers = ClientIdentity::Headers()})),
      m_client(std::make_unique<OrbiskClient>(m_http, *m_auth, *m_log, ClientIdentity::Headers())),
      m_runner(services) {
    if (!m_settings.ServerNote.empty()) {
        m_log->Write(m_settings.ServerNote);
    }
    // Load comes before the IsSignedIn() tests below, which choose the first status text and
    // whether the stored sign-in is checked.
    m_auth->Load();
    m_auth->OnChanged([this] {
        // The sign-in may change on a worker; the window hears of it on the UI thread.
        m_runner.Post([this] { emit SignedInChanged(); });
    });
    m_accountStatus = IsSignedIn() ? Text("Signed in as " + m_auth->Username() + ".") : QString(NotSignedIn.data());
    m_stallWatch = services.Timers.Make();
    if (IsSignedIn()) {
        ValidateAndLoad(true);
    }
}

// The body runs while every member still exists, so work that captured this can finish against
// whole objects.
PublishViewModel::~PublishViewModel() {
    m_runner.Shutdown();
}

// Starts work on a worker and brings its outcome back to then. Call it on the UI thread, since
// m_running is a plain int changed without a lock. An outcome that holds neither a value nor a
// failure only lowers the count: then is not called and the status stays.
template <typename T>
void PublishViewModel::Run(std::function<T(std::stop_token)> work, std::function<void(T)> then, bool longRun) {
    ++m_running;
    emit BusyChanged();
    auto done = [this, then = std::move(then)](Outcome<T> outcome) {
        // The count drops before then runs, and BusyChanged follows after it. When then starts
        // more work, as ValidateAndLoad does with LoadLists, the count goes 1, 0, 1 and no
        // BusyChanged is sent at 0, so the busy state does not flicker.
        --m_running;
        if (outcome.HasValue()) {
            then(std::move(outcome.Value()));
        } else if (outcome.IsFailed()) {
            SetAccountStatus(Text(outcome.Error()));
        }
        emit BusyChanged();
        // Commands are asked again only after then, because then clears the flags their conditions
        // read, such as m_completing.
        m_commands.ReevaluateAll();
    };
    if (longRun) {
        m_runner.StartLong<T>(std::move(work), std::move(done));
    } else {
        m_runner.Start<T>(std::move(work), std::move(done));
    }
}

// Like the setters below, it signals only on a real change, so writing back the same text from a
// two-way binding ends there instead of going round.
void PublishViewModel::SetAccountStatus(const QString& text) {
    if (text != m_accountStatus) {
        m_accountStatus = text;
        emit AccountStatusChanged();
    }
}

void PublishViewModel::SetSignInUrl(const QString& text) {
    if (text != m_signInUrl) {
        m_signInUrl = text;
        emit SignInUrlChanged();
    }
}

void PublishViewModel::SetCallbackUrl(const QString& text) {
    if (text != m_callbackUrl) {
        m_callbackUrl = text;
        emit CallbackUrlChanged();
    }
}

void PublishViewModel::SetApiTokenInput(const QString& text) {
    if (text != m_apiTokenInput) {
        m_apiTokenInput = text;
        emit ApiTokenInputChanged();
    }
}

void PublishViewModel::SetManualVisible(bool visible) {
    if (visible != m_manualVisible) {
        m_manualVisible = visible;
        emit IsManualSignInVisibleChanged();
    }
}

// A note from the settings counts as custom even when the source is "default", so that the window
// has a reason to show it.
bool PublishViewModel::IsCustomServer() const {
    return m_settings.ServerSource != "default" || !m_settings.ServerNote.empty();
}

// The fallback text claims a server other than the standard one, so it is true only while
// IsCustomServer() is.
QString PublishViewModel::ServerNote() const {
    if (!m_settings.ServerNote.empty()) {
        return Text(m_settings.ServerNote);
    }
    return Text("Using " + m_settings.BaseUrl.value_or("") + ", not Orbisk's standard server.");
}

QString PublishViewModel::StorageNote() const {
    // The key store is chosen once, in the constructor, so this answer holds for the life of the
    // object and the property can be CONSTANT. The KeyFileStore made below serves only to ask for
    // its path.
    if (m_keys->Name() != KeyFileStore::StoreName) {
        return {};
    }
    return Text(fmt::format("No keyring answered on this desktop, so your sign-in is kept in {} with the key that "
                            "seals it beside it in {}. Both are readable only by you, but also by any program you "
                            "run. To keep it in memory only, until Veldrin closes, tick \"Do not keep me signed "
                            "in\".",
                            HomeShortened(m_credentials->FilePath()),
                            HomeShortened(KeyFileStore(m_setup.LocalFolder).FilePath())));
}

void PublishViewModel::SetKeepSignedIn(bool keep) {
    if (keep == KeepSignedIn()) {
        return;
    }
    try {
        m_auth->SetKeepSignedIn(keep);
    } catch (const std::exception& error) {
        SetAccountStatus(Text(std::string("The sign-in could not be kept: ") + error.what()));
    }
    // Sent after a failure too, so that a bound check box reads KeepSignedIn() again and shows the
    // value really in force.
    emit KeepSignedInChanged();
}

bool PublishViewModel::HasServer() const {
    const std::string address = m_auth->BaseUrl();
    const std::size_t scheme = address.find("://");
    if (scheme == std::string::npos) {
        return false;
    }
    // Skips the three characters of "://". With https the separator is at 5 and the host starts at
    // 8; if a port follows a nine-letter host, the search stops at 17 and 17 - 8 = 9 characters
    // are taken. Without a port or path the search gives npos, and substr cuts the huge count to
    // the end of the text. An address ending right after the separator gives an empty host.
    const std::size_t start = scheme + 3;
    const std::string host = address.substr(start, address.find_first_of(":/?#", start) - start);
    // A build names a host under the reserved ".invalid" when it was made without the service's address.
    return !host.empty() && !host.ends_with(".invalid");
}

void PublishViewModel::SignIn() {
    if (!HasServer()) {
        SetAccountStatus(QString(NoServerStatus.data()));
        return;
    }
    if (m_signInStop) {
        // Signing in again ends the wait of the attempt before.
        m_signInStop->request_stop();
    }
    // The listener and the browser start on the pool (the browser's opener is watched a moment for a failure);
    // Cancel ends the attempt from now on.
    const auto cancel = std::make_shared<std::stop_source>();
    // The pointer is both the "signing in" flag and the identity of this attempt. Wherever a stop
    // is requested, the pointer is also replaced or reset, so the empty attempt returned for a
    // cancelled start never reaches Started().
    m_signInStop = cancel;
    emit IsSigningInChanged();
    SetAccountStatus(QString(StartingStatus.data()));
    Run<LoginAttempt>(
        [this, cancel](std::stop_token) {
            // Cancelled before its turn came: no browser opens.
            return cancel->stop_requested()
                       ? LoginAttempt{.Ok = false, .Message = {}, .Url = {}, .PageUrl = {}, .Listener = {}}
                       : m_auth->StartBrowserLogin();
        },
        [this, cancel](LoginAttempt attempt) {
            // Cancelled, or overtaken by another attempt: its listener goes with it.
            if (m_signInStop == cancel) {
                Started(std::move(attempt));
            }
        });
}

// Runs on the UI thread for the current attempt only. The stall timer is set before the listener
// is looked at, so the hint also comes when nothing but a link can complete the sign-in.
void PublishViewModel::Started(LoginAttempt attempt) {
    SetAccountStatus(Text(attempt.Message));
    SetSignInUrl(Text(attempt.Url));
    if (!attempt.Ok) {
        // No browser came up: the other ways in are offered at once, not after the stall time.
        SetManualVisible(true);
    } else {
        // StallTime is read here, so a change through SetStallTime counts from the next attempt.
        // The sign-in is tested when the time is up, as a link or token may have completed it by
        // then.
        m_stallWatch->Start(m_setup.StallTime, false, [this] {
            if (!IsSignedIn()) {
                SetManualVisible(true);
                SetAccountStatus(QString(StallHint.data()));
            }
        });
    }
    if (!attempt.Listener) {
        // Only the sign-in link comes back: nothing waits.
        m_signInStop.reset();
        emit IsSigningInChanged();
        return;
    }
    // Copied out because attempt ends with this method while the wait goes on in the worker.
    const auto listener = attempt.Listener;
    // Started as long work, since it lasts as long as the user takes in the browser.
    Run<AuthResult>(
        [this, listener, cancel = m_signInStop](std::stop_token stop) {
            // The wait ends on the window's Cancel as on the program's shutdown.
            std::stop_source either;
            const std::stop_callback onStop(stop, [&either] { either.request_stop(); });
            const std::stop_callback onCancel(cancel->get_token(), [&either] { either.request_stop(); });
            return m_auth->WaitForLoopback(*listener, either.get_token());
        },
        [this, cancel = m_signInStop](AuthResult result) {
            // After a cancel or a newer attempt the pointer differs, and the newer attempt's state
            // must not be cleared by this one.
            if (m_signInStop == cancel) {
                m_signInStop.reset();
                emit IsSigningInChanged();
            }
            // Only a failed result is dropped after a cancel. If the sign-in had already gone
            // through, its message replaces the cancelled text and the lists load as usual.
            if (cancel->stop_requested() && !result.Ok) {
                return; // Cancel said so already
            }
            // A time-out after a link completed the sign-in leaves the status alone.
            if (!IsSignedIn() || result.Ok) {
                SetAccountStatus(Text(result.Message));
            }
            if (result.Ok) {
                AfterSignIn();
            }
        },
        true);
}

void PublishViewModel::CancelSignIn() {
    if (!m_signInStop) {
        return;
    }
    // The stop is requested before the pointer is dropped; the worker keeps its own share of the
    // source, so reset() does not take it away from a wait still running.
    m_signInStop->request_stop();
    m_signInStop.reset();
    emit IsSigningInChanged();
    m_stallWatch->Stop();
    SetSignInUrl({});
    SetAccountStatus(QString(CancelledStatus.data()));
}

// Shared ending of all successful ways in. Stopping the timer keeps the stall hint from opening
// the manual panel afterwards.
void PublishViewModel::SignInSettled() {
    m_stallWatch->Stop();
    SetManualVisible(false);
    SetSignInUrl({});
}

// For sign-ins completed outside the window, which then asks to come to the front. The pasted link
// and the token skip that, as the user is already in the window.
void PublishViewModel::AfterSignIn() {
    SignInSettled();
    emit RaiseWindowAsked();
    LoadLists();
}

void PublishViewModel::OnAuthCallbackUrl(const std::string& link) {
    // Everything past this point touches UI-thread state, so it is posted; the link is captured by
    // value because the caller's string may be gone when the post runs.
    m_runner.Post([this, link] {
        SetAccountStatus(QString::fromUtf8("Completing sign-in\u2026"));
        Run<AuthResult>([this, link](std::stop_token) { return m_auth->CompleteLogin(link); },
                        [this](AuthResult result) {
                            SetAccountStatus(Text(result.Message));
                            if (result.Ok) {
                                AfterSignIn();
                            }
                        });
    });
}

void PublishViewModel::CompleteSignIn() {
    // SignInCommand's neighbours are disabled by the same flag, but this method can also be
    // invoked directly, so the guard is needed here as well.
    if (m_completing) {
        return;
    }
    m_completing = true;
    const std::string link = m_callbackUrl.toStdString();
    Run<AuthResult>([this, link](std::stop_token) { return m_auth->CompleteLogin(link); },
                    [this](AuthResult result) {
                        m_completing = false;
                        SetAccountStatus(Text(result.Message));
                        // The pasted link is cleared whether it worked or not, while UseToken()
                        // keeps a refused token in its field for correction.
                        SetCallbackUrl({});
                        if (result.Ok) {
                            SignInSettled();
                            ValidateAndLoad(false);
                        }
                    });
}

void PublishViewModel::UseToken() {
    if (m_usingToken) {
        return;
    }
    m_usingToken = true;
    const std::string token = m_apiTokenInput.toStdString();
    Run<AuthResult>(
        [this, token](std::stop_token) {
            // Run() calls the continuation only when there is a value. Turning the exception into
            // a failed result makes sure m_usingToken is cleared; otherwise the command would stay
            // disabled.
            try {
                return m_auth->UseApiToken(token);
            } catch (const std::exception& error) {
                return AuthResult{false, std::string("Sign-in failed: ") + error.what()};
            }
        },
        [this](AuthResult result) {
            m_usingToken = false;
            SetAccountStatus(Text(result.Message));
            if (result.Ok) {
                SetApiTokenInput({});
                SignInSettled();
                LoadLists();
            }
        });
}

void PublishViewModel::SignOut() {
    m_auth->SignOut();
    SetAccountStatus("Signed out.");
    m_locations.clear();
    m_equipments.clear();
    m_projects.clear();
    emit ListsChanged();
}

void PublishViewModel::ToggleManualSignIn() {
    SetManualVisible(!m_manualVisible);
}

void PublishViewModel::OpenAccount() {
    if (!m_cardOpen) {
        m_cardOpen = true;
        emit AccountCardOpenChanged();
    }
}

void PublishViewModel::CloseAccount() {
    // Done even when the card is already closed, so no path through here leaves a token in the
    // field.
    ClearApiTokenInput();
    if (m_cardOpen) {
        m_cardOpen = false;
        emit AccountCardOpenChanged();
    }
}

// The bool from Validate() is not used: IsSignedIn() is asked afterwards, both for the message and
// in LoadLists(). With atStart false a lost sign-in gets no message from here.
void PublishViewModel::ValidateAndLoad(bool atStart) {
    Run<bool>([this](std::stop_token) { return m_auth->Validate(); },
              [this, atStart](bool) {
                  if (atStart && !IsSignedIn()) {
                      SetAccountStatus(QString(StartupSignOutStatus.data()));
                  }
                  LoadLists();
              });
}

void PublishViewModel::LoadLists() {
    if (!IsSignedIn()) {
        return;
    }
    Run<Lists>(
        [this](std::stop_token stop) {
            // Braced initialisation evaluates from left to right, so the three requests run one
            // after another on the same worker and share its stop token.
            Lists lists{m_client->GetLocations(stop), m_client->GetEquipments(stop), m_client->GetProjects(stop)};
            m_client->GetQuota(stop); // read for the plan line the window does not show yet
            return lists;
        },
        [this](Lists lists) { ShowLists(lists); });
}

void PublishViewModel::ShowLists(const Lists& lists) {
    m_log->Write(fmt::format("service {} ({}), sign-in key kept in the {}", m_auth->BaseUrl(), m_settings.ServerSource,
                             m_keys->Name()));
    m_locations = DisplayTexts(lists.Locations.Items);
    m_equipments = DisplayTexts(lists.Equipments.Items);
    m_projects = DisplayTexts(lists.Projects.Items);
    emit ListsChanged();
    // The error of the locations wins over that of the equipment, and only these two reach the
    // status line; an error of the projects goes to the log alone. With 3 locations, equipment
    // failing with "timeout" and no items, and 2 projects, the log reads "lists loaded: 3
    // locations, 0 equipment, 2 projects - error: timeout".
    const std::optional<std::string> listError =
        lists.Locations.Error ? lists.Locations.Error : lists.Equipments.Error;
    std::string line = fmt::format("lists loaded: {} locations, {} equipment, {} projects", m_locations.size(),
                                   m_equipments.size(), m_projects.size());
    if (listError) {
        line += " - error: " + *listError;
    }
    if (lists.Projects.Error) {
        line += " - projects: " + *lists.Projects.Error;
    }
    m_log->Write(line);
    const std::string name = m_auth->Username();
    SetAccountStatus(Text(listError ? "Signed in as " + name + ", but the lists failed: " + *listError
                                    : "Signed in as " + name + "."));
}

// Has no condition: without a server the command still runs, and SignIn() explains in the status
// line what is missing.
Command* PublishViewModel::SignInCommand() {
    return m_commands.Get("SignIn", [this](const QVariant&) { SignIn(); });
}

Command* PublishViewModel::CompleteSignInCommand() {
    // The condition mirrors the guard in CompleteSignIn() and is asked again when Run() finishes.
    return m_commands.Get(
        "CompleteSignIn", [this](const QVariant&) { CompleteSignIn(); }, [this] { return !m_completing; });
}

Command* PublishViewModel::UseTokenCommand() {
    return m_commands.Get(
        "UseToken", [this](const QVariant&) { UseToken(); }, [this] { return !m_usingToken; });
}

Command* PublishViewModel::SignOutCommand() {
    return m_commands.Get("SignOut", [this](const QVariant&) { SignOut(); });
}

Command* PublishViewModel::ToggleManualSignInCommand() {
    return m_commands.Get("ToggleManualSignIn", [this](const QVariant&) { ToggleManualSignIn(); });
}

Command* PublishViewModel::OpenAccountCommand() {
    return m_commands.Get("OpenAccount", [this](const QVariant&) { OpenAccount(); });
}

Command* PublishViewModel::CloseAccountCommand() {
    return m_commands.Get("CloseAccount", [this](const QVariant&) { CloseAccount(); });
}

} // namespace halvorn::app
