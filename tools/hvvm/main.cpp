#include "Commands.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fmt/format.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvvm {

void PrintResult(const nlohmann::ordered_json& result) {
    fmt::print("{}\n", result.dump(2));
    std::fflush(stdout);
}

} // namespace halvorn::hvvm

namespace {

using namespace halvorn::hvvm;

struct Group {
    std::string_view Name;
    std::span<const Command> (*Commands)();
};

constexpr Group Groups[] = {
    {"picture", PictureCommands},
};

// A command to run and the words given to it.
struct Call {
    const Command* Found = nullptr;
    std::vector<std::string> Arguments;
};

std::string Usage() {
    std::string usage = "usage: hvvm GROUP COMMAND ARGS... [; GROUP COMMAND ARGS...]\n";
    for (const auto& group : Groups) {
        for (const auto& command : group.Commands()) {
            usage += fmt::format("  hvvm {} {}\n", group.Name, command.Usage);
        }
    }
    return usage;
}

const Command& Find(std::string_view groupName, std::string_view commandName) {
    for (const auto& group : Groups) {
        if (group.Name == groupName) {
            for (const auto& command : group.Commands()) {
                if (command.Name == commandName) {
                    return command;
                }
            }
        }
    }
    throw std::invalid_argument(fmt::format("unknown command '{} {}'\n{}", groupName, commandName, Usage()));
}

// Every call is checked before the first one runs.
std::vector<Call> ParseCalls(int argc, char* argv[]) {
    std::vector<std::vector<std::string>> pieces(1);
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == ";") {
            pieces.emplace_back();
        } else {
            pieces.back().emplace_back(argv[i]);
        }
    }
    std::vector<Call> calls;
    for (auto& words : pieces) {
        if (words.size() < 2) {
            throw std::invalid_argument(Usage());
        }
        calls.push_back({&Find(words[0], words[1]), std::vector<std::string>(words.begin() + 2, words.end())});
    }
    return calls;
}

} // namespace

int main(int argc, char* argv[]) {
    // Headless unless the caller named a platform or has a display to show on.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
        std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // Qt sees only the program's name: the commands' own options are not Qt's to take.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    try {
        for (const Call& call : ParseCalls(argc, argv)) {
            call.Found->Run(call.Arguments);
        }
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}\n", error.what());
        return 1;
    }
    return 0;
}
