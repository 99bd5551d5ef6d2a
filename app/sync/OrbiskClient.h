#pragma once

#include "sync/WireRecords.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {
class HttpClient;
}

namespace halvorn::app {

class OrbiskAuth;
class SyncLog;

// One answer of the service: exactly one of Body and Error; Status when an answer came.
struct ServiceAnswer {
    std::optional<std::string> Body;
    std::optional<std::string> Error;
    std::optional<long> Status;
};

// A list the account holds, or empty with the sentence that says why.
template <typename Item> struct ServiceList {
    std::vector<Item> Items;
    std::optional<std::string> Error;
};

struct ServiceQuota {
    std::optional<QuotaResponse> Quota;
    std::optional<std::string> Error;
};

// The signed-in account's reads: locations, equipment sets, projects and the plan's limits. Each request carries
// the account's token as a Bearer credential, starts at least 160 ms after the previous one (only the start is
// spaced; requests may overlap), is never retried, and ends in data or a sentence for the user, never an
// exception. A failed answer is logged once with its body masked. The calls block and may come from any thread.
class OrbiskClient {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Waits the given time unless stop is requested first; false when stopped.
    using Sleep = std::function<bool(std::chrono::steady_clock::duration, std::stop_token)>;

    struct Pacing {
        Clock Now;
        Sleep Wait;
        static Pacing Real();
    };

    OrbiskClient(const HttpClient& http, const OrbiskAuth& auth, SyncLog& log,
                 std::vector<std::pair<std::string, std::string>> headers, Pacing pacing = Pacing::Real());

    std::string BaseUrl() const;

    ServiceList<Location> GetLocations(std::stop_token stop);
    ServiceList<Equipment> GetEquipments(std::stop_token stop);
    ServiceList<Project> GetProjects(std::stop_token stop);
    ServiceQuota GetQuota(std::stop_token stop);

    ServiceAnswer Send(const std::string& method, const std::string& url, const std::optional<std::string>& content,
                       std::stop_token stop);

    // Returns when a request may start, or false when stop was requested first.
    bool Throttle(std::stop_token stop);

    // The part of an error body that is shown: its first line, trimmed, at most 200 characters and "…"; empty for
    // an empty body or an HTML page.
    static std::string FirstLine(std::string_view body);

    static constexpr auto Spacing = std::chrono::milliseconds(160);

private:
    template <typename Answer, typename Item>
    ServiceList<Item> ReadList(std::string_view path, std::string_view prefix,
                               std::optional<std::vector<std::optional<Item>>> Answer::*list, std::stop_token stop);

    const HttpClient& m_http;
    const OrbiskAuth& m_auth;
    SyncLog& m_log;
    std::vector<std::pair<std::string, std::string>> m_headers;
    Pacing m_pacing;

    std::mutex m_gateLock;
    std::condition_variable_any m_gateFree;
    bool m_gateHeld = false;
    std::optional<std::chrono::steady_clock::time_point> m_lastStart;
};

} // namespace halvorn::app
