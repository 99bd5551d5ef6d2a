/*
 * Evens out brightness, sky and colour between warped panels by comparing the pixels that two
 * panels share. The contrast, sky and saturation steps work alike: measure every overlapping pair,
 * add each usable measurement to one linear system over all panels, solve it, then rewrite the
 * panels in place. Nothing is written until all pairs are measured, so the order of pairs does not
 * matter and a failed solve leaves that step's pixels as they were. The colour pedestal step needs
 * no overlaps: it measures the canvas planes and shifts planes and panels by the same amounts.
 */
#include "mosaic/OverlapEqualisation.h"

#include "common/GaussianSigmaPerMad.h"
#include "mosaic/LinearSystem.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>

namespace halvorn::MosaicStitcher {

namespace {

// Compared strictly against the difference of inclusive edges, so an overlap needs at least 10
// columns and 10 rows.
constexpr int MinOverlapSpan = 8;
constexpr int Tile = 16;
// Pixels below this weight do not take part in measuring gain or saturation, but a correction is
// still applied to every finite pixel whose weight is above 0.
constexpr float GainWeight = 0.05f;
constexpr float PlaneWeight = 0.02f;
// This limit and those for gain tiles, plane records, guard samples and chroma pixels are tested
// with > or <=, so one more than the number is needed: 8 samples here. MinPivotSamples is tested
// with < and is itself enough.
constexpr std::size_t MinTileSamples = 7;
constexpr double TileQuantile = 0.35;
constexpr std::size_t MinGainTiles = 15;
constexpr double MinSpreadShare = 0.015;
// These two bound the ratio a single pair may ask for; MinGain and MaxGain bound the solved gain
// of a panel, which combines all its pairs.
constexpr double MinGainRatio = 0.5;
constexpr double MaxGainRatio = 2;
constexpr double MaxGainPairWeight = 8;
constexpr double GainPairTiles = 32;
// Added to every diagonal entry, this pulls each log gain weakly towards 0. It also gives a panel
// without usable overlaps an equation of its own, without which the system would be singular.
constexpr double GainPrior = 0.15;
constexpr double GainAnchor = 2;
constexpr double MinGain = 0.6;
constexpr double MaxGain = 1.65;
constexpr double NegligibleGain = 1e-4;
constexpr std::size_t ApplySamples = 25000;
constexpr std::size_t MinPivotSamples = 32;
constexpr double OffsetPrior = 1e-5;
constexpr double SlopePrior = 0.08;
constexpr double OffsetCoupling = 0.25;
constexpr double SlopeCoupling = 0.5;
constexpr std::size_t MinPlaneRecords = 3;
constexpr double RejectMads = 4;
constexpr double MinRecordWeight = 0.05;
constexpr double RecordScale = 10;
constexpr std::size_t MinGuardSamples = 63;
constexpr double GuardSigmas = 15;
constexpr double GuardSkyShare = 0.1;
constexpr double NegligiblePlane = 1e-8;
// Lower bound for corrected pixels in the sky plane, saturation and pedestal steps. It keeps them
// above zero, so later tests for positive values still accept them.
constexpr float ValueFloor = 1e-6f;
constexpr double LumaR = 0.2126;
constexpr double LumaG = 0.7152;
constexpr double LumaB = 0.0722;
constexpr int ChromaStep = 4;
constexpr std::size_t MinChromaPixels = 63;
constexpr double MinChromaSpread = 1e-4;
constexpr double MinChromaRatio = 0.65;
constexpr double MaxChromaRatio = 1.55;
constexpr double MaxChromaPairWeight = 6;
constexpr double ChromaPairPixels = 256;
constexpr double ChromaPrior = 0.25;
constexpr double ChromaAnchor = 1.5;
constexpr double MinSaturation = 0.75;
constexpr double MaxSaturation = 1.35;
constexpr double NegligibleSaturation = 0.001;
constexpr std::size_t PedestalSamples = 100000;
constexpr double PedestalQuantile = 0.12;
constexpr double SamePedestal = 1e-6;

// Adds to the normal equations of per-panel log factors the wish that panel j's factor be r times panel i's,
// with weight q.
void AddLogRatio(std::vector<double>& a, std::vector<double>& b, std::size_t n, std::size_t i, std::size_t j, double q,
                 double r) {
    // These are the normal equations of q * (x[i] - x[j] - log r)², where x holds log factors. The
    // solution is therefore drawn towards factor i = r * factor j. Callers pass r = spreadJ /
    // spreadI, which makes factorI * spreadI equal factorJ * spreadJ.
    a[i * n + i] += q;
    a[j * n + j] += q;
    a[i * n + j] -= q;
    a[j * n + i] -= q;
    b[i] += q * std::log(r);
    b[j] -= q * std::log(r);
}

// The per-panel factors the log system solves for, scaled so that their geometric mean is 1; none when the system
// is singular.
std::optional<std::vector<double>> CentredFactors(const std::vector<double>& a, const std::vector<double>& b) {
    std::optional<std::vector<double>> x = SolveLinearSystem(a, b);
    if (!x) {
        return std::nullopt;
    }
    // Subtracting the mean of the logs divides the factors by their geometric mean, so the set as
    // a whole neither brightens nor dims. Log factors 0.04 and -0.64 have mean -0.30 and become
    // about 1.40 and 0.71. The vector must not be empty.
    const double mean = std::accumulate(x->begin(), x->end(), 0.0) / static_cast<double>(x->size());
    for (double& value : *x) {
        value = std::exp(value - mean);
    }
    return x;
}

// Canvas rectangle shared by two panels; X1 and Y1 are inclusive, so loops over it run with <=.
struct Overlap {
    int X0 = 0;
    int Y0 = 0;
    int X1 = 0;
    int Y1 = 0;
};

// Intersects the two panel rectangles. Disjoint panels give an end before the start, which fails
// the same test as an overlap that is too thin.
std::optional<Overlap> OverlapOf(const WarpedPanel& a, const WarpedPanel& b) {
    const Overlap o{std::max(a.X0, b.X0), std::max(a.Y0, b.Y0), std::min(a.X0 + a.Width - 1, b.X0 + b.Width - 1),
                    std::min(a.Y0 + a.Height - 1, b.Y0 + b.Height - 1)};
    if (o.X0 + MinOverlapSpan < o.X1 && o.Y0 + MinOverlapSpan < o.Y1) {
        return o;
    }
    return std::nullopt;
}

// Index of a canvas pixel in the panel's row-by-row planes and weights. It does no bounds check:
// the pixel must lie inside the panel, which holds for every pixel of an Overlap the panel belongs
// to.
std::size_t Local(const WarpedPanel& panel, int x, int y) {
    return static_cast<std::size_t>(std::int64_t{y - panel.Y0} * panel.Width + (x - panel.X0));
}

// A channel past the end falls back to the last plane, so a panel with a single plane answers for
// every channel. The panel must have at least one plane.
const std::vector<float>& ChannelOf(const WarpedPanel& panel, int channel) {
    return panel.Planes[std::min<std::size_t>(static_cast<std::size_t>(channel), panel.Planes.size() - 1)];
}

std::vector<float>& ChannelOf(WarpedPanel& panel, int channel) {
    return panel.Planes[std::min<std::size_t>(static_cast<std::size_t>(channel), panel.Planes.size() - 1)];
}

// Calls tile(x0, y0, x1, y1) for every 16 x 16 tile of the overlap, inclusive canvas pixels.
template <typename Body> void ForTiles(const Overlap& o, const Body& tile) {
    for (int ty = o.Y0; ty <= o.Y1; ty += Tile) {
        for (int tx = o.X0; tx <= o.X1; tx += Tile) {
            // Tiles in the last column and row are cut at the overlap's edge. They can hold too
            // few samples to count, which the callers check.
            tile(tx, ty, std::min(tx + Tile - 1, o.X1), std::min(ty + Tile - 1, o.Y1));
        }
    }
}

// Quantile by truncated index: with 8 values and share 0.35 the index is 2.8, cut to 2, the third
// smallest. Needs sorted, non-empty input and a share below 1.
float At(std::vector<float>& sorted, double share) {
    return sorted[static_cast<std::size_t>(share * static_cast<double>(sorted.size()))];
}

// Well-weighted finite samples of a panel's channel, sparse.
std::vector<float> PanelSamples(const WarpedPanel& panel, int channel, bool positiveOnly) {
    const std::vector<float>& plane = ChannelOf(panel, channel);
    // The stride runs through the plane as one flat array: 1,000,000 pixels give a step of 40 and
    // at most 25,000 samples. Planes under 50,000 pixels are read in full. The result is sorted,
    // so callers can index quantiles directly.
    const std::size_t step = std::max<std::size_t>(1, plane.size() / ApplySamples);
    std::vector<float> samples;
    for (std::size_t i = 0; i < plane.size(); i += step) {
        if (panel.Weight[i] > GainWeight && std::isfinite(plane[i]) && (!positiveOnly || plane[i] > 0)) {
            samples.push_back(plane[i]);
        }
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

// Replaces each finite pixel of positive weight by change(value, column, row), with column and row
// local to the panel. Rows run in parallel, so change is called from several threads at once and
// must not write shared state.
template <typename Change> void ForWeightedPixels(WarpedPanel& panel, int channel, const Change& change) {
    std::vector<float>& plane = ChannelOf(panel, channel);
    tbb::parallel_for(0, panel.Height, [&](int row) {
        const std::size_t start = static_cast<std::size_t>(std::int64_t{row} * panel.Width);
        for (int column = 0; column < panel.Width; ++column) {
            const std::size_t i = start + static_cast<std::size_t>(column);
            if (panel.Weight[i] > 0 && std::isfinite(plane[i])) {
                plane[i] = change(plane[i], column, row);
            }
        }
    });
}

// Finds one gain per panel that makes the spread of tile levels agree across overlaps. Spreads are
// used rather than levels because a constant sky offset cancels in them; offsets are left to
// MatchSkyPlanes. Needs at least one panel, since a[0] is written unconditionally.
void MatchContrast(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel) {
    const std::size_t n = warped.size();
    std::vector<double> a(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        a[k * n + k] += GainPrior;
    }
    // Panel 0 is held harder to log gain 0 than the rest. CentredFactors shifts all panels
    // together afterwards, so panel 0 can still end up with a gain other than 1.
    a[0] += GainAnchor;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const WarpedPanel& pi = *warped[i];
            const WarpedPanel& pj = *warped[j];
            const std::optional<Overlap> overlap = OverlapOf(pi, pj);
            if (!overlap) {
                continue;
            }
            const std::vector<float>& vi = ChannelOf(pi, channel);
            const std::vector<float>& vj = ChannelOf(pj, channel);
            std::vector<float> levelsI;
            std::vector<float> levelsJ;
            ForTiles(*overlap, [&](int x0, int y0, int x1, int y1) {
                std::vector<float> si;
                std::vector<float> sj;
                for (int y = y0; y <= y1; y += 2) {
                    for (int x = x0; x <= x1; x += 2) {
                        const std::size_t li = Local(pi, x, y);
                        const std::size_t lj = Local(pj, x, y);
                        if (pi.Weight[li] > GainWeight && pj.Weight[lj] > GainWeight && std::isfinite(vi[li]) &&
                            std::isfinite(vj[lj]) && vi[li] > 0 && vj[lj] > 0) {
                            // Both lists grow together, so each tile's two levels come from the
                            // same canvas pixels even though the lists are then sorted separately.
                            // A full tile read at every second pixel gives at most 64 samples.
                            si.push_back(vi[li]);
                            sj.push_back(vj[lj]);
                        }
                    }
                }
                if (si.size() > MinTileSamples) {
                    std::sort(si.begin(), si.end());
                    std::sort(sj.begin(), sj.end());
                    levelsI.push_back(At(si, TileQuantile));
                    levelsJ.push_back(At(sj, TileQuantile));
                }
            });
            if (levelsI.size() <= MinGainTiles) {
                continue;
            }
            std::sort(levelsI.begin(), levelsI.end());
            std::sort(levelsJ.begin(), levelsJ.end());
            const double spreadI = At(levelsI, 0.85) - At(levelsI, 0.15);
            const double spreadJ = At(levelsJ, 0.85) - At(levelsJ, 0.15);
            // A nearly flat overlap would give a ratio made of noise, so both spreads must exceed
            // 1.5% of their median level. Written as a negated >, the test also rejects NaN, and
            // it ensures that spreadI is above 0 for the division below when levels are positive.
            if (!(spreadI > MinSpreadShare * At(levelsI, 0.5) && spreadJ > MinSpreadShare * At(levelsJ, 0.5))) {
                continue;
            }
            const double r = std::clamp(spreadJ / spreadI, MinGainRatio, MaxGainRatio);
            // More tiles make a pair count for more: 16 tiles weigh 0.5, and from 256 tiles on the
            // weight stays at 8. With two panels, q = 8 and spreads 0.01 and 0.02, r is 2 and the
            // solved gains are about 1.41 and 0.71, which brings both spreads to about 0.014.
            const double q = std::min(MaxGainPairWeight, static_cast<double>(levelsI.size()) / GainPairTiles);
            AddLogRatio(a, b, n, i, j, q, r);
        }
    }
    const std::optional<std::vector<double>> factors = CentredFactors(a, b);
    if (!factors) {
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const double gain = std::clamp((*factors)[k], MinGain, MaxGain);
        if (std::abs(gain - 1) <= NegligibleGain) {
            continue;
        }
        std::vector<float> samples = PanelSamples(*warped[k], channel, false);
        if (samples.size() < MinPivotSamples) {
            continue;
        }
        // The gain stretches values around the panel's 20% quantile, so that dark level stays put
        // while brighter parts move away from it or towards it. Scaling around zero would shift
        // the sky as well.
        const double pivot = samples[samples.size() / 5];
        ForWeightedPixels(*warped[k], channel,
                          [&](float v, int, int) { return static_cast<float>((v - pivot) * gain + pivot); });
    }
}

struct PlaneRecord {
    double U = 0;
    double V = 0;
    double Diff = 0;
    double Weight = 0;
    double Level = 0;
    std::size_t PanelI = 0;
    std::size_t PanelJ = 0;
};

// Fits a plane, offset + slopeU * u + slopeV * v, to each panel so that subtracting the planes
// makes the overlaps agree. Panel k's three unknowns sit at 3k, 3k + 1 and 3k + 2. All panels
// share the canvas coordinates u and v, so width and height must be the canvas size and not zero.
void MatchSkyPlanes(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel, int width, int height) {
    const std::size_t n = warped.size();
    const std::size_t size = 3 * n;
    std::vector<double> a(size * size, 0.0);
    std::vector<double> b(size, 0.0);
    const auto at = [&](std::size_t r, std::size_t c) -> double& { return a[r * size + c]; };
    const double n2 = static_cast<double>(n * n);
    for (std::size_t k = 0; k < n; ++k) {
        at(3 * k, 3 * k) += OffsetPrior;
        at(3 * k + 1, 3 * k + 1) += SlopePrior;
        at(3 * k + 2, 3 * k + 2) += SlopePrior;
        for (std::size_t l = 0; l < n; ++l) {
            // Adding the same value to every entry of a block penalises the square of the panels'
            // mean offset, and likewise of their mean slopes. Overlaps only fix differences
            // between planes, so this keeps a common plane from being subtracted from the whole
            // mosaic.
            at(3 * k, 3 * l) += OffsetCoupling / n2;
            at(3 * k + 1, 3 * l + 1) += SlopeCoupling / n2;
            at(3 * k + 2, 3 * l + 2) += SlopeCoupling / n2;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const WarpedPanel& pi = *warped[i];
            const WarpedPanel& pj = *warped[j];
            const std::optional<Overlap> overlap = OverlapOf(pi, pj);
            if (!overlap) {
                continue;
            }
            const std::vector<float>& vi = ChannelOf(pi, channel);
            const std::vector<float>& vj = ChannelOf(pj, channel);
            std::vector<PlaneRecord> records;
            ForTiles(*overlap, [&](int x0, int y0, int x1, int y1) {
                std::vector<float> diffs;
                double weights = 0;
                double levels = 0;
                for (int y = y0; y <= y1; y += 2) {
                    for (int x = x0; x <= x1; x += 2) {
                        const std::size_t li = Local(pi, x, y);
                        const std::size_t lj = Local(pj, x, y);
                        if (pi.Weight[li] > PlaneWeight && pj.Weight[lj] > PlaneWeight && std::isfinite(vi[li]) &&
                            std::isfinite(vj[lj])) {
                            diffs.push_back(vi[li] - vj[lj]);
                            weights += std::min(pi.Weight[li], pj.Weight[lj]);
                            levels += (vi[li] + vj[lj]) / 2.0;
                        }
                    }
                }
                if (diffs.size() > MinTileSamples) {
                    std::sort(diffs.begin(), diffs.end());
                    const auto count = static_cast<double>(diffs.size());
                    // Adding 8 places the record at the centre of a full tile: x0 = 1000 on a
                    // canvas 4000 wide gives u = 1008 / 4000 - 0.5 = -0.248. The low quantile of
                    // the differences limits the pull of the largest ones.
                    records.push_back({(x0 + 8.0) / width - 0.5, (y0 + 8.0) / height - 0.5, At(diffs, TileQuantile),
                                       weights / count, levels / count, i, j});
                }
            });
            if (records.size() <= MinPlaneRecords) {
                continue;
            }
            // The darker half: tiles without bright stars or nebulae, whose difference is the sky's.
            std::vector<double> levels;
            for (const PlaneRecord& record : records) {
                levels.push_back(record.Level);
            }
            std::sort(levels.begin(), levels.end());
            const double medianLevel = levels[levels.size() / 2];
            std::vector<PlaneRecord> kept;
            for (const PlaneRecord& record : records) {
                if (record.Level <= medianLevel) {
                    kept.push_back(record);
                }
            }
            // Checked again because the darker half can be too small. With distinct levels, 5
            // records keep 3 and the pair is dropped; 6 records keep 4 and it goes on.
            if (kept.size() <= MinPlaneRecords) {
                continue;
            }
            std::vector<double> diffs;
            for (const PlaneRecord& record : kept) {
                diffs.push_back(record.Diff);
            }
            std::sort(diffs.begin(), diffs.end());
            const double medianDiff = diffs[diffs.size() / 2];
            std::vector<double> deviations;
            for (const double diff : diffs) {
                deviations.push_back(std::abs(diff - medianDiff));
            }
            std::sort(deviations.begin(), deviations.end());
            // The floor of 1e-6 matters when more than half of the differences are equal: their
            // median deviation is then 0, and without it any record off the median would be
            // rejected.
            const double reach = RejectMads * std::max(1e-6, GaussianSigmaPerMad * deviations[deviations.size() / 2]);
            const double keptCount = static_cast<double>(std::max<std::size_t>(kept.size(), 1));
            for (const PlaneRecord& record : kept) {
                if (std::abs(record.Diff - medianDiff) > reach) {
                    continue;
                }
                // Dividing by the number of kept tiles makes a pair's total pull depend on its
                // mean weight, not its area: 20 tiles of weight 0.8 add 0.4 each, 8 in all. Tiles
                // rejected above still count in the divisor.
                const double q = std::max(MinRecordWeight, record.Weight) * RecordScale / keptCount;
                const std::size_t unknowns[6] = {3 * i, 3 * i + 1, 3 * i + 2, 3 * j, 3 * j + 1, 3 * j + 2};
                // One row of the fit: plane i minus plane j at the tile's position should equal
                // Diff. For two panels with a constant Diff of 0.02 the offsets settle near 0.01
                // and -0.01, so each moves half way.
                const double e[6] = {1, record.U, record.V, -1, -record.U, -record.V};
                for (int p = 0; p < 6; ++p) {
                    for (int r = 0; r < 6; ++r) {
                        at(unknowns[p], unknowns[r]) += q * e[p] * e[r];
                    }
                    b[unknowns[p]] += q * e[p] * record.Diff;
                }
            }
        }
    }
    const std::optional<std::vector<double>> x = SolveLinearSystem(a, b);
    if (!x) {
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        WarpedPanel& panel = *warped[k];
        double offset = (*x)[3 * k];
        double slopeU = (*x)[3 * k + 1];
        double slopeV = (*x)[3 * k + 2];
        // A plane steeper than the panel's sky can carry would paint a gradient in: held to the sky's spread.
        std::vector<float> samples = PanelSamples(panel, channel, true);
        if (samples.size() > MinGuardSamples) {
            const double p10 = samples[samples.size() / 10];
            const double p20 = samples[samples.size() / 5];
            const double p30 = samples[3 * samples.size() / 10];
            const double limit =
                std::max(GuardSigmas * std::max(1e-6, 0.25 * GaussianSigmaPerMad * (p30 - p10)), GuardSkyShare * p20);
            // Largest change of the plane between the panel's centre and a corner. A panel half as
            // wide as the canvas with slopeU 0.04 and slopeV 0 swings by 0.5 * 0.04 / 2 = 0.01.
            const double swing = (static_cast<double>(panel.Width) / width * std::abs(slopeU) +
                                  static_cast<double>(panel.Height) / height * std::abs(slopeV)) /
                                 2;
            if (swing > limit) {
                const double f = limit / swing;
                const double cu = (panel.X0 + panel.Width / 2.0) / width - 0.5;
                const double cv = (panel.Y0 + panel.Height / 2.0) / height - 0.5;
                // Flattening the slopes alone would change the correction at the panel's centre,
                // so the offset takes up the difference. With cu = 0.25, slopeU = 0.04, f = 0.5
                // and the rest 0, the offset becomes 0.005; the centre still gets 0.005 + 0.25 *
                // 0.02 = 0.01. It must be computed before the slopes are scaled.
                offset = offset + cu * slopeU + cv * slopeV - f * slopeU * cu - f * slopeV * cv;
                slopeU *= f;
                slopeV *= f;
            }
        }
        if (std::abs(offset) < NegligiblePlane && std::abs(slopeU) < NegligiblePlane &&
            std::abs(slopeV) < NegligiblePlane) {
            continue;
        }
        ForWeightedPixels(panel, channel, [&](float v, int column, int row) {
            // The same canvas coordinates as in the records, taken from the pixel's canvas
            // position; a panel-local position would apply the plane in the wrong place.
            const double u = static_cast<double>(panel.X0 + column) / width - 0.5;
            const double w = static_cast<double>(panel.Y0 + row) / height - 0.5;
            return std::max(ValueFloor, static_cast<float>(v - (offset + slopeU * u + slopeV * w)));
        });
    }
}

} // namespace

// Corrects one channel of all panels in place. Contrast goes first because a gain moves every
// level away from the panel's own pivot; sky planes fitted before it would no longer match
// afterwards. Fewer than two panels leave nothing to compare.
void EqualizeOverlapBackgrounds(std::span<const std::shared_ptr<WarpedPanel>> warped, int channel, int width,
                                int height) {
    if (warped.size() < 2) {
        return;
    }
    MatchContrast(warped, channel);
    MatchSkyPlanes(warped, channel, width, height);
}

// Matches colour strength across overlaps with one saturation factor per panel, solved like the
// contrast gains. A single panel without exactly three planes makes the whole step do nothing.
void EqualizeOverlapChromaAndSaturation(std::span<const std::shared_ptr<WarpedPanel>> warped) {
    const std::size_t n = warped.size();
    if (n < 2 || std::any_of(warped.begin(), warped.end(), [](const auto& p) { return p->Planes.size() != 3; })) {
        return;
    }
    for (const std::shared_ptr<WarpedPanel>& panel : warped) {
        // SkyLevels is read below both to measure chroma and to apply the factor, so this has to
        // run for every panel first.
        panel->EnsureSkyStats();
    }
    std::vector<double> a(n * n, 0.0);
    std::vector<double> b(n, 0.0);
    for (std::size_t k = 0; k < n; ++k) {
        a[k * n + k] += ChromaPrior;
    }
    a[0] += ChromaAnchor;
    const auto chromaAt = [](const WarpedPanel& panel, std::size_t i, double& chroma) {
        const double r = panel.Planes[0][i] - panel.SkyLevels[0];
        const double g = panel.Planes[1][i] - panel.SkyLevels[1];
        const double bl = panel.Planes[2][i] - panel.SkyLevels[2];
        if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(bl)) {
            return false;
        }
        const double y = LumaR * r + LumaG * g + LumaB * bl;
        if (!(y > 0)) {
            return false;
        }
        // Chroma is the distance of the sky-subtracted colour from the grey of the same luma. For
        // 0.3, 0.1, 0.1 above sky, y is 0.1425 and chroma about 0.169. Pixels at or below sky luma
        // are left out of the measurement.
        chroma = std::sqrt((r - y) * (r - y) + (g - y) * (g - y) + (bl - y) * (bl - y));
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const WarpedPanel& pi = *warped[i];
            const WarpedPanel& pj = *warped[j];
            const std::optional<Overlap> overlap = OverlapOf(pi, pj);
            if (!overlap) {
                continue;
            }
            std::vector<float> ci;
            std::vector<float> cj;
            for (int y = overlap->Y0; y <= overlap->Y1; y += ChromaStep) {
                for (int x = overlap->X0; x <= overlap->X1; x += ChromaStep) {
                    const std::size_t li = Local(pi, x, y);
                    const std::size_t lj = Local(pj, x, y);
                    double chromaI = 0;
                    double chromaJ = 0;
                    if (pi.Weight[li] > GainWeight && pj.Weight[lj] > GainWeight && chromaAt(pi, li, chromaI) &&
                        chromaAt(pj, lj, chromaJ)) {
                        ci.push_back(static_cast<float>(chromaI));
                        cj.push_back(static_cast<float>(chromaJ));
                    }
                }
            }
            if (ci.size() <= MinChromaPixels) {
                continue;
            }
            std::sort(ci.begin(), ci.end());
            std::sort(cj.begin(), cj.end());
            const double spreadI = At(ci, 0.85) - At(ci, 0.25);
            const double spreadJ = At(cj, 0.85) - At(cj, 0.25);
            if (!(spreadI > MinChromaSpread && spreadJ > MinChromaSpread)) {
                continue;
            }
            const double r = std::clamp(spreadJ / spreadI, MinChromaRatio, MaxChromaRatio);
            // 64 pixels give a weight of 0.25, and from 1536 pixels on it stays at 6.
            const double q = std::min(MaxChromaPairWeight, static_cast<double>(ci.size()) / ChromaPairPixels);
            AddLogRatio(a, b, n, i, j, q, r);
        }
    }
    const std::optional<std::vector<double>> factors = CentredFactors(a, b);
    if (!factors) {
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const double sigma = std::clamp((*factors)[k], MinSaturation, MaxSaturation);
        if (std::abs(sigma - 1) <= NegligibleSaturation) {
            continue;
        }
        WarpedPanel& panel = *warped[k];
        const double sky[3] = {panel.SkyLevels[0], panel.SkyLevels[1], panel.SkyLevels[2]};
        tbb::parallel_for(std::size_t{0}, panel.Weight.size(), [&](std::size_t i) {
            float* channels[3] = {&panel.Planes[0][i], &panel.Planes[1][i], &panel.Planes[2][i]};
            if (!(panel.Weight[i] > 0) || !std::isfinite(*channels[0]) || !std::isfinite(*channels[1]) ||
                !std::isfinite(*channels[2])) {
                return;
            }
            // Luma is taken from all three channels before any is written, as the loop below
            // overwrites them in place. The luma weights add up to 1, so scaling the distances
            // from y leaves luma unchanged unless a channel hits the floor. With sigma 1.2, 0.3,
            // 0.1, 0.1 above sky becomes about 0.331, 0.092, 0.092.
            const double y =
                LumaR * (*channels[0] - sky[0]) + LumaG * (*channels[1] - sky[1]) + LumaB * (*channels[2] - sky[2]);
            for (int c = 0; c < 3; ++c) {
                *channels[c] =
                    std::max(ValueFloor, static_cast<float>(sky[c] + y + sigma * (*channels[c] - sky[c] - y)));
            }
        });
    }
}

