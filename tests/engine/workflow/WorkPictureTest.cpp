/*
 * Checks how a WorkPicture moves its planes from memory to a FITS cache file and back. Spill
 * writes the file, drops the planes and draws a thumbnail, after which GetPlanes reads from the
 * file until DeleteCache removes it. The tests compare the planes read back with freshly generated
 * ones and count the files in a temporary folder, so that a second write or a leftover file shows
 * up. They also follow the sky numbers, which come from the curve fitted during the spill.
 */
#include "workflow/graph/WorkPicture.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr int Width = 64;
constexpr int Height = 48;

// A sky of 100 with noise of 5 and a few bright pixels, so that a fitted curve has a noise and a peak.
WorkPicture::PlaneList Sky(int planeCount, unsigned seed = 7) {
    // A call with the same arguments repeats the same values, so tests can call Sky again for the
    // expected planes instead of keeping a copy. The generator runs on from plane to plane, which
    // makes the planes of one picture differ and a mix-up of their order visible.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(100.0f, 5.0f);
    WorkPicture::PlaneList planes(planeCount, std::vector<float>(Width * Height));
    for (auto& plane : planes) {
        for (float& value : plane) {
            value = noise(random);
        }
        plane[Width * 10 + 10] = 5000.0f;
        plane[Width * 30 + 40] = 3000.0f;
    }
    return planes;
}

// The order of a directory iterator is unspecified, so callers should rely on the number of
// entries and not on their order.
std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    return files;
}

TEST(WorkPicture, SpillWritesTheCacheAndDropsThePlanes) {
    // This is the project's own testing namespace. gtest has a function called ::testing::TempDir,
    // which is why gtest names are written with leading colons in this namespace.
    testing::TempDir folder;
    auto picture = WorkPicture::Of("M 31", Sky(3), Width, Height, false);
    // With std::nullopt the picture fits its own thumbnail curve; a curve passed here is used
    // instead.
    picture->Spill(folder.Path(), std::nullopt);
    EXPECT_FALSE(picture->InMemory());
    ASSERT_TRUE(picture->CachePath().has_value());
    EXPECT_TRUE(std::filesystem::is_regular_file(*picture->CachePath()));
    ASSERT_TRUE(picture->Thumbnail().has_value());
    EXPECT_GT(picture->Thumbnail()->Width, 0);
    // Exact equality is meant: the floats must survive the file unchanged.
    EXPECT_EQ(picture->GetPlanes(), Sky(3));
}

