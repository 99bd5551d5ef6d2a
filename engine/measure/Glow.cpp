#include "measure/Glow.h"

#include "common/NanOrder.h"
#include "common/RadixSort.h"
#include "measure/FrameResult.h"
#include "measure/GridOps.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <utility>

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

// A bin with fewer votes than this neither wins (it has fewer than MinVotes) nor stops a winner as its rival (it
// times RivalFactor is below MinVotes), so only bins with at least this many votes need exact counts.
constexpr std::uint32_t CountedFrom = (MinVotes - 1) / RivalFactor + 1;
constexpr int SketchBits = 17;

// The bin of a difference, rounded half to even; none when it is not a number or lies beyond a 32-bit bin.
std::optional<std::int32_t> BinOf(double difference) {
    const double bin = std::nearbyint(difference / BinPx);
    if (!(std::abs(bin) <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(bin);
}

// The positions of the stars of one list that can vote, in list order: a star with a row or column that is not a
// finite number makes no finite difference with any other star.
struct Positions {
    std::vector<double> Y;
    std::vector<double> X;
};

// The places of the BrightestCount unsaturated stars of highest Flux, brightest first; equal fluxes keep their order
// and NaN counts lowest. Ordering by flux, then place, gives the order of a stable sort by flux.
std::vector<std::size_t> BrightestPlaces(std::span<const Star> stars) {
    struct Candidate {
        double Flux;
        std::size_t Place;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < stars.size(); ++i) {
        if (!stars[i].Saturated) {
            candidates.push_back({stars[i].Flux, i});
        }
    }
    const auto brighter = [](const Candidate& p, const Candidate& q) {
        if (NanOrder::Less(q.Flux, p.Flux)) {
            return true;
        }
        return !NanOrder::Less(p.Flux, q.Flux) && p.Place < q.Place;
    };
    const auto kept = candidates.begin() + static_cast<std::ptrdiff_t>(std::min(candidates.size(), BrightestCount));
    std::nth_element(candidates.begin(), kept, candidates.end(), brighter);
    std::sort(candidates.begin(), kept, brighter);
    std::vector<std::size_t> places;
    for (auto candidate = candidates.begin(); candidate != kept; ++candidate) {
        places.push_back(candidate->Place);
    }
    return places;
}

Positions Voters(std::span<const Star> stars, std::span<const std::size_t> places) {
    Positions voters;
    for (const std::size_t place : places) {
        const Star& star = stars[place];
        if (std::isfinite(star.Y) && std::isfinite(star.X)) {
            voters.Y.push_back(star.Y);
            voters.X.push_back(star.X);
        }
    }
    return voters;
}

// The smallest and largest bin of any difference of a value of the first list and one of the second: a rounded
// difference never falls as the first value grows or as the second shrinks. None when either end lies beyond a
// 32-bit bin. The lists are not empty.
std::optional<std::pair<std::int32_t, std::int32_t>> BinRange(std::span<const double> first,
                                                              std::span<const double> second) {
    const auto [firstLow, firstHigh] = std::minmax_element(first.begin(), first.end());
    const auto [secondLow, secondHigh] = std::minmax_element(second.begin(), second.end());
    const auto low = BinOf(*firstLow - *secondHigh);
    const auto high = BinOf(*firstHigh - *secondLow);
    if (!low || !high) {
        return std::nullopt;
    }
    return std::pair{*low, *high};
}

// Bin keys of 32 bits for stars whose bins all lie in known ranges that fit together: the row bin's place in its
// range above the column bin's. Every pair of voters votes.
class NarrowKeys {
public:
    using Key = std::uint32_t;
    static constexpr int MaxBits = 31;

    // None when the two ranges need more than MaxBits together.
    static std::optional<NarrowKeys> For(std::pair<std::int32_t, std::int32_t> rows,
                                         std::pair<std::int32_t, std::int32_t> cols) {
        const int rowBits = BitsFor(rows);
        const int colBits = BitsFor(cols);
        if (rowBits + colBits > MaxBits) {
            return std::nullopt;
        }
        return NarrowKeys(rows.first, cols.first, colBits);
    }

    // The keys of a star of the first list (row y, column x) against every star of the second, in its order.
    std::size_t Fill(double y, double x, const std::vector<double>& rows, const std::vector<double>& cols,
                     Key* keys) const {
        const std::size_t count = rows.size();
        std::size_t j = 0;
        // Whole blocks the compiler turns into vector instructions, then the rest.
        for (; j + Block <= count; j += Block) {
            for (std::size_t k = j; k < j + Block; ++k) {
                keys[k] = KeyOf(y - rows[k], x - cols[k]);
            }
        }
        for (; j < count; ++j) {
            keys[j] = KeyOf(y - rows[j], x - cols[j]);
        }
        return count;
    }
    std::int32_t Row(Key key) const { return static_cast<std::int32_t>(m_rowLow + (key >> m_colBits)); }
    std::int32_t Col(Key key) const { return static_cast<std::int32_t>(m_colLow + (key & m_colMask)); }

private:
    NarrowKeys(std::int32_t rowLow, std::int32_t colLow, int colBits)
        : m_rowLow(static_cast<Key>(rowLow)), m_colLow(static_cast<Key>(colLow)), m_colBits(colBits),
          m_colMask(static_cast<Key>((std::uint64_t{1} << colBits) - 1)) {}

    static constexpr std::size_t Block = 4;

    Key KeyOf(double rowDifference, double colDifference) const {
        return (Bin(rowDifference) - m_rowLow) << m_colBits | (Bin(colDifference) - m_colLow);
    }

    static int BitsFor(std::pair<std::int32_t, std::int32_t> range) {
        return std::bit_width(static_cast<std::uint64_t>(static_cast<std::int64_t>(range.second) - range.first));
    }

    // The bin of a difference whose bin is known to be a 32-bit number, as BinOf rounds it, in two's complement.
    // Adding 1.5 x 2^52 to a quarter of the difference leaves no fraction bits, so the sum is rounded to a whole
    // number, halves to even; taking the addend away again is exact.
    static Key Bin(double difference) {
        constexpr double Shift = 6755399441055744.0; // 1.5 x 2^52
        return static_cast<Key>(static_cast<std::int32_t>((difference / BinPx + Shift) - Shift));
    }

    Key m_rowLow;
    Key m_colLow;
    int m_colBits;
    Key m_colMask;
};

// Bin keys of 64 bits for any stars: the row bin in the high half, the column bin in the low half. Pairs whose bins
// are not finite 32-bit numbers do not vote.
class WideKeys {
public:
    using Key = std::uint64_t;

    std::size_t Fill(double y, double x, const std::vector<double>& rows, const std::vector<double>& cols,
                     Key* keys) const {
        std::size_t count = 0;
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const auto row = BinOf(y - rows[j]);
            const auto col = BinOf(x - cols[j]);
            if (row && col) {
                keys[count++] =
                    static_cast<Key>(static_cast<std::uint32_t>(*row)) << 32 | static_cast<std::uint32_t>(*col);
            }
        }
        return count;
    }
    std::int32_t Row(Key key) const { return static_cast<std::int32_t>(key >> 32); }
    std::int32_t Col(Key key) const { return static_cast<std::int32_t>(key & 0xFFFFFFFFull); }
};

// Calls visit(key) for every vote in voting order: each star of the first list against each of the second. The row
// holds the keys of one star of the first list.
template <typename Keys, typename Visit>
void ForEachVote(const Positions& first, const Positions& second, const Keys& keys,
                 std::vector<typename Keys::Key>& row, Visit&& visit) {
    row.resize(second.Y.size());
    for (std::size_t i = 0; i < first.Y.size(); ++i) {
        const std::size_t count = keys.Fill(first.Y[i], first.X[i], second.Y, second.X, row.data());
        for (std::size_t k = 0; k < count; ++k) {
            visit(row[k]);
        }
    }
}

// The place of a key in the sketch (Fibonacci hashing).
std::size_t SketchSlot(std::uint32_t key) {
    return static_cast<std::size_t>(static_cast<std::uint32_t>(key * 0x9E3779B9u) >> (32 - SketchBits));
}
std::size_t SketchSlot(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - SketchBits));
}

