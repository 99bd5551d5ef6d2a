/*
 * Checks the centres and radii of HEALPix cells in nested numbering against values worked out from
 * the geometry of the sphere. It starts with the bit helper and the twelve base faces, goes on to
 * known pixels and to the relation between parents and children, and ends with the deepest order
 * and the limits of the arguments.
 */
#include "sky/Healpix.h"

#include "support/SolvePrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <stdexcept>
#include <tuple>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr double Pi = std::numbers::pi;

// Uses the arc tangent, since an arc cosine would be inaccurate for the small angles between
// neighbouring centres.
double Angle(const V3& a, const V3& b) {
    const V3 cross = V3::Cross(a, b);
    return std::atan2(std::sqrt(V3::Dot(cross, cross)), V3::Dot(a, b));
}

// Compares each coordinate on its own and prints the whole vector, so one failure shows where the
// centre really went.
void ExpectNear(const V3& actual, const V3& expected, const std::string& what) {
    EXPECT_NEAR(actual.X, expected.X, 1e-14) << what << ": " << actual.ToString();
    EXPECT_NEAR(actual.Y, expected.Y, 1e-14) << what << ": " << actual.ToString();
    EXPECT_NEAR(actual.Z, expected.Z, 1e-14) << what << ": " << actual.ToString();
}

TEST(Healpix, CompressGathersTheEvenBits) {
    EXPECT_EQ(Healpix::Compress(0), 0);
    // Bit 2k of the input moves to bit k, and odd bits are dropped: bits 0 and 2 become bits 0 and
    // 1, while bits 0, 4 and 8 below become 0, 2 and 4.
    EXPECT_EQ(Healpix::Compress(0b0101), 0b11);
    EXPECT_EQ(Healpix::Compress(0b1010), 0);
    EXPECT_EQ(Healpix::Compress(0b100010001), 0b10101);
    // All sixteen even bits set fill a 16-bit coordinate completely.
    EXPECT_EQ(Healpix::Compress(0x55555555), 0xFFFF);
    EXPECT_EQ(Healpix::Compress(0xAAAAAAAA), 0);
    // Bits beyond 30 are not part of a 16-bit coordinate.
    EXPECT_EQ(Healpix::Compress((std::int64_t{1} << 32) | 1), 1);
}

TEST(Healpix, OrderZeroGivesTheTwelveBaseFaceCentres) {
    for (int face = 0; face < 12; ++face) {
        // Four faces around the north pole, four on the equator, four around the south pole.
        const int ring = face / 4;
        const double z = ring == 0 ? 2.0 / 3 : ring == 1 ? 0.0 : -2.0 / 3;
        // The polar faces are turned by an eighth of a circle against the equatorial ones. Face 0
        // lies at 45 degrees, face 4 at 0 and face 5 at 90.
        const double phi = (face % 4) * Pi / 2 + (ring == 1 ? 0 : Pi / 4);
        // Radius of the circle of latitude at height z, which keeps the expected vector at unit
        // length.
        const double s = std::sqrt(1 - z * z);
        ExpectNear(Healpix::Centre(0, face), V3{s * std::cos(phi), s * std::sin(phi), z},
                   "face " + std::to_string(face));
    }
    ExpectNear(Healpix::Centre(0, 4), V3{1, 0, 0}, "face 4 on the equator at phi 0");
}

