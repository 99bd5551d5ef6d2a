// How many frames a scan measures at once and how many stars each record keeps.
#include "measure/FrameAnalyzer.h"

#include "common/InvariantNumber.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace halvorn {

namespace {

constexpr std::int64_t MostBudgetBytes = 671'088'640; // 640 MiB
constexpr double BudgetShare = 0.25;
constexpr std::int64_t BytesPerPixel = 8;
constexpr std::int64_t BytesPerBayerPixel = 24; // a binned Bayer frame also holds its full mosaic
constexpr std::int64_t StarListBytes = 2'147'483'648;
constexpr std::int64_t BytesPerKeptStar = 125;
constexpr int MostKeptStars = 1000;
constexpr int FewestKeptStars = 400;

std::optional<std::int64_t> ParseBytes(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) {
        return std::nullopt; // "max" (no limit) or something unreadable
    }
    return value;
}

std::optional<std::int64_t> ReadBytesFile(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!file || !std::getline(file, text)) {
        return std::nullopt;
    }
    return ParseBytes(text);
}

// MemAvailable of /proc/meminfo in bytes; none when the kernel does not say.
std::optional<std::int64_t> MemAvailable() {
    std::ifstream file("/proc/meminfo");
    std::string line;
    constexpr std::string_view Key = "MemAvailable:";
    constexpr std::int64_t BytesPerKiB = 1024;
    while (std::getline(file, line)) {
        if (line.starts_with(Key)) {
            std::size_t at = Key.size();
            while (at < line.size() && line[at] == ' ') {
                ++at;
            }
            std::size_t end = at;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
                ++end;
            }
            if (const auto kib = ParseBytes(line.substr(at, end - at))) {
                return *kib * BytesPerKiB;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The memory limit of this process's cgroup (version 2, else version 1); none when no limit is set.
std::optional<std::int64_t> CgroupLimit() {
    std::ifstream cgroups("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroups, line)) {
        if (line.starts_with("0::")) {
            const std::string own = "/sys/fs/cgroup" + line.substr(3) + "/memory.max";
            if (const auto limit = ReadBytesFile(own)) {
                return limit;
            }
        }
    }
    if (const auto limit = ReadBytesFile("/sys/fs/cgroup/memory.max")) {
        return limit;
    }
    // Version 1 writes a huge number for "no limit"; anything above the machine's memory is no cap anyway.
    return ReadBytesFile("/sys/fs/cgroup/memory/memory.limit_in_bytes");
}

int AffinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

MachineFigures MachineFigures::OfThisProcess() {
    MachineFigures figures;
    figures.Processors = AffinityCount();
    std::int64_t available = MemAvailable().value_or(0);
    if (const auto limit = CgroupLimit(); limit && (available <= 0 || *limit < available)) {
        available = *limit;
    }
    figures.AvailableMemory = available;
    return figures;
}

std::string MachineFigures::ToString() const {
    return fmt::format("MachineFigures(Processors={}, AvailableMemory={})", Processors, AvailableMemory);
}

int FrameAnalyzer::PlanWorkers(const std::filesystem::path& path, int reserve) {
    return PlanWorkers(path, reserve, MachineFigures::OfThisProcess());
}

int FrameAnalyzer::PlanWorkers(const std::filesystem::path& path, int reserve, const MachineFigures& machine) {
    const int workers = std::max(1, machine.Processors - reserve);
    const std::int64_t pixels = FitsReader::PeekPixelCount(path);
    if (pixels <= 0) {
        return workers;
    }
    std::int64_t bytesPerPixel = BytesPerPixel;
    try {
        if (FitsReader::AnalysisBin(FitsReader::ReadHeaderOnly(path)) == 2) {
            bytesPerPixel = BytesPerBayerPixel;
        }
    } catch (const std::exception&) {
        // A header that cannot be read plans like a mono frame; the read itself will report the fault.
    }
    const std::int64_t budget = std::min(
        MostBudgetBytes, static_cast<std::int64_t>(BudgetShare * static_cast<double>(machine.AvailableMemory)));
    if (budget <= 0) {
        return workers;
    }
    // Divided in two steps so that a huge pixel count from a header cannot overflow the product.
    const std::int64_t frames = budget / bytesPerPixel / pixels;
    return static_cast<int>(std::clamp<std::int64_t>(frames, 1, workers));
}

int FrameAnalyzer::StarsKept(int frameCount) {
    if (frameCount <= 0) {
        return MostKeptStars;
    }
    const std::int64_t stars = StarListBytes / (BytesPerKeptStar * frameCount);
    return static_cast<int>(std::clamp<std::int64_t>(stars, FewestKeptStars, MostKeptStars));
}

} // namespace halvorn
