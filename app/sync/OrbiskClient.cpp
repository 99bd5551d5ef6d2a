/*
 * Reads the signed-in account's lists and limits over HTTP and turns the answers into records or a
 * sentence for the user. The reads go through Send, which takes the token from OrbiskAuth, passes
 * Throttle, makes the request and sorts the answer by status; ReadList and GetQuota then parse the
 * JSON body. Throttle's flag and last start time are shared by all callers and guarded by the gate
 * lock, which is not held while a request runs.
 */
#include "sync/OrbiskClient.h"

#include "common/HttpClient.h"
#include "common/OperationErrors.h"
#include "sync/OrbiskAuth.h"
#include "sync/SyncJsonContext.h"
#include "sync/SyncJsonError.h"
#include "sync/SyncLog.h"
#include "sync/WebText.h"

#include <fmt/format.h>

#include <thread>

namespace halvorn::app {

namespace {

constexpr std::size_t MostShownCharacters = 200;
constexpr std::string_view Blanks = " \t\r\n\f\v";

std::string_view Trimmed(std::string_view text) {
    // Blank text has to leave here: substr with npos as its start would throw std::out_of_range.
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// The byte length of the first `count` characters of UTF-8 text.
std::size_t PrefixBytes(std::string_view text, std::size_t count) {
    // Continuation bytes have the top bits 10 and are not counted, so a cut never splits a
    // character. With "aéb" (4 bytes) and count 2, 'a' counts at 0 and 'é' at 1, its second byte
    // is skipped, and 'b' at 3 returns 3.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (characters == count) {
                return at;
            }
            ++characters;
        }
    }
    return text.size();
}

} // namespace

OrbiskClient::Pacing OrbiskClient::Pacing::Real() {
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::steady_clock::duration wait, std::stop_token stop) {
                // Nothing notifies this local condition and its predicate stays false, so the wait
                // ends by time or by stop. wait_for returns false in both cases, which is why the
                // token is asked afterwards.
                std::mutex lock;
                std::condition_variable_any never;
                std::unique_lock hold(lock);
                never.wait_for(hold, stop, wait, [] { return false; });
                return !stop.stop_requested();
            }};
}

// The HTTP client, the sign-in and the log are kept as references, so they must outlive this
// object.
OrbiskClient::OrbiskClient(const HttpClient& http, const OrbiskAuth& auth, SyncLog& log,
                           std::vector<std::pair<std::string, std::string>> headers, Pacing pacing)
    : m_http(http), m_auth(auth), m_log(log), m_headers(std::move(headers)), m_pacing(std::move(pacing)) {}

std::string OrbiskClient::BaseUrl() const {
    // The request paths begin with a slash, so the base must not end with one.
    return WithoutTrailingSlashes(m_auth.BaseUrl());
}

bool OrbiskClient::Throttle(std::stop_token stop) {
    std::unique_lock hold(m_gateLock);
    if (!m_gateFree.wait(hold, stop, [this] { return !m_gateHeld; })) {
        return false; // never held the slot
    }
    // The flag, not the mutex, keeps the slot while this caller sleeps. Others wait on the
    // condition variable, where a stop request can still reach them.
    m_gateHeld = true;
    const auto now = m_pacing.Now();
    bool waited = true;
    // With the last start at 1000 ms and now at 1060 ms, the wait is 160 - 60 = 100 ms. The first
    // request has no last start and goes at once.
    if (m_lastStart && now - *m_lastStart < Spacing) {
        const auto wait = Spacing - (now - *m_lastStart);
        hold.unlock();
        waited = m_pacing.Wait(wait, stop);
        hold.lock();
    }
    // The clock is read again because the sleep may overrun. A cancelled caller starts nothing, so
    // it leaves the last start as it was and delays nobody.
    if (waited) {
        m_lastStart = m_pacing.Now();
    }
    m_gateHeld = false;
    m_gateFree.notify_all(); // a waiter that was cancelled meanwhile must not swallow the wake-up
    return waited;
}

std::string OrbiskClient::FirstLine(std::string_view body) {
    const std::string_view whole = Trimmed(body);
    // A leading '<' is taken as markup, which would mean nothing to the user in a sentence.
    if (whole.empty() || whole.front() == '<') {
        return {};
    }
    // The second trim drops the '\r' of a CRLF ending; without a line break, find gives npos and
    // the whole text is the line.
    const std::string_view line = Trimmed(whole.substr(0, whole.find('\n')));
    const std::size_t bytes = PrefixBytes(line, MostShownCharacters);
    return bytes == line.size() ? std::string(line) : std::string(line.substr(0, bytes)) + "\u2026";
}