// Brings the dark level of channels 0 and 2 to that of channel 1, which stays untouched. All three
// levels are measured before anything changes, so a channel with too few positive samples leaves
// planes and panels as they were.
void AlignGlobalColourPedestal(std::span<const std::shared_ptr<WarpedPanel>> warped,
                               std::vector<std::vector<float>>& planes, int width, int height) {
    if (planes.size() != 3) {
        return;
    }
    const std::size_t step =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::int64_t{width} * height) / PedestalSamples);
    double pedestals[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        std::vector<float> samples;
        for (std::size_t i = 0; i < planes[c].size(); i += step) {
            if (std::isfinite(planes[c][i]) && planes[c][i] > 0) {
                samples.push_back(planes[c][i]);
            }
        }
        if (samples.size() < MinPivotSamples) {
            return;
        }
        std::sort(samples.begin(), samples.end());
        pedestals[c] = At(samples, PedestalQuantile);
    }
    if (std::abs(pedestals[0] - pedestals[1]) <= SamePedestal &&
        std::abs(pedestals[2] - pedestals[1]) <= SamePedestal) {
        return;
    }
    for (const int c : {0, 2}) {
        // The shift is signed: pedestals of 0.012, 0.010 and 0.009 lower channel 0 by 0.002 and
        // raise channel 2 by 0.001.
        const auto delta = static_cast<float>(pedestals[c] - pedestals[1]);
        for (float& value : planes[c]) {
            // Canvas pixels at zero or below keep their value, so raising a channel does not lift
            // them.
            if (std::isfinite(value) && value > 0) {
                value = std::max(ValueFloor, value - delta);
            }
        }
        for (const std::shared_ptr<WarpedPanel>& panel : warped) {
            if (panel->Planes.size() != 3) {
                continue;
            }
            ForWeightedPixels(*panel, c, [&](float v, int, int) { return std::max(ValueFloor, v - delta); });
            if (panel->SkyLevels.size() == 3) {
                // The sky level moves with the pixels, so values measured relative to it stay the
                // same apart from floored ones.
                panel->SkyLevels[c] = std::max(ValueFloor, panel->SkyLevels[c] - delta);
            }
        }
    }
}

} // namespace halvorn::MosaicStitcher