// Calls visit(key, votes) for every bin of the sorted keys, in key order.
template <typename Key, typename Visit> void ForEachBin(const std::vector<Key>& sorted, Visit&& visit) {
    for (std::size_t begin = 0; begin < sorted.size();) {
        std::size_t end = begin + 1;
        while (end < sorted.size() && sorted[end] == sorted[begin]) {
            ++end;
        }
        visit(sorted[begin], static_cast<std::uint32_t>(end - begin));
        begin = end;
    }
}

// The keys of one kind a search works with: one star's keys, the votes counted exactly (and a buffer to sort them
// with), and the bins that share the most votes.
template <typename Key> struct KeyScratch {
    std::vector<Key> Row;
    std::vector<Key> Counted;
    std::vector<Key> Buffer;
    std::vector<Key> Tied;

    void Clear() {
        Row.clear();
        Counted.clear();
        Buffer.clear();
        Tied.clear();
    }
};

// One thread's scratch for counting votes. The sketch counts the votes per slot of their key, up to CountedFrom: a
// slot below it holds only bins with fewer votes. It is all zero between searches. Every search empties the
// scratch when it leaves, however it leaves.
struct VoteScratch {
    std::vector<std::uint8_t> Sketch = std::vector<std::uint8_t>(std::size_t{1} << SketchBits, 0);
    std::vector<std::uint32_t> Places;
    KeyScratch<std::uint32_t> Narrow;
    KeyScratch<std::uint64_t> Wide;

