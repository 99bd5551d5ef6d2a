/*
 * Converts HEALPix NESTED pixel numbers to directions on the sky and bounds the size of a pixel.
 * Centre splits the number into a base face and interleaved x and y bits, which Compress
 * separates, then finds the ring and the place along it. FromZPhi turns height and longitude into
 * a unit vector for both public calculations.
 */
#include "sky/Healpix.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

constexpr int FaceCount = 12;

// Where each base face sits: its ring row (in units of nside, counted from the north pole) and its column (in
// units of half a face, counted from right ascension 0).
constexpr std::array<std::int64_t, FaceCount> FaceRow = {2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
constexpr std::array<std::int64_t, FaceCount> FaceColumn = {1, 3, 5, 7, 0, 2, 4, 6, 1, 3, 5, 7};

V3 FromZPhi(double z, double phi) {
    const double radicand = 1 - z * z;
    // Rounding near a pole can push the radicand just below zero, where sqrt would give NaN.
    const double s = radicand > 0 ? std::sqrt(radicand) : 0;
    return {s * std::cos(phi), s * std::sin(phi), z};
}

} // namespace

std::int32_t Healpix::Compress(std::int64_t v) {
    // Keeps the even bits, then closes the gaps by halves: 27 (binary 11011) becomes 17, then 5
    // (binary 101).
    std::uint64_t bits = static_cast<std::uint64_t>(v) & 0x55555555u;
    bits = (bits | (bits >> 1)) & 0x33333333u;
    bits = (bits | (bits >> 2)) & 0x0F0F0F0Fu;
    bits = (bits | (bits >> 4)) & 0x00FF00FFu;
    bits = (bits | (bits >> 8)) & 0x0000FFFFu;
    return static_cast<std::int32_t>(bits);
}

V3 Healpix::Centre(int order, std::int64_t pixel) {
    if (order < 0 || order > MaxOrder) {
        throw std::out_of_range(fmt::format("HEALPix order {} is outside 0 to {}", order, MaxOrder));
    }
    const std::int64_t nside = std::int64_t{1} << order;
    // The shift keeps the sign, so a negative pixel gives a negative face and is refused.
    const std::int64_t face = pixel >> (2 * order);
    if (face < 0 || face >= FaceCount) {
        throw std::out_of_range(
            fmt::format("HEALPix pixel {} at order {} lies on face {}, outside the faces 0 to 11", pixel, order, face));
    }
    const std::int64_t inFace = pixel & (nside * nside - 1);
    const std::int64_t ix = Compress(inFace);
    const std::int64_t iy = Compress(inFace >> 1);

    // Ring number counted from the north pole, 1 to 4 nside - 1.
    const std::int64_t jr = FaceRow[face] * nside - ix - iy - 1;
    const double f = 4.0 / (12.0 * static_cast<double>(nside) * static_cast<double>(nside));
    std::int64_t nr = nside;
    double z = 0;
    std::int64_t kshift = 0;
    if (jr < nside) {
        nr = jr;
        z = 1 - static_cast<double>(nr) * static_cast<double>(nr) * f;
    } else if (jr > 3 * nside) {
        nr = 4 * nside - jr;
        z = static_cast<double>(nr) * static_cast<double>(nr) * f - 1;
    } else {
        z = 2.0 * static_cast<double>(nside) * f * static_cast<double>(2 * nside - jr);
        kshift = (jr - nside) & 1;
    }

    std::int64_t jp = (FaceColumn[face] * nr + ix - iy + 1 + kshift) / 2;
    if (jp > 4 * nside) {
        jp -= 4 * nside;
    }
    // Faces astride longitude 0 can count below 1: pixel 18 at order 1 gives jp 0, which wraps to
    // 8.
    if (jp < 1) {
        jp += 4 * nside;
    }
    const double phi = (static_cast<double>(jp) - static_cast<double>(kshift + 1) * 0.5) * (std::numbers::pi / 2) /
                       static_cast<double>(nr);
    return FromZPhi(z, phi);
}

double Healpix::MaxPixelRadius(int order) {
    const double nside = std::ldexp(1.0, order);
    const V3 centre = FromZPhi(2.0 / 3.0, std::numbers::pi / (4 * nside));
    const double edge = 1 - 1 / nside;
    const V3 corner = FromZPhi(1 - edge * edge / 3, 0);
    const V3 cross = V3::Cross(centre, corner);
    // atan2 stays accurate for tiny angles, where an arc cosine would lose digits.
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(centre, corner));
}

} // namespace halvorn
