/*
 * Runs one account action on the session's publish view model and answers with the account's state
 * as JSON. RunAccount separates the options from the words, lets work already going on finish,
 * performs the action and, for actions that start work, waits again before the state is read.
 * Every accepted action ends in the same AccountJson answer; any other wording throws the usage
 * text.
 */
#include "Commands.h"

#include "viewmodels/owner/MainViewModel.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

constexpr const char* Usage = "usage: hvvm account [status | open | close | sign-in | complete LINK|@FILE | token - | "
                              "sign-out | validate | manual] [--wait S] [--stall-ms N]";

std::string Text(const QString& text) {
    return text.toStdString();
}

// Starting from an explicit array makes an empty list come out as [] and not as null.
Json Texts(const QStringList& texts) {
    Json list = Json::array();
    for (const auto& text : texts) {
        list.push_back(Text(text));
    }
    return list;
}

Json AccountJson(const app::PublishViewModel& account) {
    return {{"AccountCardOpen", account.AccountCardOpen()},
            {"AccountStatus", Text(account.AccountStatus())},
            {"IsSignedIn", account.IsSignedIn()},
            {"CanSignIn", account.CanSignIn()},
            {"CanSignOut", account.CanSignOut()},
            {"SignInButtonText", Text(account.SignInButtonText())},
            {"IsCustomServer", account.IsCustomServer()},
            {"ServerNote", Text(account.ServerNote())},
            {"IsManualSignInVisible", account.IsManualSignInVisible()},
            {"SignInUrl", Text(account.SignInUrl())},
            {"BaseUrl", Text(account.BaseUrl())},
            {"ServerSource", Text(account.ServerSource())},
            {"InstallId", Text(account.InstallId())},
            {"TokenStore", Text(account.TokenStore())},
            {"Locations", Texts(account.Locations())},
            {"Equipments", Texts(account.Equipments())},
            {"Projects", Texts(account.Projects())}};
}

// The link of "complete": the text itself, or read from a file when it begins with "@", so that a one-time token
// need not stand in the process list.
std::string LinkArgument(const std::string& argument) {
    if (!argument.starts_with("@")) {
        return argument;
    }
    // Binary mode and the plain iterator copy return the file's bytes unchanged, a final line
    // break included. A lone "@" leaves an empty path, which fails to open and ends in the
    // exception below.
    std::ifstream file(argument.substr(1), std::ios::binary);
    if (!file) {
        throw std::runtime_error("Could not read the link file " + argument.substr(1));
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Options may stand before or after the action, so "--wait 5 validate" and "validate --wait 5"
// mean the same.
Json RunAccount(Session& session, const Arguments& args) {
    app::PublishViewModel& account = *session.ViewModel.Publish();
    std::vector<std::string> words;
    std::chrono::milliseconds wait = std::chrono::seconds(30);
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--wait" && i + 1 < args.size()) {
            // Fractions of a second count: "1.5" becomes 1500 ms. The limit holds for each wait
            // separately, so sign-in, which can wait three times, may take up to 90 seconds with
            // the default of 30.
            wait = std::chrono::milliseconds(static_cast<long long>(std::stod(args[++i]) * 1000));
        } else if (args[i] == "--stall-ms" && i + 1 < args.size()) {
            account.SetStallTime(std::chrono::milliseconds(std::stoll(args[++i])));
        } else {
            // Unknown options and an option lacking its value land here too; the word counts
            // checked below then turn them into the usage error.
            words.push_back(args[i]);
        }
    }
    const auto settled = [&] { return !account.IsBusy(); };
    // A wait that runs out does not throw here. The command goes on, and the answer shows the
    // state as it is at that moment.
    session.WaitUntil(settled, wait);
    const std::string what = words.empty() ? "status" : words[0];
    // Deliberately empty: status only reads. Without this branch it would fall through to the
    // usage error.
    if (what == "status" && words.size() <= 1) {
    } else if (what == "open" && words.size() == 1) {
        account.OpenAccountCommand()->Run();
    } else if (what == "close" && words.size() == 1) {
        account.CloseAccountCommand()->Run();
    } else if (what == "manual" && words.size() == 1) {
        account.ToggleManualSignInCommand()->Run();
    } else if (what == "sign-in" && words.size() == 1) {
        account.SignIn();
        // Settled: the browser came back (the attempt is cleared) or the manual sign-in is offered; then the lists.
        session.WaitUntil(
            [&] { return (account.IsSignedIn() && account.SignInUrl().isEmpty()) || account.IsManualSignInVisible(); },
            wait);
        // Skipped when manual sign-in was offered or the time ran out, as no lists follow then.
        if (account.IsSignedIn()) {
            session.WaitUntil(settled, wait);
        }
    } else if (what == "complete" && words.size() == 2) {
        account.SetCallbackUrl(QString::fromStdString(LinkArgument(words[1])));
        account.CompleteSignIn();
        session.WaitUntil(settled, wait);
    } else if (what == "token" && words.size() == 2 && words[1] == "-") {
        // Only "-" is accepted, so the token comes as one line of standard input and never as a
        // command-line word.
        std::string token;
        std::getline(std::cin, token);
        account.SetApiTokenInput(QString::fromStdString(token));
        account.UseToken();
        session.WaitUntil(settled, wait);
        // Cleared after the wait, so the input stays in place while the token is being used.
        account.ClearApiTokenInput();
    } else if (what == "sign-out" && words.size() == 1) {
        account.SignOut();
    } else if (what == "validate" && words.size() == 1) {
        account.CheckSignIn();
        session.WaitUntil(settled, wait);
    } else {
        throw std::invalid_argument(Usage);
    }
    return AccountJson(account);
}

} // namespace halvorn::hvvm
