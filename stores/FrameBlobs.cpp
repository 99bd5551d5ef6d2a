/*
 * Turns a frame's stars and background grid into byte blobs and back. Each form opens with its
 * counts, which the readers compare with the blob's length before going on, because the small
 * getters check no bounds themselves. The writers size the blob first and then push one pointer
 * through it. Writer and reader must agree on the order and width of the fields; changing them
 * also makes blobs already stored unreadable or wrongly read.
 */
#include "stores/FrameBlobs.h"

#include "common/ReaderErrors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace halvorn::app {

namespace {

static_assert(std::endian::native == std::endian::little, "the blobs are written in the machine's byte order");

// Each writes at `at` and moves it past what it wrote; the blob is sized beforehand.
void PutInt(std::uint8_t*& at, std::int32_t value) {
    // Copied bytewise because a star takes 49 bytes, so numbers after the first star are not
    // aligned for direct access.
    std::memcpy(at, &value, 4);
    at += 4;
}

// Narrowing to float keeps about seven significant digits, so a value read back can differ
// slightly from the one measured.
void PutFloat(std::uint8_t*& at, double value) {
    const float narrow = static_cast<float>(value);
    std::memcpy(at, &narrow, 4);
    at += 4;
}

std::int32_t GetInt(std::span<const std::uint8_t> blob, std::size_t at) {
    std::int32_t value = 0;
    std::memcpy(&value, blob.data() + at, 4);
    return value;
}

float GetFloat(std::span<const std::uint8_t> blob, std::size_t at) {
    float value = 0;
    std::memcpy(&value, blob.data() + at, 4);
    return value;
}

// Descending flux with NaN lowest: a strict weak order, so the stable sort keeps equal fluxes in list order.
bool Brighter(const Star& a, const Star& b) {
    // When b is NaN, a goes first only if it is a number; two NaN fluxes therefore count as equal.
    if (std::isnan(b.Flux))
        return !std::isnan(a.Flux);
    return !std::isnan(a.Flux) && a.Flux > b.Flux;
}

} // namespace

std::vector<std::uint8_t> FrameBlobs::WriteStars(std::span<const Star> stars) {
    // Sorting pointers leaves the caller's list untouched. Of 1500 stars 1000 are kept, which
    // gives a blob of 4 + 49 * 1000 = 49004 bytes.
    std::vector<const Star*> kept;
    kept.reserve(stars.size());
    for (const auto& star : stars)
        kept.push_back(&star);
    if (kept.size() > MaxStars) {
        std::stable_sort(kept.begin(), kept.end(), [](const Star* a, const Star* b) { return Brighter(*a, *b); });
        kept.resize(MaxStars);
    }
    std::vector<std::uint8_t> out(4 + StarBytes * kept.size());
    std::uint8_t* at = out.data();
    PutInt(at, static_cast<std::int32_t>(kept.size()));
    for (const Star* star : kept) {
        for (double value : {star->X, star->Y, star->Flux, star->SigmaMajor, star->SigmaMinor, star->Ellip, star->Fwhm,
                             star->Background, star->WEllip, star->WAngle, star->WFwhm, star->ApFlux})
            PutFloat(at, value);
        *at++ = star->Saturated ? 1 : 0;
    }
    return out;
}

std::vector<Star> FrameBlobs::ReadStars(std::span<const std::uint8_t> blob) {
    if (blob.size() < 4)
        throw InvalidDataException("The stored star list is too short");
    const std::int64_t count = GetInt(blob, 0);
    // The 64-bit count keeps the product from overflowing. Two stars need 4 + 98 = 102 bytes; a
    // longer blob is accepted and its tail ignored.
    if (count < 0 || 4 + StarBytes * count > static_cast<std::int64_t>(blob.size()))
        throw InvalidDataException("The stored star list is too short for its count");
    std::vector<Star> stars(static_cast<std::size_t>(count));
    std::size_t at = 4;
    for (auto& star : stars) {
        for (double* value : {&star.X, &star.Y, &star.Flux, &star.SigmaMajor, &star.SigmaMinor, &star.Ellip, &star.Fwhm,
                              &star.Background, &star.WEllip, &star.WAngle, &star.WFwhm, &star.ApFlux}) {
            *value = GetFloat(blob, at);
            at += 4;
        }
        star.Saturated = blob[at] != 0;
        ++at;
    }
    return stars;
}

std::vector<std::uint8_t> FrameBlobs::WriteGrid(const Grid& grid) {
    // The length follows Values, while the reader goes by Rows and Cols, so Values must hold Rows
    // * Cols floats: a 2 by 3 grid takes 8 + 24 = 32 bytes.
    std::vector<std::uint8_t> out(8 + 4 * grid.Values.size());
    std::uint8_t* at = out.data();
    PutInt(at, grid.Rows);
    PutInt(at, grid.Cols);
    if (!grid.Values.empty())
        std::memcpy(at, grid.Values.data(), 4 * grid.Values.size());
    return out;
}

Grid FrameBlobs::ReadGrid(std::span<const std::uint8_t> blob) {
    if (blob.size() < 8)
        throw InvalidDataException("The stored background grid is too short");
    const std::int64_t rows = GetInt(blob, 0);
    const std::int64_t cols = GetInt(blob, 4);
    if (rows < 0 || cols < 0 || 8 + 4 * rows * cols > static_cast<std::int64_t>(blob.size()))
        throw InvalidDataException("The stored background grid is too short for its size");
    std::vector<float> values(static_cast<std::size_t>(rows * cols));
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!values.empty())
        std::memcpy(values.data(), blob.data() + 8, 4 * values.size());
    return Grid::FromArray(std::move(values), static_cast<int>(rows), static_cast<int>(cols));
}

} // namespace halvorn::app
