#include "grading/SessionRules.h"

#include "common/NanOrder.h"
#include "common/NumberCulture.h"
#include "grading/PierSides.h"
#include "grading/TransparencyMemo.h"
#include "measure/Rounding.h"
#include "measure/Stats.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvorn {

namespace {

constexpr std::size_t ReferenceStarCount = 400;
constexpr int TransparencyDecimals = 3;
// A frame within this many magnitudes of the clear-sky line (or brighter) counts as clear.
constexpr double ClearMagnitudes = 0.03;
constexpr double MagnitudesPerDecade = 2.5;
// A frame that lost more than this share of its starlight is of no use.
constexpr double UnusableLoss = 0.5;

// Star matching: stars are indexed in cells of this size and a match lies within this radius of its prediction.
constexpr double MatchCellPx = 4;
constexpr double MatchRadiusPx = 3;
constexpr std::size_t MinMatches = 30;

// The anchor's stars that photometry measured, brightest first, at most ReferenceStarCount.
std::vector<Star> ReferenceStars(const std::vector<Star>& stars) {
    std::vector<Star> reference;
    std::copy_if(stars.begin(), stars.end(), std::back_inserter(reference),
                 [](const Star& star) { return !star.Saturated && star.ApFlux > 0; });
    std::stable_sort(reference.begin(), reference.end(),
                     [](const Star& a, const Star& b) { return NanOrder::Less(b.Flux, a.Flux); });
    if (reference.size() > ReferenceStarCount) {
        reference.resize(ReferenceStarCount);
    }
    return reference;
}

// The cell of a coordinate; none for a coordinate that is not a number or lies beyond a 32-bit cell.
std::optional<std::int32_t> CellOf(double px) {
    const double cell = std::floor(px / MatchCellPx);
    if (!(std::abs(cell) < static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(cell);
}

std::uint64_t CellKey(std::int32_t column, std::int32_t row) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(column)) << 32) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(row));
}

// A frame's measured stars by 4-pixel cell, for matching predicted positions without comparing every pair.
class StarCells {
public:
    explicit StarCells(std::span<const Star> stars) : m_stars(stars) {
        for (std::size_t i = 0; i < stars.size(); ++i) {
            const Star& star = stars[i];
            if (star.Saturated || !(star.ApFlux > 0)) {
                continue;
            }
            const auto column = CellOf(star.X);
            const auto row = CellOf(star.Y);
            if (column && row) {
                m_cells[CellKey(*column, *row)].push_back(i);
            }
        }
    }

    // The indexed star nearest to (x, y) closer than the match radius; the first one found on ties.
    const Star* Nearest(double x, double y) const {
        const auto firstColumn = CellOf(x - MatchRadiusPx);
        const auto lastColumn = CellOf(x + MatchRadiusPx);
        const auto firstRow = CellOf(y - MatchRadiusPx);
        const auto lastRow = CellOf(y + MatchRadiusPx);
        if (!firstColumn || !lastColumn || !firstRow || !lastRow) {
            return nullptr;
        }
        const Star* nearest = nullptr;
        double nearestSq = MatchRadiusPx * MatchRadiusPx;
        for (std::int64_t column = *firstColumn; column <= *lastColumn; ++column) {
            for (std::int64_t row = *firstRow; row <= *lastRow; ++row) {
                const auto cell =
                    m_cells.find(CellKey(static_cast<std::int32_t>(column), static_cast<std::int32_t>(row)));
                if (cell == m_cells.end()) {
                    continue;
                }
                for (const std::size_t index : cell->second) {
                    const Star& star = m_stars[index];
                    const double distanceSq = (star.X - x) * (star.X - x) + (star.Y - y) * (star.Y - y);
                    if (distanceSq < nearestSq) {
                        nearestSq = distanceSq;
                        nearest = &star;
                    }
                }
            }
        }
        return nearest;
    }

private:
    std::span<const Star> m_stars;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_cells;
};

// A frame whose stars were matched: its flux ratio to the anchor, as a magnitude, at its airmass.
struct Measured {
    FrameResult* Frame;
    double Ratio;
    double Mag;
    double Airmass;
};

// The clear-sky line mag = Zero + Slope x airmass.
struct SkyLine {
    double Zero = 0;
    double Slope = 0;

    double Above(const Measured& item) const { return item.Mag - Zero - Slope * item.Airmass; }
};

