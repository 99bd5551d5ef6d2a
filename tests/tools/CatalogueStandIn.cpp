/*
 * Runs the Python catalogue server as a child process and learns what it did from the log file it
 * writes. The constructor blocks until the server prints one JSON line with its ports, whose order
 * gives each role its index. From then on nothing is cached: Events reads the whole log afresh on
 * each call, and Targets and WaitFor filter what it returns.
 */
#include "CatalogueStandIn.h"

#include "support/FrozenProcess.h"

#include <fmt/format.h>

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace halvorn::testing {

namespace {

std::vector<std::string> ServerArguments(const std::filesystem::path& log, const std::vector<std::string>& roles) {
    std::vector<std::string> arguments{CATALOGUE_STANDIN_SCRIPT, log.string()};
    arguments.insert(arguments.end(), roles.begin(), roles.end());
    return arguments;
}

} // namespace

CatalogueStandIn::CatalogueStandIn(const std::filesystem::path& folder, const std::vector<std::string>& roles)
    : m_log(folder / "catalogue-standin.log"), m_server(HALVORN_PYTHON, ServerArguments(m_log, roles)) {
    // This line is also the sign that the server is up, so a constructed object already knows its
    // ports.
    const std::optional<std::string> line = m_server.ReadLine(std::chrono::seconds(60));
    if (!line) {
        throw std::runtime_error("the catalogue stand-in did not start: " + m_server.Errors());
    }
    m_ports = nlohmann::json::parse(*line).at("Ports").get<std::vector<int>>();
}

std::optional<int> CatalogueStandIn::InterruptWhileStalled(BackgroundProcess& client) const {
    // Declared first so that the freeze precedes the signal and lasts through the wait; the guard
    // is destroyed only after the exit status has been taken.
    const FrozenProcess stalled(m_server.Pid());
    client.Signal(SIGINT);
    return client.Wait(std::chrono::seconds(60));
}

std::string CatalogueStandIn::BaseAddress(std::size_t role) const {
    return fmt::format("http://127.0.0.1:{}/viz-bin/asu-tsv", Port(role));
}

std::vector<nlohmann::json> CatalogueStandIn::Events() const {
    std::vector<nlohmann::json> events;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) {
        // The last line may be half written while the server is still at it.
        nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
        if (!event.is_discarded()) {
            events.push_back(std::move(event));
        }
    }
    return events;
}

std::vector<std::string> CatalogueStandIn::Targets(std::size_t role) const {
    std::vector<std::string> targets;
    for (const nlohmann::json& event : Events()) {
        // The log's "Port" is compared with the role's index, not with its TCP port number.
        if (event["Port"] == role && event["Event"] == "request") {
            targets.push_back(event["Target"].get<std::string>());
        }
    }
    return targets;
}

bool CatalogueStandIn::WaitFor(const std::string& event, std::chrono::milliseconds within) const {
    const auto until = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < until) {
        // Events logged before the call count too.
        for (const nlohmann::json& logged : Events()) {
            if (logged["Event"] == event) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace halvorn::testing
