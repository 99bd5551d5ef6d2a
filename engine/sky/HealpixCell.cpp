#include "sky/HealpixCell.h"

#include "sky/Healpix.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace halvorn {

namespace {

// Spreads the low 16 bits of v to the even bits of the result: the inverse of Healpix::Compress.
std::int64_t Spread(std::int64_t v) {
    std::uint64_t bits = static_cast<std::uint64_t>(v) & 0xFFFFu;
    bits = (bits | (bits << 8)) & 0x00FF00FFu;
    bits = (bits | (bits << 4)) & 0x0F0F0F0Fu;
    bits = (bits | (bits << 2)) & 0x33333333u;
    bits = (bits | (bits << 1)) & 0x55555555u;
    return static_cast<std::int64_t>(bits);
}

} // namespace

std::int64_t HealpixCell::Of(int order, const V3& v) {
    if (order < 0 || order > Healpix::MaxOrder) {
        throw std::out_of_range(fmt::format("HEALPix order {} is outside 0 to {}", order, Healpix::MaxOrder));
    }
    const std::int64_t nside = std::int64_t{1} << order;
    const double length = std::sqrt(V3::Dot(v, v));
    const double z = v.Z / length;
    const double za = std::abs(z);
    // tt: the longitude in quarters of a turn, [0, 4).
    double tt = std::atan2(v.Y, v.X) * (2 / std::numbers::pi);
    if (tt < 0) {
        tt += 4;
    }
    if (tt >= 4) {
        tt = 0;
    }

    std::int64_t face = 0;
    std::int64_t ix = 0;
    std::int64_t iy = 0;
    const double ns = static_cast<double>(nside);
    if (za <= 2.0 / 3.0) {
        // Equatorial belt: the face follows from the two diagonal line numbers through the point.
        const double t1 = ns * (0.5 + tt);
        const double t2 = ns * (z * 0.75);
        const auto jp = static_cast<std::int64_t>(t1 - t2);
        const auto jm = static_cast<std::int64_t>(t1 + t2);
        const std::int64_t ifp = jp >> order;
        const std::int64_t ifm = jm >> order;
        face = ifp == ifm ? (ifp | 4) : (ifp < ifm ? ifp : ifm + 8);
        ix = jm & (nside - 1);
        iy = nside - (jp & (nside - 1)) - 1;
    } else {
        // Polar caps: one of four faces around each pole.
        const std::int64_t ntt = std::min<std::int64_t>(3, static_cast<std::int64_t>(tt));
        const double tp = tt - static_cast<double>(ntt);
        const double tmp = ns * std::sqrt(3 * (1 - za));
        const std::int64_t jp = std::min(nside - 1, static_cast<std::int64_t>(tp * tmp));
        const std::int64_t jm = std::min(nside - 1, static_cast<std::int64_t>((1 - tp) * tmp));
        if (z >= 0) {
            face = ntt;
            ix = nside - jm - 1;
            iy = nside - jp - 1;
        } else {
            face = ntt + 8;
            ix = jp;
            iy = jm;
        }
    }
    return face * nside * nside + Spread(ix) + (Spread(iy) << 1);
}

} // namespace halvorn
