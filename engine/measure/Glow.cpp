#include "measure/Glow.h"

#include "common/NanOrder.h"
#include "measure/FrameResult.h"
#include "measure/GridOps.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <iterator>
#include <limits>
#include <memory>

namespace halvorn {

namespace {

constexpr std::size_t BrightestCount = 300;
constexpr std::size_t MinStars = 10;
constexpr double BinPx = 4;
constexpr std::uint32_t MinVotes = 10;
constexpr std::uint32_t RivalFactor = 3;
constexpr double GlowPercentile = 95;
constexpr std::size_t MinResiduals = 20;
constexpr int GlowDecimals = 3;

// A hash table of vote counts keyed by the packed (row bin, column bin), with the slots in order of their first
// vote. A count of 0 marks an empty slot. One per thread, reused: after every search the used slots are set back to
// empty, also when the search ends with an exception.
class VoteTable {
public:
    static constexpr std::size_t Slots = 262144; // 2^18
    static constexpr int SlotShift = 64 - 18;
    static constexpr std::uint64_t Fibonacci = 0x9E3779B97F4A7C15ull;
    static constexpr std::size_t MaxUsed = BrightestCount * BrightestCount;

    VoteTable() : m_keys(Slots, 0), m_counts(Slots, 0) { m_used.reserve(MaxUsed); }

    static std::uint64_t Key(std::int32_t rowBin, std::int32_t colBin) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(rowBin)) << 32) |
               static_cast<std::uint64_t>(static_cast<std::uint32_t>(colBin));
    }
    static std::int32_t RowBin(std::uint64_t key) { return static_cast<std::int32_t>(key >> 32); }
    static std::int32_t ColBin(std::uint64_t key) { return static_cast<std::int32_t>(key & 0xFFFFFFFFull); }

    void Vote(std::uint64_t key) {
        std::size_t slot = static_cast<std::size_t>((key * Fibonacci) >> SlotShift);
        while (m_counts[slot] != 0 && m_keys[slot] != key) {
            slot = (slot + 1) % Slots;
        }
        if (m_counts[slot] == 0) {
            m_keys[slot] = key;
            m_used.push_back(slot);
        }
        ++m_counts[slot];
    }

    // Slots in the order they received their first vote.
    const std::vector<std::size_t>& Used() const { return m_used; }
    std::uint64_t KeyAt(std::size_t slot) const { return m_keys[slot]; }
    std::uint32_t CountAt(std::size_t slot) const { return m_counts[slot]; }

    void Clear() {
        for (const std::size_t slot : m_used) {
            m_counts[slot] = 0;
        }
        m_used.clear();
    }

private:
    std::vector<std::uint64_t> m_keys;
    std::vector<std::uint32_t> m_counts;
    std::vector<std::size_t> m_used;
};

VoteTable& ThreadVoteTable() {
    thread_local std::unique_ptr<VoteTable> table;
    if (!table) {
        table = std::make_unique<VoteTable>();
    }
    return *table;
}

// Empties the thread's table when a search leaves, however it leaves.
class ClearOnExit {
public:
    explicit ClearOnExit(VoteTable& table) : m_table(table) {}
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;
    ~ClearOnExit() { m_table.Clear(); }

private:
    VoteTable& m_table;
};

