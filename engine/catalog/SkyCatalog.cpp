/*
 * Answers which object a name means and which objects a frame probably shows. The constructor
 * takes over the object list and derives two things from it: a direction per object at the same
 * position, and a hash index from normalised names to positions. The queries only read these. A
 * name passes through its variants, each looked up exactly and then once under another spelling; a
 * position passes through a scan of all directions that scores and ranks what is near. CheckTarget
 * joins both paths into one verdict.
 */
#include "catalog/SkyCatalog.h"

#include "catalog/CatalogFields.h"
#include "catalog/CatalogText.h"
#include "catalog/TargetName.h"
#include "common/NanOrder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace halvorn {

namespace {

constexpr double RadiansPerDegree = std::numbers::pi / 180;
constexpr double ArcminPerRadian = 180 * 60 / std::numbers::pi;
// Semi-axes below this many arcminutes count as this size, so point-like objects still have an outline.
constexpr double SmallestSemiAxisArcmin = 0.3;

// A designation bonus: the well-known catalogues first, the dark and faint-nebula catalogues last.
double Prior(const std::string& designation) {
    // The length limit and the final digit admit "M42" and "M110" but keep out longer names that
    // merely start with M.
    const bool messier = designation.size() <= 4 && designation.starts_with('M') && !designation.empty() &&
                         designation.back() >= '0' && designation.back() <= '9';
    if (messier) {
        return 0.4;
    }
    if (designation.starts_with("NGC") || designation.starts_with("IC")) {
        return 0.25;
    }
    if (designation.starts_with("LDN") || designation.starts_with("Barnard")) {
        return -0.2;
    }
    if (designation.starts_with("LBN") || designation.starts_with("VdB") || designation.starts_with("Sh2")) {
        return -0.1;
    }
    return 0;
}

} // namespace

SkyCatalog::SkyCatalog(std::vector<DeepSkyObject> objects, std::vector<NamedStar> namedStars)
    : m_objects(std::move(objects)), m_namedStars(std::move(namedStars)) {
    m_directions.reserve(m_objects.size());
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const DeepSkyObject& object = m_objects[i];
        m_directions.push_back(V3::FromRaDec(object.RaDeg * RadiansPerDegree, object.DecDeg * RadiansPerDegree));
        const auto enter = [&](std::string_view name) {
            std::string key = Normalise(name);
            if (!key.empty()) {
                // emplace keeps an existing entry, so when two objects share a name the one
                // earlier in the list owns it. The order of the objects therefore decides what a
                // shared name finds.
                m_nameIndex.emplace(std::move(key), i);
            }
        };
        for (const auto& alias : object.Aliases) {
            enter(alias);
        }
        enter(object.Designation);
        if (object.CommonName) {
            enter(*object.CommonName);
        }
    }
}

std::optional<DeepSkyObject> SkyCatalog::Lookup(const std::string& normalised) const {
    const auto found = m_nameIndex.find(normalised);
    if (found == m_nameIndex.end()) {
        return std::nullopt;
    }
    return m_objects[found->second];
}

std::optional<DeepSkyObject> SkyCatalog::Find(std::string_view name) const {
    const std::string normalised = Normalise(name);
    // The exact name is tried first, so a respelling can never displace an object that already
    // answers to the name as given.
    if (auto found = Lookup(normalised)) {
        return found;
    }
    const auto respelled = TargetName::Respelled(normalised);
    return respelled ? Lookup(*respelled) : std::nullopt;
}

std::optional<DeepSkyObject> SkyCatalog::ResolveName(std::string_view name) const {
    if (CatalogText::IsBlank(name)) {
        return std::nullopt;
    }
    for (const auto& variant : TargetName::Variants(name)) {
        if (auto found = Find(variant)) {
            return found;
        }
    }
    return std::nullopt;
}

