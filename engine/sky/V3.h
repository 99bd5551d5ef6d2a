#pragma once

#include "sky/SkyPoint.h"

#include <string>

namespace halvorn {

// A vector in the equatorial frame: X toward right ascension 0 on the equator, Y toward 6h, Z toward the north
// pole. A direction on the sky is a unit V3; the functions here do not require unit length unless they say so.
// A plain value, cheap to copy: the solver makes millions of them.
struct V3 {
    double X = 0;
    double Y = 0;
    double Z = 0;

    static constexpr double Dot(const V3& a, const V3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

    static constexpr V3 Cross(const V3& a, const V3& b) {
        return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
    }

    constexpr V3 operator+(const V3& other) const { return {X + other.X, Y + other.Y, Z + other.Z}; }

    // This vector scaled to unit length; a zero vector gives non-finite components.
    V3 Normalized() const;

    // The unit vector toward (ra, dec), radians.
    static V3 FromRaDec(double ra, double dec);

    // The direction of this vector, which need not be unit length: Ra in [0, 2 pi), Dec in [-pi/2, pi/2].
    SkyPoint ToRaDec() const;

    // Field-wise equality in which two NaN fields are equal, so a vector always equals its own copy.
    bool operator==(const V3& other) const;

    std::string ToString() const;
};

} // namespace halvorn