ServiceAnswer OrbiskClient::Send(const std::string& method, const std::string& url,
                                 const std::optional<std::string>& content, std::stop_token stop) {
    // One copy of the token serves the whole call, so a sign-out during the wait below does not
    // change this request.
    const std::string token = m_auth.ApiToken();
    if (token.empty()) {
        // Status 0 marks a call that ended without a server status here or as cancelled; a failed
        // connection leaves Status empty instead.
        return {std::nullopt, "Not signed in to Orbisk.", 0};
    }
    if (!Throttle(stop)) {
        return {std::nullopt, "Cancelled.", 0};
    }
    try {
        HttpClient::Request request{.Method = method,
                                    .Address = url,
                                    .Body = {},
                                    .ContentType = {},
                                    .Headers = m_headers,
                                    .BearerToken = token};
        if (content) {
            request.Body = *content;
            request.ContentType = "application/json";
        }
        const HttpClient::Response answer = m_http.Send(request, stop);
        // Anything outside 200 to 299, a redirect status included, becomes an error for the
        // caller.
        if (answer.Status >= 200 && answer.Status <= 299) {
            return {answer.Body, std::nullopt, answer.Status};
        }
        const std::string name = HttpStatusName(answer.Status);
        m_log.Write(fmt::format("{} {} -> {} {}: {}", method, url, answer.Status, name, SyncLog::Redact(answer.Body)));
        const std::string line = FirstLine(answer.Body);
        return {std::nullopt,
                fmt::format("The server returned {} {}{}", answer.Status, name, line.empty() ? "." : ": " + line),
                answer.Status};
    } catch (const Cancelled&) {
        // These two handlers stand before the general one, so a stop or a time-out is not worded
        // as an unreachable server.
        return {std::nullopt, "Cancelled.", 0};
    } catch (const HttpClient::TimedOut&) {
        return {std::nullopt, "Cancelled.", 0};
    } catch (const std::exception& error) {
        return {std::nullopt, fmt::format("Could not reach {}: {}", BaseUrl(), error.what()), std::nullopt};
    }
}

// The member pointer settles both Answer and Item, so the callers below name neither; the prefix
// opens the sentence for a body that cannot be parsed.
template <typename Answer, typename Item>
ServiceList<Item> OrbiskClient::ReadList(std::string_view path, std::string_view prefix,
                                         std::optional<std::vector<std::optional<Item>>> Answer::*list,
                                         std::stop_token stop) {
    const ServiceAnswer answer = Send("GET", BaseUrl() + std::string(path), std::nullopt, stop);
    // Send fills Body whenever Error is empty, so the dereference below depends on this check.
    if (answer.Error) {
        return {{}, answer.Error};
    }
    try {
        const auto record = SyncJsonContext::Read<Answer>(*answer.Body);
        ServiceList<Item> result;
        // A missing record or list gives an empty result without an error; only unreadable JSON
        // gives the sentence.
        if (record && (*record).*list) {
            for (const auto& item : *((*record).*list)) {
                if (item) {
                    result.Items.push_back(*item); // a null element holds nothing to show
                }
            }
        }
        return result;
    } catch (const SyncJsonError& error) {
        return {{}, std::string(prefix) + error.what()};
    }
}

ServiceList<Location> OrbiskClient::GetLocations(std::stop_token stop) {
    return ReadList("/api/v1/list/locations", "Could not read the location list: ", &LocationListResponse::Locations,
                    stop);
}

ServiceList<Equipment> OrbiskClient::GetEquipments(std::stop_token stop) {
    return ReadList("/api/v1/list/equipments", "Could not read the equipment list: ",
                    &EquipmentListResponse::Equipments, stop);
}

ServiceList<Project> OrbiskClient::GetProjects(std::stop_token stop) {
    return ReadList("/api/v1/list/projects", "Could not read the project list: ", &ProjectListResponse::Projects,
                    stop);
}

ServiceQuota OrbiskClient::GetQuota(std::stop_token stop) {
    const ServiceAnswer answer = Send("GET", BaseUrl() + "/api/v1/me/quota", std::nullopt, stop);
    if (answer.Error) {
        return {std::nullopt, answer.Error};
    }
    try {
        // Should parsing yield no record, Quota and Error are both empty, so a caller has to test
        // Quota itself.
        return {SyncJsonContext::Read<QuotaResponse>(*answer.Body), std::nullopt};
    } catch (const SyncJsonError& error) {
        return {std::nullopt, std::string("Could not read the plan's limits: ") + error.what()};
    }
}

} // namespace halvorn::app