    void Clear() {
        std::fill(Sketch.begin(), Sketch.end(), 0);
        Places.clear();
        Narrow.Clear();
        Wide.Clear();
    }
};

VoteScratch& ThreadVoteScratch() {
    thread_local VoteScratch scratch;
    return scratch;
}

class ClearOnExit {
public:
    explicit ClearOnExit(VoteScratch& scratch) : m_scratch(scratch) {}
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;
    ~ClearOnExit() { m_scratch.Clear(); }

private:
    VoteScratch& m_scratch;
};

// The winning bin of the votes, as (row bin, column bin): the bin with the most votes, of those the one that had the
// first vote; none without a clear winner. Only the votes of bins that may have CountedFrom votes or more are
// counted exactly: a first pass counts all votes in the sketch, a second keeps those whose slot reached it. The
// order of the votes does not change their counts, so the kept ones are sorted and counted by runs; only when bins
// tie for the most votes are the votes gone through again in their order.
template <typename Keys>
std::optional<std::pair<std::int32_t, std::int32_t>> WinningBin(const Positions& first, const Positions& second,
                                                                const Keys& keys, VoteScratch& scratch,
                                                                KeyScratch<typename Keys::Key>& work) {
    using Key = typename Keys::Key;
    std::uint8_t* const sketch = scratch.Sketch.data();
    ForEachVote(first, second, keys, work.Row, [&](Key key) {
        std::uint8_t& votes = sketch[SketchSlot(key)];
        votes = static_cast<std::uint8_t>(votes + (votes < CountedFrom ? 1 : 0));
    });
    ForEachVote(first, second, keys, work.Row, [&](Key key) {
        if (sketch[SketchSlot(key)] == CountedFrom) {
            work.Counted.push_back(key);
        }
    });
    if (work.Counted.empty()) {
        return std::nullopt;
    }
    RadixSort(work.Counted, work.Buffer, scratch.Places);
    std::uint32_t winnerVotes = 0;
    ForEachBin(work.Counted, [&](Key key, std::uint32_t count) {
        if (count > winnerVotes) {
            winnerVotes = count;
            work.Tied.clear();
        }
        if (count == winnerVotes && count >= MinVotes) {
            work.Tied.push_back(key);
        }
    });
    if (winnerVotes < MinVotes) {
        return std::nullopt;
    }
    Key winner = work.Tied.front();
    if (work.Tied.size() > 1) {
        // The tied keys are in key order; the first vote for any of them is the winner's.
        bool found = false;
        ForEachVote(first, second, keys, work.Row, [&](Key key) {
            if (!found && std::binary_search(work.Tied.begin(), work.Tied.end(), key)) {
                winner = key;
                found = true;
            }
        });
    }
    const std::int32_t winnerRow = keys.Row(winner);
    const std::int32_t winnerCol = keys.Col(winner);
    std::uint32_t rivalVotes = 0;
    ForEachBin(work.Counted, [&](Key key, std::uint32_t count) {
        const std::int64_t rowApart = static_cast<std::int64_t>(keys.Row(key)) - winnerRow;
        const std::int64_t colApart = static_cast<std::int64_t>(keys.Col(key)) - winnerCol;
        if (std::abs(rowApart) > 1 || std::abs(colApart) > 1) {
            rivalVotes = std::max(rivalVotes, count);
        }
    });
    if (winnerVotes < RivalFactor * rivalVotes) {
        return std::nullopt;
    }
    return std::pair{winnerRow, winnerCol};
}