std::vector<TargetCandidate> SkyCatalog::Candidates(double raDeg, double decDeg, double fovWidthDeg,
                                                    double fovHeightDeg, int count) const {
    const double unitArcmin = std::min(fovWidthDeg, fovHeightDeg) * 60;
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones; the size is a divisor in the score below.
    if (!(unitArcmin > 0) || count <= 0) {
        return {};
    }
    // Standard coordinates by dot products with the tangent plane's axes: xi = v.east / D, eta = v.north / D.
    const double ra0 = raDeg * RadiansPerDegree;
    const double dec0 = decDeg * RadiansPerDegree;
    const V3 centre = V3::FromRaDec(ra0, dec0);
    const V3 east{-std::sin(ra0), std::cos(ra0), 0};
    const V3 north{-std::sin(dec0) * std::cos(ra0), -std::sin(dec0) * std::sin(ra0), std::cos(dec0)};

    std::vector<TargetCandidate> candidates;
    for (size_t i = 0; i < m_objects.size(); ++i) {
        const V3& direction = m_directions[i];
        const double d = V3::Dot(direction, centre);
        // d is the cosine of the angle from the frame centre. At 90 degrees or more the tangent
        // plane has no image of the object, and a NaN direction fails the test too.
        if (!(d > 0)) {
            continue;
        }
        const DeepSkyObject& object = m_objects[i];
        const double xi = V3::Dot(direction, east) / d * ArcminPerRadian;
        const double eta = V3::Dot(direction, north) / d * ArcminPerRadian;
        const double separation = std::sqrt(xi * xi + eta * eta);
        const double a = std::max(SmallestSemiAxisArcmin, std::isnan(object.MajorArcmin) ? 0 : object.MajorArcmin / 2);
        const double b = std::isnan(object.MinorArcmin) ? a : std::max(SmallestSemiAxisArcmin, object.MinorArcmin / 2);
        // An object stays if its centre is within half the shorter side or within its own major
        // semi-axis. In a 60 arcminute field the limit is 30, but an object 180 arcminutes long is
        // kept out to 90.
        if (!(separation <= std::max(a, unitArcmin / 2))) {
            continue;
        }
        bool centreInside = separation <= a;
        // Without a position angle the outline counts as a circle of the major semi-axis. With
        // one, the offset is turned into the ellipse's own axes; the angle runs from north towards
        // east, so at 0 the long axis lies along eta.
        if (!std::isnan(object.PositionAngleDeg)) {
            const double theta = object.PositionAngleDeg * RadiansPerDegree;
            const double along = eta * std::cos(theta) + xi * std::sin(theta);
            const double across = xi * std::cos(theta) - eta * std::sin(theta);
            centreInside = along * along / (a * a) + across * across / (b * b) <= 1;
        }
        const double sizeRatio = 2 * a / unitArcmin;
        // For a 60 arcminute field, a Messier object with a common name, magnitude 8, semi-axis 15
        // and 6 arcminutes off centre scores 1 - 0.25 + 0.15 + 0.4 + 0.15, plus 0.15 for
        // brightness, which makes 1.6.
        double score = (centreInside ? 1 : 0) - 2.5 * separation / unitArcmin + 0.3 * std::min(1.0, sizeRatio) -
                       (sizeRatio < 0.04 ? 0.6 : 0) + Prior(object.Designation) + (object.CommonName ? 0.15 : 0);
        if (object.Magnitude) {
            score += std::clamp((13 - *object.Magnitude) * 0.03, 0.0, 0.3);
        }
        candidates.push_back(
            {.Object = object, .SeparationArcmin = separation, .CentreInside = centreInside, .Score = score});
    }
    // The arguments are swapped to put the highest score first; equal scores keep catalogue order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TargetCandidate& x, const TargetCandidate& y) {
        return NanOrder::Less(y.Score, x.Score);
    });
    if (candidates.size() > static_cast<size_t>(count)) {
        candidates.resize(static_cast<size_t>(count));
    }
    return candidates;
}

TargetCheck SkyCatalog::CheckTarget(std::string_view name, double raDeg, double decDeg, double fovWidthDeg,
                                    double fovHeightDeg) const {
    constexpr int SuggestionCount = 3;
    auto suggestions = Candidates(raDeg, decDeg, fovWidthDeg, fovHeightDeg, SuggestionCount);
    if (CatalogText::IsBlank(name)) {
        return {.Kind = TargetCheckKind::NoName, .Named = std::nullopt, .Suggestions = std::move(suggestions)};
    }
    auto named = ResolveName(name);
    if (!named) {
        return {.Kind = TargetCheckKind::Unrecognised, .Named = std::nullopt, .Suggestions = std::move(suggestions)};
    }
    // Decided before the result is put together, because named is moved into it there.
    const bool inFrame = InFrame(*named, raDeg, decDeg, fovWidthDeg, fovHeightDeg);
    return {.Kind = inFrame ? TargetCheckKind::InFrame : TargetCheckKind::NotInFrame,
            .Named = std::move(named),
            .Suggestions = std::move(suggestions)};
}

bool SkyCatalog::InFrame(const DeepSkyObject& object, double raDeg, double decDeg, double fovWidthDeg,
                         double fovHeightDeg) {
    // Adding 540 and taking 180 off after the modulo gives the short way round: 359.5 against 0.5
    // gives 899, then 179, then -1 degree. The cosine shrinks right ascension to true distance at
    // this declination.
    const double dx = (std::fmod(object.RaDeg - raDeg + 540, 360.0) - 180) * std::cos(decDeg * RadiansPerDegree);
    const double dy = object.DecDeg - decDeg;
    const double radiusDeg = std::isnan(object.MajorArcmin) ? 0 : object.MajorArcmin / 120;
    return std::sqrt(dx * dx + dy * dy) <=
           radiusDeg + 0.5 * std::sqrt(fovWidthDeg * fovWidthDeg + fovHeightDeg * fovHeightDeg);
}

std::string SkyCatalog::Normalise(std::string_view text) {
    return CatalogFields::Normalise(text);
}

} // namespace halvorn
