#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace halvorn {

// Where a started program's descriptors lead, besides its standard input, which is always /dev/null.
struct SpawnDescriptors {
    static constexpr int ExtraNumber = 3; // the number the extra descriptor has in the program

    int Output = -1; // our descriptor that becomes its standard output; -1 leaves it ours
    int Errors = -1; // our descriptor that becomes its standard error; -1 leaves it ours
    int Extra = -1;  // our descriptor that becomes its ExtraNumber; -1 for none
};

// How a started program is tied to this one.
struct SpawnTies {
    // The program gets SIGKILL when the thread that started it ends, which includes this program dying in any way
    // (a kill -9 too). The starting thread must therefore stay until the program has been waited for.
    bool DieWithUs = false;
    // Put into the program's environment as RunMarks::Variable, so that whatever it starts (and keeps the
    // environment) can be found and ended with it, also after leaving its process group; empty for none.
    std::string RunMark;
};

// The one way the engine starts a program: directly (no shell, each argument one word; PATH is not searched), in a
// process group of its own (so that a stop reaches whatever it starts), with every signal at its default and
// unblocked (a caller's blocked or ignored signals would otherwise carry over) and no descriptor but 0-2 and the
// extra one. Gives the program's id, which is also its group's; the caller must wait for it. Fails with
// std::system_error carrying the system's reason (no such file, not executable) when the system refuses. With a
// working folder the program starts in it instead of ours.
pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const SpawnDescriptors& descriptors, const std::filesystem::path& workingFolder = {},
                   const SpawnTies& ties = {});

} // namespace halvorn
