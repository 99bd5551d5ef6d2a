#include "common/ProgramSpawn.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace halvorn {

namespace {

constexpr int ExtraDescriptor = SpawnDescriptors::ExtraNumber;

// posix_spawn's two setup records, released whatever happens.
struct SpawnSetup {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;

    SpawnSetup() {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

} // namespace

pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const SpawnDescriptors& descriptors, const std::filesystem::path& workingFolder) {
    SpawnSetup setup;
    if (descriptors.Output >= 0) {
        posix_spawn_file_actions_adddup2(&setup.Actions, descriptors.Output, STDOUT_FILENO);
    }
    if (descriptors.Errors >= 0) {
        posix_spawn_file_actions_adddup2(&setup.Actions, descriptors.Errors, STDERR_FILENO);
    }
    if (descriptors.Extra >= 0) {
        posix_spawn_file_actions_adddup2(&setup.Actions, descriptors.Extra, ExtraDescriptor);
    }
    posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Every descriptor of this program is opened close-on-exec; this also keeps out any a library leaked.
    posix_spawn_file_actions_addclosefrom_np(&setup.Actions,
                                             descriptors.Extra >= 0 ? ExtraDescriptor + 1 : ExtraDescriptor);
    if (!workingFolder.empty()) {
        posix_spawn_file_actions_addchdir_np(&setup.Actions, workingFolder.c_str());
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&setup.Attributes, &none);
    posix_spawnattr_setsigdefault(&setup.Attributes, &all);
    posix_spawnattr_setpgroup(&setup.Attributes, 0);
    posix_spawnattr_setflags(&setup.Attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::string programText = program.string();
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(programText);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (const int code =
            posix_spawn(&pid, programText.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
        code != 0) {
        throw std::system_error(code, std::system_category(), programText);
    }
    return pid;
}

} // namespace halvorn