SkyLine FitSkyLine(const std::vector<const Measured*>& items, double typical) {
    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(items.size());
    for (const Measured* item : items) {
        pairs.emplace_back(item->Airmass, item->Mag);
    }
    const double slope = SessionRules::ExtinctionSlope(pairs, typical);
    std::vector<double> zeros;
    zeros.reserve(items.size());
    for (const Measured* item : items) {
        zeros.push_back(item->Mag - slope * item->Airmass);
    }
    return {.Zero = Stats::Median(std::move(zeros)), .Slope = slope};
}

std::optional<double> FiniteAirmass(const FrameResult& frame) {
    if (frame.Airmass && std::isfinite(*frame.Airmass)) {
        return frame.Airmass;
    }
    return std::nullopt;
}

} // namespace

void SessionRules::ApplyTransparency(std::span<FrameResult* const> frames, const RuleSettings& settings,
                                     const NumberCulture& culture) {
    for (FrameResult* frame : frames) {
        frame->Transparency.reset();
        frame->TransparencyLoss.reset();
    }
    // A meridian flip turns the field, so each side is measured on its own.
    const auto groups = ByPierSide(frames, [](const FrameResult& frame) { return !frame.Stars.empty(); });
    for (const auto& group : groups) {
        if (group.size() < static_cast<std::size_t>(std::max(settings.MinSessionFrames, 0))) {
            continue;
        }
        for (const auto& [frame, dimming] : MeasureTransparency(group, settings.MinSessionFrames)) {
            if (dimming.Unmatched) {
                frame->Warnings.push_back(
                    "transparency not checked - could not match this frame's stars to the session's");
                continue;
            }
            frame->Transparency = dimming.Transparency;
            if (!dimming.Loss) {
                continue;
            }
            const double loss = *dimming.Loss;
            frame->TransparencyLoss = RoundDecimals(loss, TransparencyDecimals);
            if (settings.DimmerStars > 0 && loss > settings.DimmerStars) {
                Report(*frame, settings, IssueClass::Clouds,
                       "stars " + culture.Format(loss, "P0") +
                           " dimmer than this session's clear frames at this altitude - cloud or haze?",
                       loss > UnusableLoss);
            }
        }
    }
}

std::vector<std::pair<FrameResult*, SessionRules::Dimming>>
SessionRules::MeasureTransparency(std::span<FrameResult* const> frames, int minFrames) {
    if (frames.empty()) {
        return {};
    }
    if (const auto kept = frames.front()->KeptTransparency(); kept && kept->Describes(frames, minFrames)) {
        return kept->Values;
    }
    const FrameResult& anchor = **std::max_element(frames.begin(), frames.end(), [](const auto* a, const auto* b) {
        return a->UnsaturatedStars < b->UnsaturatedStars; // the first of the most on ties
    });
    const std::vector<Star> reference = ReferenceStars(anchor.Stars);
    const auto offsets = OffsetsToAnchor(frames, anchor);
    const double anchorAirmass = FiniteAirmass(anchor).value_or(1.0);

    std::vector<std::pair<FrameResult*, Dimming>> values;
    std::vector<Measured> measured;
    for (FrameResult* frame : frames) {
        std::optional<double> ratio;
        if (const auto offset = offsets.find(frame); offset != offsets.end()) {
            ratio = MatchedFluxRatio(frame->Stars, reference, offset->second.Dy, offset->second.Dx);
        }
        if (ratio && *ratio > 0) {
            measured.push_back({.Frame = frame,
                                .Ratio = *ratio,
                                .Mag = -MagnitudesPerDecade * std::log10(*ratio),
                                .Airmass = FiniteAirmass(*frame).value_or(anchorAirmass)});
        } else {
            values.emplace_back(frame, Dimming{.Unmatched = true, .Transparency = std::nullopt, .Loss = std::nullopt});
        }
    }

    if (measured.size() < static_cast<std::size_t>(std::max(minFrames, 0))) {
        for (const Measured& item : measured) {
            values.emplace_back(item.Frame, Dimming{.Unmatched = false,
                                                    .Transparency = RoundDecimals(item.Ratio, TransparencyDecimals),
                                                    .Loss = std::nullopt});
        }
    } else {
        const double typical = TypicalExtinction(anchor.Filter.value_or(""));
        std::vector<const Measured*> all;
        for (const Measured& item : measured) {
            all.push_back(&item);
        }
        SkyLine line = FitSkyLine(all, typical);
        // Refit on the frames near or above the line: dimmed frames must not pull the clear sky down.
        std::vector<const Measured*> clear;
        for (const Measured* item : all) {
            if (line.Above(*item) < ClearMagnitudes) {
                clear.push_back(item);
            }
        }
        if (clear.size() >= static_cast<std::size_t>(std::max(minFrames, 0))) {
            line = FitSkyLine(clear, typical);
        }
        for (const Measured& item : measured) {
            values.emplace_back(item.Frame,
                                Dimming{.Unmatched = false,
                                        .Transparency = RoundDecimals(item.Ratio, TransparencyDecimals),
                                        .Loss = 1 - std::pow(10.0, -line.Above(item) / MagnitudesPerDecade)});
        }
    }

    frames.front()->KeepTransparency(std::make_shared<const TransparencyMemo>(
        TransparencyMemo{.Frames = TransparencyMemo::Identify(frames), .MinFrames = minFrames, .Values = values}));
    return values;
}

