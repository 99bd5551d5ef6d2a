#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// What an outside program said when asked about itself (its version, the tools it offers).
struct ProgramAnswer {
    enum class Kind {
        Answered,  // it ran to its end; Output holds what it wrote
        NoStart,   // the system would not start it
        NoAnswer,  // it did not end within the time limit and was killed with its process group
    };
    Kind Outcome = Kind::Answered;
    std::string Output{}; // what it wrote on standard output, at most MaximumOutput bytes
    std::string Errors{}; // what it wrote on standard error, at most MaximumOutput bytes

    bool operator==(const ProgramAnswer&) const = default;
};

// Asks an outside program a question on its command line and keeps its answer. The program is started directly
// (no shell, each argument one word) by ChildProcess, both pipes drained while it runs; a program that has not
// ended within the limit is killed with its group. A stop kills it too and passes on as Cancelled.
class ProgramQuery {
public:
    ProgramQuery() = delete;

    // How long a question may take: a program that hangs must not keep the settings window asking.
    static constexpr std::chrono::seconds TimeLimit{10};
    // The most of each stream kept: a version or a tool list is a few lines, a runaway program is cut off.
    static constexpr std::size_t MaximumOutput = 1024 * 1024;

    static ProgramAnswer Ask(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                             std::stop_token stop, std::chrono::milliseconds timeLimit = TimeLimit);

    // GraXpert's version from its "-v" answer: the first "version:" (any letter case), blanks, then letters,
    // digits, "_", "." and "-"; none without one.
    static std::optional<std::string> GraXpertVersion(std::string_view answer);
    // The string "version" of a JSON object (StarNet2's and DeepSNR's "--machine-info"); none otherwise.
    static std::optional<std::string> MachineInfoVersion(std::string_view answer);
};

} // namespace halvorn
