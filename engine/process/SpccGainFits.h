#pragma once

#include "process/GaiaCatalogStar.h"
#include "process/SpccOptions.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

struct NumberCulture;
struct PlateSolution;

// One measured star: its centroid and its colours against green.
struct StarColorSample {
    double X = 0;         // centroid column, pixels
    double Y = 0;         // centroid row, pixels
    double Rg = 0;        // red flux / green flux
    double Bg = 0;        // blue flux / green flux
    double GreenFlux = 0; // background-subtracted green flux over the aperture
    bool operator==(const StarColorSample&) const = default;
};

// A measured star matched to a catalogue star: what it shows and what the model expects of its colour.
struct SpccStarMatch {
    double X = 0;
    double Y = 0;
    double BpRp = 0;
    double MeasuredRg = 0;
    double ExpectedRg = 0;
    double MeasuredBg = 0;
    double ExpectedBg = 0;
    bool operator==(const SpccStarMatch&) const = default;
    std::string ToString(const NumberCulture& culture) const;
};

// The catalogue fit's outcome; a failed fit is all zero.
struct CatalogGainFit {
    bool Ok = false;
    std::shared_ptr<const std::vector<SpccStarMatch>> Matches; // none when not Ok
    double RedGain = 0;
    double BlueGain = 0;
    double ScatterPercent = 0;
};

struct ColourGains {
    double RedGain = 1;
    double BlueGain = 1;
    bool operator==(const ColourGains&) const = default;
};

// The two fits that turn measured star colours into red and blue gains, and their robust estimators.
namespace SpccCalibration {

// The gains that bring the measured stars onto the colours their catalogue stars should show: each measured star
// is matched to the nearest catalogue star projected through the plate, when that one is near, alone and of an
// ordinary colour, and the per-star gains are averaged robustly, bright and not too red stars weighing most.
CatalogGainFit FitCatalogGains(std::span<const StarColorSample> samples, const PlateSolution& plate,
                               std::span<const GaiaCatalogStar> catalogue, int width, int height,
                               const SpccOptions& options);

// The gains that move the typical field star onto the white reference along the Planckian locus; (1, 1) with
// fewer than six usable stars.
ColourGains FitStellarLocusGains(std::span<const StarColorSample> samples, const SpccOptions& options);

// The mean of a sorted list without its fraction at each end; the middle element when fewer than three remain.
double TrimmedMean(std::span<const double> sorted, double fraction);

// A Tukey-biweight weighted mean starting from the median, with the values' robust scatter.
double RobustWeightedRatio(std::span<const double> values, std::span<const double> weights, double& scatter);

} // namespace SpccCalibration
} // namespace halvorn