// The bin of a difference, rounded half to even; none when it is not a number or lies beyond a 32-bit bin.
std::optional<std::int32_t> BinOf(double difference) {
    const double bin = std::nearbyint(difference / BinPx);
    if (!(std::abs(bin) <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(bin);
}

} // namespace

std::string StarOffset::ToString() const {
    return fmt::format("StarOffset(Dy={} Dx={})", Dy, Dx);
}

std::vector<Star> Glow::Brightest(std::span<const Star> stars) {
    std::vector<Star> unsaturated;
    std::copy_if(stars.begin(), stars.end(), std::back_inserter(unsaturated),
                 [](const Star& star) { return !star.Saturated; });
    std::stable_sort(unsaturated.begin(), unsaturated.end(),
                     [](const Star& a, const Star& b) { return NanOrder::Less(b.Flux, a.Flux); });
    if (unsaturated.size() > BrightestCount) {
        unsaturated.resize(BrightestCount);
    }
    return unsaturated;
}

std::optional<StarOffset> Glow::Offset(std::span<const Star> a, std::span<const Star> b) {
    const std::vector<Star> first = Brightest(a);
    const std::vector<Star> second = Brightest(b);
    if (first.size() < MinStars || second.size() < MinStars) {
        return std::nullopt;
    }
    VoteTable& table = ThreadVoteTable();
    std::int32_t winnerRow = 0;
    std::int32_t winnerCol = 0;
    {
        const ClearOnExit clear(table);
        for (const Star& s : first) {
            for (const Star& t : second) {
                const auto rowBin = BinOf(s.Y - t.Y);
                const auto colBin = BinOf(s.X - t.X);
                if (rowBin && colBin) {
                    table.Vote(VoteTable::Key(*rowBin, *colBin));
                }
            }
        }
        std::uint32_t winnerVotes = 0;
        std::uint64_t winnerKey = 0;
        for (const std::size_t slot : table.Used()) {
            if (table.CountAt(slot) > winnerVotes) {
                winnerVotes = table.CountAt(slot);
                winnerKey = table.KeyAt(slot);
            }
        }
        winnerRow = VoteTable::RowBin(winnerKey);
        winnerCol = VoteTable::ColBin(winnerKey);
        std::uint32_t rivalVotes = 0;
        for (const std::size_t slot : table.Used()) {
            const std::int64_t rowApart = static_cast<std::int64_t>(VoteTable::RowBin(table.KeyAt(slot))) - winnerRow;
            const std::int64_t colApart = static_cast<std::int64_t>(VoteTable::ColBin(table.KeyAt(slot))) - winnerCol;
            if (std::abs(rowApart) > 1 || std::abs(colApart) > 1) {
                rivalVotes = std::max(rivalVotes, table.CountAt(slot));
            }
        }
        if (winnerVotes < MinVotes || winnerVotes < RivalFactor * rivalVotes) {
            return std::nullopt;
        }
    }
    const double centreY = BinPx * winnerRow;
    const double centreX = BinPx * winnerCol;
    double sumY = 0;
    double sumX = 0;
    long long pairs = 0;
    for (const Star& s : first) {
        for (const Star& t : second) {
            const double dy = s.Y - t.Y;
            const double dx = s.X - t.X;
            if (std::abs(dy - centreY) <= BinPx && std::abs(dx - centreX) <= BinPx) {
                sumY += dy;
                sumX += dx;
                ++pairs;
            }
        }
    }
    if (pairs == 0) {
        return std::nullopt;
    }
    return StarOffset{.Dy = sumY / static_cast<double>(pairs), .Dx = sumX / static_cast<double>(pairs)};
}

bool Glow::Compute(std::span<FrameResult* const> frames) {
    std::vector<FrameResult*> mapped;
    for (FrameResult* frame : frames) {
        if (frame->BackgroundMap) {
            mapped.push_back(frame);
        }
    }
    if (mapped.empty()) {
        return false;
    }
    const Grid& firstMap = *mapped.front()->BackgroundMap;
    const bool sameSize = std::all_of(mapped.begin(), mapped.end(), [&](const FrameResult* frame) {
        return frame->BackgroundMap->Rows == firstMap.Rows && frame->BackgroundMap->Cols == firstMap.Cols;
    });
    if (!sameSize) {
        return false;
    }
    std::vector<Grid> maps;
    std::vector<double> noises;
    for (const FrameResult* frame : mapped) {
        maps.push_back(*frame->BackgroundMap);
        noises.push_back(frame->BackgroundNoise);
    }
    const Grid reference = GridOps::Median(maps);
    const double fallbackNoise = Stats::Median(std::span<double>(noises));
    for (FrameResult* frame : mapped) {
        const double noise = frame->BackgroundNoise > 0 ? frame->BackgroundNoise : fallbackNoise;
        std::vector<double> residuals =
            GridOps::FitResidual(frame->BackgroundMap->Values, reference.Values, reference.Rows, reference.Cols);
        std::erase_if(residuals, [](double value) { return std::isnan(value); });
        if (noise > 0 && residuals.size() >= MinResiduals) {
            frame->CloudGlow =
                RoundDecimals(std::max(0.0, GridOps::Percentile(residuals, GlowPercentile)) / noise, GlowDecimals);
        } else {
            frame->CloudGlow.reset();
        }
    }
    return true;
}

} // namespace halvorn
