/*
 * Adds a stars layer onto a picture and, after the sum has been sharpened, shares the change out
 * between the two again. Both directions check sizes first, because the loops then index the
 * planes without tests. Planes are handled one after another, each in parallel chunks that write
 * separate ranges.
 */
#include "process/StarLayers.h"

#include "edit/EditLayer.h"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace halvorn::StarLayers {
namespace {

constexpr int Chunks = 64;
// At or below this sum the ratio star / joined would be unstable, so the whole change goes to the
// sky.
constexpr float SmallestJoined = 1e-7f;

// The stars plane that goes with picture plane p: a one-plane stars layer serves them all.
const std::vector<float>& StarsPlaneFor(const EditLayer& stars, std::size_t p) {
    return stars.Planes()[std::min(p, stars.Planes().size() - 1)];
}

// Runs body(first, last) over the 64 fixed chunks of a plane of n samples.
template <typename Body>
void InChunks(std::size_t n, const Body& body) {
    tbb::parallel_for(0, Chunks, [&](int chunk) {
        // Multiplying before dividing, in 64 bits, makes the chunks meet exactly: for n = 100
        // chunk 0 is 0 to 1 and chunk 1 is 1 to 3. Below 64 samples some chunks are empty.
        const auto first = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * chunk / Chunks);
        const auto last = static_cast<std::size_t>(static_cast<std::uint64_t>(n) * (chunk + 1) / Chunks);
        body(first, last);
    });
}

// The empty test also protects StarsPlaneFor, where size() - 1 would wrap round without a plane.
void CheckStars(const EditLayer& picture, const EditLayer& stars) {
    if (stars.Width() != picture.Width() || stars.Height() != picture.Height() || stars.Planes().empty()) {
        throw std::invalid_argument("The stars layer is not the size of the picture.");
    }
}

void CheckPlanes(const EditLayer& picture, const PlaneList& planes) {
    if (planes.size() != picture.Planes().size()) {
        throw std::invalid_argument("The sharpened picture has another number of planes.");
    }
    for (std::size_t p = 0; p < planes.size(); ++p) {
        if (planes[p].size() != picture.Planes()[p].size()) {
            throw std::invalid_argument("The sharpened picture is not the size of the picture.");
        }
    }
}

// 0 (a positive zero) for a negative result and for a negative zero; a sample without data stays as it is.
float NotBelowZero(float value) {
    return value <= 0.0f ? 0.0f : value;
}

} // namespace

// Plain sums without clipping, so values above 1 or below 0 are kept.
PlaneList WithStars(const EditLayer& picture, const EditLayer& stars) {
    CheckStars(picture, stars);
    PlaneList joined;
    for (std::size_t p = 0; p < picture.Planes().size(); ++p) {
        const std::vector<float>& sky = picture.Planes()[p];
        const std::vector<float>& star = StarsPlaneFor(stars, p);
        std::vector<float> plane(sky.size());
        InChunks(sky.size(), [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                plane[i] = sky[i] + star[i];
            }
        });
        joined.push_back(std::move(plane));
    }
    return joined;
}

// The two results add up to after where before equals sky plus stars and neither part is cut off
// at 0.
std::pair<PlaneList, PlaneList> SplitSharpened(const EditLayer& picture, const EditLayer& stars,
                                               const PlaneList& before, const PlaneList& after) {
    CheckStars(picture, stars);
    CheckPlanes(picture, before);
    CheckPlanes(picture, after);
    std::pair<PlaneList, PlaneList> split;
    for (std::size_t p = 0; p < picture.Planes().size(); ++p) {
        const std::vector<float>& sky = picture.Planes()[p];
        const std::vector<float>& star = StarsPlaneFor(stars, p);
        std::vector<float> newSky(sky.size());
        // One stars plane is made for each picture plane, so a one-plane stars layer comes back
        // with as many planes as the picture.
        std::vector<float> newStars(sky.size());
        InChunks(sky.size(), [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                const float joined = before[p][i];
                const float delta = after[p][i] - joined;
                // The stars' share of the light. Sky 0.1 and stars 0.3 give 0.75; if sharpening
                // lifts 0.4 to 0.5, the stars become 0.375 and the sky 0.125. The clamp matters
                // when one part is negative, which would put the ratio outside 0 to 1.
                const float fraction = joined > SmallestJoined ? std::clamp(star[i] / joined, 0.0f, 1.0f) : 0.0f;
                newSky[i] = NotBelowZero(sky[i] + (1.0f - fraction) * delta);
                newStars[i] = NotBelowZero(star[i] + fraction * delta);
            }
        });
        split.first.push_back(std::move(newSky));
        split.second.push_back(std::move(newStars));
    }
    return split;
}

} // namespace halvorn::StarLayers