// The winning bin of all pairs of voters: with narrow keys when every bin fits them, else with wide ones.
std::optional<std::pair<std::int32_t, std::int32_t>> WinningBin(const Positions& first, const Positions& second) {
    if (first.Y.empty() || second.Y.empty()) {
        return std::nullopt;
    }
    VoteScratch& scratch = ThreadVoteScratch();
    const ClearOnExit clear(scratch);
    const auto rows = BinRange(first.Y, second.Y);
    const auto cols = BinRange(first.X, second.X);
    if (rows && cols) {
        if (const auto narrow = NarrowKeys::For(*rows, *cols)) {
            return WinningBin(first, second, *narrow, scratch, scratch.Narrow);
        }
    }
    return WinningBin(first, second, WideKeys{}, scratch, scratch.Wide);
}

// The mean difference of the pairs of voters whose row and column differences lie within a bin's width of the
// centre, summed in voting order; none when no pair does. For voters both differences are numbers, so a pair lies
// near when the larger of its two distances from the centre does; whole blocks of pairs are first tested at once
// (the compiler turns that into vector instructions), as nearly all lie far.
std::optional<StarOffset> MeanNear(const Positions& first, const Positions& second, double centreY, double centreX) {
    constexpr std::size_t Block = 4;
    double sumY = 0;
    double sumX = 0;
    long long pairs = 0;
    const std::size_t count = second.Y.size();
    for (std::size_t i = 0; i < first.Y.size(); ++i) {
        const double y = first.Y[i];
        const double x = first.X[i];
        const auto add = [&](std::size_t j) {
            const double dy = y - second.Y[j];
            const double dx = x - second.X[j];
            if (std::abs(dy - centreY) <= BinPx && std::abs(dx - centreX) <= BinPx) {
                sumY += dy;
                sumX += dx;
                ++pairs;
            }
        };
        std::size_t j = 0;
        for (; j + Block <= count; j += Block) {
            std::array<double, Block> apart;
            for (std::size_t k = 0; k < Block; ++k) {
                const double rowApart = std::abs(y - second.Y[j + k] - centreY);
                const double colApart = std::abs(x - second.X[j + k] - centreX);
                apart[k] = rowApart > colApart ? rowApart : colApart;
            }
            const double nearer01 = apart[0] < apart[1] ? apart[0] : apart[1];
            const double nearer23 = apart[2] < apart[3] ? apart[2] : apart[3];
            if ((nearer01 < nearer23 ? nearer01 : nearer23) <= BinPx) {
                for (std::size_t k = j; k < j + Block; ++k) {
                    add(k);
                }
            }
        }
        for (; j < count; ++j) {
            add(j);
        }
    }
    if (pairs == 0) {
        return std::nullopt;
    }
    return StarOffset{.Dy = sumY / static_cast<double>(pairs), .Dx = sumX / static_cast<double>(pairs)};
}

} // namespace

std::string StarOffset::ToString() const {
    return fmt::format("StarOffset(Dy={} Dx={})", Dy, Dx);
}

std::vector<Star> Glow::Brightest(std::span<const Star> stars) {
    std::vector<Star> brightest;
    for (const std::size_t place : BrightestPlaces(stars)) {
        brightest.push_back(stars[place]);
    }
    return brightest;
}

std::optional<StarOffset> Glow::Offset(std::span<const Star> a, std::span<const Star> b) {
    const std::vector<std::size_t> firstPlaces = BrightestPlaces(a);
    const std::vector<std::size_t> secondPlaces = BrightestPlaces(b);
    if (firstPlaces.size() < MinStars || secondPlaces.size() < MinStars) {
        return std::nullopt;
    }
    // Stars whose row or column is not a finite number neither vote nor lie near the winning bin.
    const Positions first = Voters(a, firstPlaces);
    const Positions second = Voters(b, secondPlaces);
    const auto winner = WinningBin(first, second);
    if (!winner) {
        return std::nullopt;
    }
    return MeanNear(first, second, BinPx * winner->first, BinPx * winner->second);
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
