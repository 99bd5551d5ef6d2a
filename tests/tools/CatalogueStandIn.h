#pragma once

#include "BackgroundProcess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::testing {

// The sky catalogue's mirrors played by catalogue_standin.py on 127.0.0.1, one port per role ("error", "hang",
// "answer=FILE", "trickle=FILE", "redirect=URL", "silent"); every connection and request is logged, so that a test
// sees which mirror was asked, in which order and for what.
class CatalogueStandIn {
public:
    CatalogueStandIn(const std::filesystem::path& folder, const std::vector<std::string>& roles);

    int Port(std::size_t role) const { return m_ports.at(role); }
    // "http://127.0.0.1:<port>/viz-bin/asu-tsv" of a role.
    std::string BaseAddress(std::size_t role) const;
    // The logged events so far, in order: {"Port", "Event", and "Target" or "Seconds"}.
    std::vector<nlohmann::json> Events() const;
    // The request targets one role was asked for, in order.
    std::vector<std::string> Targets(std::size_t role) const;
    // Waits until the log holds an event of that kind; false when none came within the time.
    bool WaitFor(const std::string& event, std::chrono::milliseconds within) const;
    // Interrupts the client (SIGINT) while every answer under way stands still, so that only the interrupt can end
    // it; its exit status once it has ended within a minute, none while it still waits for the rest of an answer.
    std::optional<int> InterruptWhileStalled(BackgroundProcess& client) const;

private:
    std::filesystem::path m_log;
    BackgroundProcess m_server;
    std::vector<int> m_ports;
};

} // namespace halvorn::testing
