// Finding the frames of a folder tree and the copies among them. Listing: a generated tree of 20,000 files (20
// nights of 5 filter folders, most of them frames, some notes and pictures) listed with its subfolders, timed
// against `find DIR -type f` run as a child process in the same run; the goal is at most 1.5 times find's time.
// Copies: 2,000 names found in two folders (6,000 files with 2,000 of names of their own), once all of them
// different frames and once all true copies; the bytes read per call are counted from /proc/self/io. Only the
// colliding files may be read: their heads, and the rest of a file only when its head matches.
#include "workflow/FrameFiles.h"
#include "support/BenchFolder.h"
#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using halvorn::FrameFiles;

constexpr int Nights = 20;
constexpr int FiltersPerNight = 5;
constexpr int FilesPerFolder = 200; // 20 x 5 x 200 = 20,000 files
constexpr int CollidingNames = 2'000;
constexpr std::size_t CopyFileBytes = 16'384;

// The tree to list: the file names a capture program writes, and a few other files among them.
struct Tree {
    halvorn::bench::BenchFolder Root{"frame-files"};
    int Files = 0;

    Tree() {
        for (int night = 0; night < Nights; ++night) {
            for (int filter = 0; filter < FiltersPerNight; ++filter) {
                const fs::path folder = Root / fmt::format("2024-10-{:02}/Filter_{}", night + 1, filter);
                fs::create_directories(folder);
                for (int i = 0; i < FilesPerFolder; ++i) {
                    const char* extension = i % 10 == 0   ? ".txt"
                                            : i % 10 == 1 ? ".jpg"
                                            : i % 10 == 2 ? ".xisf"
                                                          : ".fits";
                    std::ofstream(folder / fmt::format("Light_M31_{}_300s_{:04}{}", filter, i, extension));
                    ++Files;
                }
            }
        }
    }
};

Tree& TheTree() {
    static Tree tree;
    return tree;
}

// Frames in folders A and B under the same names, and frames of their own names in C. With `copies` every file in
// B holds A's bytes; otherwise each differs in its header (another exposure start).
struct Copies {
    halvorn::bench::BenchFolder Root;
    std::vector<fs::path> Files;

    explicit Copies(bool copies) : Root(copies ? "frame-copies" : "frame-namesakes") {
        for (const char* folder : {"A", "B", "C"}) {
            fs::create_directories(Root / folder);
        }
        for (int i = 0; i < CollidingNames; ++i) {
            const auto name = fmt::format("Light_{:05}.fits", i);
            Write(Root / "A" / name, i, 0);
            Write(Root / "B" / name, i, copies ? 0 : 1);
            Write(Root / "C" / fmt::format("Flat_{:05}.fits", i), i, 0);
            Files.push_back(Root / "A" / name);
            Files.push_back(Root / "B" / name);
            Files.push_back(Root / "C" / fmt::format("Flat_{:05}.fits", i));
        }
    }

    static void Write(const fs::path& path, int frame, int night) {
        std::string bytes(CopyFileBytes, '\0');
        const auto card = fmt::format("FRAME   = {:20} / DATE-OBS 2024-10-{:02}", frame, night + 1);
        bytes.replace(0, card.size(), card);
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

Copies& TheCopies(bool copies) {
    static Copies namesakes(false);
    static Copies trueCopies(true);
    return copies ? trueCopies : namesakes;
}

// Bytes this process has read through read calls so far.
long long BytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    throw std::runtime_error("/proc/self/io has no rchar line");
}

// Runs find over the folder, reading its output as a caller of it would; the number of lines it printed.
int RunFind(const fs::path& folder) {
    std::array<int, 2> pipeEnds{};
    if (pipe(pipeEnds.data()) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = "find";
    std::string root = folder.string();
    std::string type = "-type";
    std::string file = "f";
    std::array<char*, 5> arguments{program.data(), root.data(), type.data(), file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "find", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        throw std::runtime_error("cannot start find");
    }
    int lines = 0;
    std::array<char, 65536> buffer{};
    for (ssize_t count; (count = read(pipeEnds[0], buffer.data(), buffer.size())) > 0;) {
        lines += static_cast<int>(std::count(buffer.begin(), buffer.begin() + count, '\n'));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return lines;
}

void BM_ListTree(benchmark::State& state) {
    const Tree& tree = TheTree();
    const FrameFiles frameFiles(true);
    std::size_t frames = 0;
    for (auto _ : state) {
        frames = frameFiles.List({tree.Root.Path()}, true).size();
        benchmark::DoNotOptimize(frames);
    }
    if (frames != static_cast<std::size_t>(tree.Files) * 8 / 10) {
        state.SkipWithError("the listing missed frames");
    }
    state.SetItemsProcessed(state.iterations() * tree.Files);
}
BENCHMARK(BM_ListTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindTree(benchmark::State& state) {
    const Tree& tree = TheTree();
    int lines = 0;
    for (auto _ : state) {
        lines = RunFind(tree.Root.Path());
    }
    if (lines != tree.Files) {
        state.SkipWithError("find did not list every file");
    }
    state.SetItemsProcessed(state.iterations() * tree.Files);
}
BENCHMARK(BM_FindTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DropCopies(benchmark::State& state) {
    const bool copies = state.range(0) != 0;
    const Copies& files = TheCopies(copies);
    std::size_t dropped = 0;
    long long bytesRead = 0;
    for (auto _ : state) {
        const long long before = BytesReadSoFar();
        dropped = FrameFiles::DropCopies(files.Files).Copies.size();
        bytesRead = BytesReadSoFar() - before;
    }
    if (dropped != (copies ? static_cast<std::size_t>(CollidingNames) : 0)) {
        state.SkipWithError("the copies found are not the ones made");
    }
    state.counters["bytes_read"] = static_cast<double>(bytesRead);
    state.counters["head_bytes"] = static_cast<double>(2 * CollidingNames * FrameFiles::HeadBytes);
    state.SetLabel(copies ? "true copies" : "namesakes");
    state.SetItemsProcessed(state.iterations() * files.Files.size());
}
BENCHMARK(BM_DropCopies)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return halvorn::bench::RunAndSummarise(
        argc, argv,
        [] {
            TheTree();
            TheCopies(false);
            TheCopies(true);
        },
        [](const halvorn::bench::BenchTimes& times) {
            const auto list = times.find("BM_ListTree/real_time");
            const auto find = times.find("BM_FindTree/real_time");
            if (list != times.end() && find != times.end()) {
                fmt::print("Listing 20,000 files: {:.2f} ms, find -type f: {:.2f} ms, ratio {:.2f} (goal: at most "
                           "1.5)\n",
                           list->second, find->second, list->second / find->second);
            }
            fmt::print("DropCopies over {} colliding names: the heads are {} bytes; the bytes read per call are in "
                       "bytes_read (true copies also read the rest of both files, {} bytes each)\n",
                       CollidingNames, 2 * CollidingNames * FrameFiles::HeadBytes, CopyFileBytes);
        });
}