TEST(WorkPicture, SpillingTwiceWritesAndDrawsOnce) {
    testing::TempDir folder;
    auto picture = WorkPicture::Of("M 31", Sky(1), Width, Height, false);
    picture->Spill(folder.Path(), std::nullopt);
    const auto path = *picture->CachePath();
    const auto thumbnail = *picture->Thumbnail();
    // Were the second spill to write again, the file would come back.
    std::filesystem::remove(path);
    // The different curve would alter the thumbnail if the second spill drew it again.
    picture->Spill(folder.Path(), Stretch::Curve{.Maximum = 1});
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(picture->CachePath(), path);
    EXPECT_EQ(picture->Thumbnail(), thumbnail);
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(WorkPicture, SkyNumbersComeOnlyFromAFittedCurveOfASkyPicture) {
    testing::TempDir folder;
    auto fitted = WorkPicture::Of("sky", Sky(1), Width, Height, false);
    fitted->Spill(folder.Path(), std::nullopt);
    ASSERT_TRUE(fitted->ThumbnailCurve().has_value());
    const Stretch::Curve curve = *fitted->ThumbnailCurve();
    ASSERT_TRUE(fitted->Numbers().contains("sky_ref_sig"));
    // Noise is held as a fraction of Maximum, so the product brings it back to the scale of the
    // pixels: a noise of 0.01 with a maximum of 500 would be 5.
    EXPECT_DOUBLE_EQ(fitted->Numbers().at("sky_ref_sig"), curve.Noise * curve.Maximum);
    EXPECT_DOUBLE_EQ(fitted->Numbers().at("sky_ref_peak"), curve.Maximum);

    // Another seed, so a curve fitted to this picture would not be expected to match the one
    // passed in. Under a borrowed curve the picture keeps the numbers it was made with and gains
    // no sky numbers.
    auto referenced = WorkPicture::Of("sky", Sky(1, 8), Width, Height, false, {{"k", 2.0}});
    referenced->Spill(folder.Path(), curve);
    EXPECT_EQ(referenced->Numbers(), (WorkPicture::NumberMap{{"k", 2.0}}));
    ASSERT_TRUE(referenced->ThumbnailCurve().has_value());
    EXPECT_EQ(referenced->ThumbnailCurve()->Maximum, curve.Maximum);

    // The last argument marks a picture of stars: it still gets a thumbnail, but neither a curve
    // nor sky numbers.
    auto stars = WorkPicture::Of("stars", Sky(3), Width, Height, true);
    stars->Spill(folder.Path(), std::nullopt);
    EXPECT_TRUE(stars->Numbers().empty());
    EXPECT_FALSE(stars->ThumbnailCurve().has_value());
    EXPECT_TRUE(stars->Thumbnail().has_value());
}

TEST(WorkPicture, CacheFilesReadBackWithTheirPlaneCount) {
    testing::TempDir folder;
    // One and three are the plane counts used here; two are refused on spilling, as a later test
    // shows.
    for (int planeCount : {1, 3}) {
        auto picture = WorkPicture::Of("p", Sky(planeCount), Width, Height, false);
        picture->Spill(folder.Path(), std::nullopt);
        const auto planes = picture->GetPlanes();
        EXPECT_EQ(planes.size(), static_cast<std::size_t>(planeCount));
        EXPECT_EQ(planes, Sky(planeCount));
        EXPECT_EQ(picture->PlaneCount(), planeCount);
    }
}

TEST(WorkPicture, CacheNamesAreTwelveHexDigitsAndDiffer) {
    testing::TempDir folder;
    auto first = WorkPicture::Of("a", Sky(1), Width, Height, false);
    auto second = WorkPicture::Of("b", Sky(1), Width, Height, false);
    first->Spill(folder.Path(), std::nullopt);
    second->Spill(folder.Path(), std::nullopt);
    const std::regex name("[0-9a-f]{12}\\.fits");
    EXPECT_TRUE(std::regex_match(first->CachePath()->filename().string(), name));
    EXPECT_TRUE(std::regex_match(second->CachePath()->filename().string(), name));
    EXPECT_NE(first->CachePath(), second->CachePath());
    EXPECT_EQ(first->CachePath()->parent_path(), folder.Path());
    EXPECT_EQ(FilesIn(folder.Path()).size(), 2u);
}

TEST(WorkPicture, APictureWhoseCacheIsDeletedIsNoLongerThere) {
    testing::TempDir folder;
    // The name holds a character outside ASCII, which must reach the error message unchanged.
    auto picture = WorkPicture::Of("M 42 · cropped", Sky(1), Width, Height, false);
    picture->Spill(folder.Path(), std::nullopt);
    const auto path = *picture->CachePath();
    picture->DeleteCache();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(picture->CachePath().has_value());
    EXPECT_THAT([&] { picture->GetPlanes(); },
                ThrowsMessage<PictureGoneError>(StrEq("The picture 'M 42 · cropped' is no longer there.")));
    // Deleting again, or a file someone else removed, is not an error.
    picture->DeleteCache();
}

TEST(WorkPicture, NotANumberReadsAsZeroInMemoryAsInTheCache) {
    testing::TempDir folder;
    auto planes = Sky(1);
    // A NaN never equals itself, so the comparison of whole planes below would fail if one were
    // left on either side. That covers pixel 5 as well, which is not checked on its own.
    planes[0][0] = std::nanf("");
    planes[0][5] = std::nanf("");
    auto kept = WorkPicture::Of("p", planes, Width, Height, false);
    auto spilled = WorkPicture::Of("p", planes, Width, Height, false);
    spilled->Spill(folder.Path(), std::nullopt);
    EXPECT_EQ(kept->GetPlanes(), spilled->GetPlanes());
    EXPECT_EQ(kept->GetPlanes()[0][0], 0.0f);
}

TEST(WorkPicture, ReplacingPlanesWritesOverTheSameFileAndKeepsSkyNumbers) {
    testing::TempDir folder;
    auto picture = WorkPicture::Of("p", Sky(1), Width, Height, false);
    picture->Spill(folder.Path(), std::nullopt);
    const auto path = *picture->CachePath();
    // The numbers belong to the first planes. Replacing the planes must not fit them anew, even
    // though no curve is passed.
    const auto numbers = picture->Numbers();
    auto replaced = Sky(1, 99);
    picture->ReplacePlanesAndSpill(replaced, folder.Path(), std::nullopt);
    EXPECT_EQ(picture->CachePath(), path);
    EXPECT_EQ(picture->GetPlanes(), replaced);
    EXPECT_EQ(picture->Numbers(), numbers);
    EXPECT_EQ(FilesIn(folder.Path()).size(), 1u);
}

// A picture can be made from planes of the wrong shape; the refusal comes on spilling. The short
// plane has 3071 values where 64 * 48 = 3072 are needed. After the refusal the planes must still
// be in memory and the folder empty, so nothing is lost and no partial file remains.
TEST(WorkPicture, PlanesThatDoNotFitAreRefusedAndKept) {
    testing::TempDir folder;
    struct Case {
        const char* Name;
        WorkPicture::PlaneList Planes;
    };
    const Case cases[] = {
        {"two planes", WorkPicture::PlaneList(2, std::vector<float>(Width * Height, 1.0f))},
        {"short plane", WorkPicture::PlaneList(1, std::vector<float>(Width * Height - 1, 1.0f))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto picture = WorkPicture::Of("bad", c.Planes, Width, Height, false);
        EXPECT_THROW(picture->Spill(folder.Path(), std::nullopt), std::invalid_argument);
        EXPECT_TRUE(picture->InMemory());
        EXPECT_FALSE(picture->CachePath().has_value());
    }
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

} // namespace
} // namespace halvorn