TEST(Healpix, CentresMatchKnownNestedPixels) {
    // (order, pixel, colatitude, longitude) of the HEALPix standard.
    const std::tuple<int, std::int64_t, double, double> cases[] = {
        {1, 0, std::acos(1.0 / 3), Pi / 4},
        {1, 3, std::acos(11.0 / 12), Pi / 4},
        {1, 44, std::acos(-11.0 / 12), 7 * Pi / 4},
        {1, 16, std::acos(-1.0 / 3), 0},
        {1, 17, Pi / 2, Pi / 8},
        {1, 18, Pi / 2, 15 * Pi / 8},
    };
    for (const auto& [order, pixel, theta, phi] : cases) {
        // Colatitude is measured from the north pole, so its cosine is z.
        const V3 expected{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
        ExpectNear(Healpix::Centre(order, pixel), expected, "pixel " + std::to_string(pixel));
    }
}

TEST(Healpix, ChildCentresLieWithinTheParentsRadiusAndAreDistinct) {
    for (int order = 0; order <= 3; ++order) {
        const std::int64_t count = 12 * (std::int64_t{1} << (2 * order));
        std::set<std::tuple<double, double, double>> seen;
        for (std::int64_t pixel = 0; pixel < count; ++pixel) {
            const V3 parent = Healpix::Centre(order, pixel);
            EXPECT_NEAR(V3::Dot(parent, parent), 1, 1e-14);
            // Exact coordinates are enough for the set: two pixels with the same centre would
            // leave it smaller than the count.
            seen.insert({parent.X, parent.Y, parent.Z});
            // In nested numbering the children of pixel p are 4p to 4p + 3 at the next order.
            for (std::int64_t child = 4 * pixel; child < 4 * pixel + 4; ++child) {
                EXPECT_LT(Angle(parent, Healpix::Centre(order + 1, child)), Healpix::MaxPixelRadius(order))
                    << "order " << order << " pixel " << pixel << " child " << child;
            }
        }
        EXPECT_EQ(static_cast<std::int64_t>(seen.size()), count) << "order " << order;
    }
}

TEST(Healpix, DeepestOrderIsAccepted) {
    // 2^16 = 65536 pixels along the side of a face. Pixel numbers reach 12 * 2^32, which needs 64
    // bits.
    const std::int64_t nside = std::int64_t{1} << Healpix::MaxOrder;
    // The last face touches the south pole with its first pixel and the equator with its last.
    const V3 south = Healpix::Centre(Healpix::MaxOrder, 11 * nside * nside);
    // The first ring around the pole lies 1 / (3 * nside^2) from it in z, about 8e-11. The factor
    // 3.0 makes the product a double.
    EXPECT_NEAR(south.Z, 1.0 / (3.0 * nside * nside) - 1, 1e-15);
    const V3 north = Healpix::Centre(Healpix::MaxOrder, 12 * nside * nside - 1);
    // The northernmost pixel of face 11 lies one ring south of the equator, at z of about -1e-5,
    // not on it.
    EXPECT_NEAR(north.Z, -2.0 / (3.0 * nside), 1e-15);
    EXPECT_NEAR(V3::Dot(north, north), 1, 1e-14);
}

TEST(Healpix, PixelsBeyondTheTwelveFacesAreOutOfRange) {
    EXPECT_THAT([] { Healpix::Centre(0, 12); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("HEALPix pixel 12 at order 0 lies on face 12, outside the faces 0 to 11")));
    // Order 2 has 16 pixels a face, so 192 / 16 gives face 12, the first that does not exist.
    EXPECT_THAT([] { Healpix::Centre(2, 12 * 16); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("HEALPix pixel 192 at order 2 lies on face 12, outside the faces 0 to 11")));
    // The face has to be rounded down: -1 / 4 in integer division would give 0 and pass for a
    // valid face.
    EXPECT_THAT([] { Healpix::Centre(1, -1); },
                ThrowsMessage<std::out_of_range>(
                    StrEq("HEALPix pixel -1 at order 1 lies on face -1, outside the faces 0 to 11")));
    // The order is checked too, with pixel 0 valid at any order, so only the order can be the
    // cause.
    EXPECT_THAT([] { Healpix::Centre(17, 0); },
                ThrowsMessage<std::out_of_range>(StrEq("HEALPix order 17 is outside 0 to 16")));
    EXPECT_THAT([] { Healpix::Centre(-1, 0); },
                ThrowsMessage<std::out_of_range>(StrEq("HEALPix order -1 is outside 0 to 16")));
}

TEST(Healpix, MaxPixelRadiusHalvesWithEachOrder) {
    // At order 0 a base face reaches from its centre to the pole.
    EXPECT_NEAR(Healpix::MaxPixelRadius(0), std::acos(2.0 / 3), 1e-15);
    for (int order = 1; order <= Healpix::MaxOrder; ++order) {
        const double ratio = Healpix::MaxPixelRadius(order - 1) / Healpix::MaxPixelRadius(order);
        // Areas shrink by exactly four, but the shape of the cells on the sphere varies, so the
        // radius only roughly halves and the ratio gets some room around 2.
        EXPECT_GT(ratio, 1.7) << "order " << order;
        EXPECT_LT(ratio, 2.3) << "order " << order;
    }
}

} // namespace
} // namespace halvorn
