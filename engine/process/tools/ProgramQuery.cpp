/*
 * Runs an outside program with a question, sorts the ending into one of three outcomes and picks
 * version texts out of answers. Ask collects each output stream line by line through Keep, which
 * bounds the memory used. The two version readers work on text alone, start no program and give
 * none when they find no version.
 */
#include "process/tools/ProgramQuery.h"

#include "common/ChildProcess.h"
#include "common/JsonText.h"
#include "common/OperationErrors.h"
#include "common/ReaderErrors.h"

#include <nlohmann/json.hpp>

#include <system_error>

namespace halvorn {

namespace {

// Appends a line while the kept text is below the limit; the rest of a runaway answer is dropped.
void Keep(std::string& kept, std::string_view line) {
    if (kept.size() >= ProgramQuery::MaximumOutput) {
        return;
    }
    // With 3 bytes left, "abcdef" is kept as "abc" and gets no line break, so the text never grows
    // past the limit.
    kept.append(line.substr(0, ProgramQuery::MaximumOutput - kept.size()));
    if (kept.size() < ProgramQuery::MaximumOutput) {
        kept.push_back('\n');
    }
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool VersionMarkAt(std::string_view text, std::size_t at) {
    constexpr std::string_view Mark = "version:";
    if (at + Mark.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < Mark.size(); ++i) {
        if (Lower(text[at + i]) != Mark[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

ProgramAnswer ProgramQuery::Ask(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                std::stop_token stop, std::chrono::milliseconds timeLimit) {
    std::string output;
    std::string errors;
    try {
        ChildProcess child(program, arguments);
        // Each receiver writes only to its own string, so the two streams share nothing. The exit
        // code is not looked at: a program that ends with a failure code still counts as Answered.
        child.Finish(
            std::move(stop), [&output](std::string_view line) { Keep(output, line); },
            [&errors](std::string_view line) { Keep(errors, line); }, timeLimit);
    } catch (const std::system_error&) {
        return {.Outcome = ProgramAnswer::Kind::NoStart};
    } catch (const Cancelled&) {
        // A stop says nothing about the program and must reach the caller, so it is not turned
        // into an outcome like the errors around it.
        throw;
    } catch (const ToolError&) {
        // The runner's time limit: the program was killed with its group and waited for.
        return {.Outcome = ProgramAnswer::Kind::NoAnswer};
    }
    return {.Outcome = ProgramAnswer::Kind::Answered, .Output = std::move(output), .Errors = std::move(errors)};
}

std::optional<std::string> ProgramQuery::GraXpertVersion(std::string_view answer) {
    constexpr std::size_t MarkLength = 8;
    for (std::size_t at = 0; at < answer.size(); ++at) {
        if (!VersionMarkAt(answer, at)) {
            continue;
        }
        std::size_t start = at + MarkLength;
        while (start < answer.size() && IsBlank(answer[start])) {
            ++start;
        }
        std::size_t end = start;
        while (end < answer.size() && (IsWordChar(answer[end]) || answer[end] == '.' || answer[end] == '-')) {
            ++end;
        }
        // A mark with nothing usable after it is passed over: "version: (none) Version: 3.0.2-rc1"
        // gives "3.0.2-rc1".
        if (end > start) {
            return std::string(answer.substr(start, end - start));
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProgramQuery::MachineInfoVersion(std::string_view answer) {
    try {
        const nlohmann::ordered_json root = ParseJsonText(answer);
        // The order matters: a const JSON object may only be indexed by a key it has, and get
        // would throw for a version that is a number.
        if (root.is_object() && root.contains("version") && root["version"].is_string()) {
            return root["version"].get<std::string>();
        }
    } catch (const InvalidDataException&) {
        // An answer that is not JSON carries no version.
    }
    return std::nullopt;
}

} // namespace halvorn