std::unordered_map<const FrameResult*, StarOffset> SessionRules::OffsetsToAnchor(std::span<FrameResult* const> frames,
                                                                                 const FrameResult& anchor) {
    std::vector<const FrameResult*> ordered(frames.begin(), frames.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const FrameResult* a, const FrameResult* b) {
        return a->DateObs.value_or("") < b->DateObs.value_or("");
    });
    // Each frame's own offset to the anchor, every iteration writing only its own slot.
    std::vector<std::optional<StarOffset>> direct(ordered.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, ordered.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            if (ordered[i] != &anchor) {
                direct[i] = Glow::Offset(ordered[i]->Stars, anchor.Stars);
            }
        }
    });

    std::unordered_map<const FrameResult*, StarOffset> offsets;
    offsets[&anchor] = StarOffset{};
    // A frame too far from the anchor to match it directly is tied to the last frame placed on the way there:
    // a slow drift over the night stays matched frame by frame. That last frame is nearly always the last one the
    // anchor matched, so those steps are tried side by side first; the walk takes a step only when its last frame
    // is the one the step was tried against, and tries the others in turn.
    const auto walk = [&](const std::vector<std::size_t>& order) {
        std::vector<const FrameResult*> guessed(order.size(), nullptr);
        const FrameResult* lastDirect = nullptr;
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (direct[order[k]]) {
                lastDirect = ordered[order[k]];
            } else {
                guessed[k] = lastDirect;
            }
        }
        std::vector<std::optional<StarOffset>> steps(order.size());
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, order.size()), [&](const auto& range) {
            for (std::size_t k = range.begin(); k != range.end(); ++k) {
                if (guessed[k] != nullptr) {
                    steps[k] = Glow::Offset(ordered[order[k]]->Stars, guessed[k]->Stars);
                }
            }
        });
        const FrameResult* last = &anchor;
        StarOffset lastOffset{};
        for (std::size_t k = 0; k < order.size(); ++k) {
            const FrameResult* frame = ordered[order[k]];
            std::optional<StarOffset> offset = direct[order[k]];
            if (!offset && last != &anchor) {
                const auto step = last == guessed[k] ? steps[k] : Glow::Offset(frame->Stars, last->Stars);
                if (step) {
                    offset = StarOffset{.Dy = step->Dy + lastOffset.Dy, .Dx = step->Dx + lastOffset.Dx};
                }
            }
            if (offset) {
                offsets[frame] = *offset;
                last = frame;
                lastOffset = *offset;
            }
        }
    };
    // Two walks out from the anchor, forwards and backwards in time; an anchor that is not among the frames stands
    // before them all.
    const auto found = std::find(ordered.begin(), ordered.end(), &anchor);
    const std::size_t at = static_cast<std::size_t>(found - ordered.begin());
    std::vector<std::size_t> forwards;
    for (std::size_t i = found == ordered.end() ? 0 : at + 1; i < ordered.size(); ++i) {
        forwards.push_back(i);
    }
    walk(forwards);
    if (found != ordered.end()) {
        std::vector<std::size_t> backwards;
        for (std::size_t i = at; i-- > 0;) {
            backwards.push_back(i);
        }
        walk(backwards);
    }
    return offsets;
}

std::optional<double> SessionRules::MatchedFluxRatio(std::span<const Star> stars, std::span<const Star> reference,
                                                     double dy, double dx) {
    const StarCells cells(stars);
    std::vector<double> ratios;
    for (const Star& star : reference) {
        if (!(star.ApFlux > 0)) {
            continue; // no flux to compare with
        }
        if (const Star* match = cells.Nearest(star.X + dx, star.Y + dy)) {
            ratios.push_back(match->ApFlux / star.ApFlux);
        }
    }
    if (ratios.size() < MinMatches) {
        return std::nullopt;
    }
    return Stats::Median(std::move(ratios));
}

} // namespace halvorn
