/*
 * Checks how a stack is laid over an anchor stack: first the wording and the flag for given
 * transforms, then the whole path from FITS files to a measured transform. The file tests draw one
 * fixed star field through a known move, so the right answer is the inverse of that move. One
 * aligner serves a whole test, which lets the last test show that a result is kept for a file
 * version and worked out again for a newer one.
 */
#include "viewmodels/stack/StackAligner.h"

#include "pictures/FitsWriter.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <filesystem>
#include <numbers>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

constexpr int Width = 400;
constexpr int Height = 300;

// The turn is held as cos and sin of the angle, a pair of length 1, so the transform never scales.
// For 0 degrees it is (1, 0), and only the shift remains.
SimilarityTransform Turned(double degrees, double dx, double dy) {
    const double radians = degrees * std::numbers::pi / 180;
    return {.Ar = std::cos(radians), .Ai = std::sin(radians), .Br = dx, .Bi = dy};
}

// Aligned is true only where the stack really has to be moved. A stack that already lies on its
// anchor and one that could not be matched both have false, and only the note tells them apart.
struct NoteCase {
    const char* Name;
    std::optional<SimilarityTransform> Transform;
    int AnchorSet;
    const char* Note;
    bool Aligned;
};

class StackAlignerNote : public ::testing::TestWithParam<NoteCase> {
protected:
    // The notes hold decimals such as 1.2 and -1.25. The C locale fixes the decimal point,
    // whatever the machine is set to.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(StackAlignerNote, SaysHowTheStackLiesOnItsAnchor) {
    const StackAlignment alignment = StackAligner::AlignmentOf(GetParam().Transform, GetParam().AnchorSet);
    EXPECT_EQ(alignment.Note.toStdString(), GetParam().Note);
    EXPECT_EQ(alignment.Aligned, GetParam().Aligned);
}

// "tiny" moves by about 0.14 px and turns by 0.01°, which counts as lying on the anchor already.
// "shifted" moves by (3, 4), a distance of 5 px. "turned" shows the rounding: 1.23 px is written
// with one decimal and -1.254° with two. The anchor set picks the noun: 0 is the good frames, 1
// all frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackAlignerNote,
    ::testing::Values(
        NoteCase{"none", std::nullopt, 0,
                 "Could not be lined up with the good frames stack (too few matching stars): shown as made, so it "
                 "may be shifted.",
                 false},
        NoteCase{"identity", SimilarityTransform::Identity(), 0, "Lines up with the good frames stack.", false},
        NoteCase{"tiny", Turned(0.01, 0.1, 0.1), 1, "Lines up with the all frames stack.", false},
        NoteCase{"shifted", Turned(0, 3, 4), 0, "Lined up with the good frames stack (moved 5 px, turned 0°).", true},
        NoteCase{"turned", Turned(-1.254, 1.23, 0), 0,
                 "Lined up with the good frames stack (moved 1.2 px, turned -1.25°).", true}),
    [](const auto& info) { return std::string(info.param.Name); });

class StackAlignerTest : public ::testing::Test {
protected:
    // The star field drawn through `move` (field pixels onto the stack's), with its own noise.
    StackEntry Write(const std::string& name, const SimilarityTransform& move, std::uint64_t seed, bool stars = true) {
        // Without stars the list stays empty and the picture is noise only, which gives the
        // aligner nothing to match.
        std::vector<testing::SyntheticStar> placed;
        if (stars) {
            for (testing::SyntheticStar star : m_field) {
                const PixelPoint there = move.Apply(star.X, star.Y);
                star.X = there.X;
                star.Y = there.Y;
                placed.push_back(star);
            }
        }
        const auto frame = testing::MakeSyntheticFrame(
            {.Width = Width, .Height = Height, .Seed = seed, .ReadNoise = 5, .Stars = placed});
        const fs::path path = m_dir / (name + ".fits");
        FitsWriter::WritePlanes(path, {frame.Image.Data}, Width, Height);
        return {.Key = name, .Path = path.string(), .Frames = 10, .Created = floor<seconds>(system_clock::now())};
    }

    halvorn::testing::TempDir m_dir;
    // The fixed seed gives every stack of a test the same stars. The largest move used here, 0.5°
    // with (6.5, -4), shifts a star by about 12 px at most, less than the margin of 25, so no star
    // leaves the picture.
    std::vector<testing::SyntheticStar> m_field = testing::RandomStarField(
        {.Count = 80, .Width = Width, .Height = Height, .Margin = 25, .MinSeparation = 12, .Seed = 5});
    StackAligner m_aligner;
};

// With no anchor, or with the stack as its own anchor, the result equals a default one: no note
// and no move to apply.
TEST_F(StackAlignerTest, NoAnchorOrItselfIsNoAlignment) {
    const StackEntry good = Write("good", SimilarityTransform::Identity(), 1);
    EXPECT_EQ(m_aligner.AlignOf(good, std::nullopt), StackAlignment{});
    EXPECT_EQ(m_aligner.AlignOf(good, good), StackAlignment{});
}

TEST_F(StackAlignerTest, AShiftedStackIsMovedOntoItsAnchorAndKeptByFileVersion) {
    QLocale::setDefault(QLocale::c());
    const StackEntry good = Write("good", SimilarityTransform::Identity(), 1);
    // The part after \x1e names the frame set, and the anchor's plain key stands for the good
    // frames, as the notes below say. The literals are split because "a", "b" and "c" are hex
    // digits and would be taken into the escape.
    const StackEntry still = Write("good\x1e" "all", SimilarityTransform::Identity(), 2);
    const StackEntry moved = Write("good\x1e" "bad", Turned(0.5, 6.5, -4), 3);
    const StackEntry empty = Write("good\x1e" "chosen", SimilarityTransform::Identity(), 4, false);

    EXPECT_EQ(m_aligner.AlignOf(still, good).Note, "Lines up with the good frames stack.");
    EXPECT_TRUE(m_aligner.AlignOf(empty, good).Note.startsWith("Could not be lined up with the good frames stack"));
    const StackAlignment alignment = m_aligner.AlignOf(moved, good);
    ASSERT_TRUE(alignment.Aligned) << alignment.Note.toStdString();
    // The transform takes the moved stack back onto the anchor: the inverse of the move.
    const SimilarityTransform truth = Turned(0.5, 6.5, -4).Inverse();
    // The tolerances allow for the noise, which differs between the two pictures because their
    // seeds do. A turn keeps lengths, so the inverse shift is as long as the move: the root of
    // 6.5² + 4², about 7.63 px, hence "moved 7" in the note.
    EXPECT_NEAR(alignment.Transform.Br, truth.Br, 0.1);
    EXPECT_NEAR(alignment.Transform.Bi, truth.Bi, 0.1);
    EXPECT_NEAR(alignment.Transform.RotationDegrees(), -0.5, 0.02);
    EXPECT_TRUE(alignment.Note.startsWith("Lined up with the good frames stack (moved 7")) << alignment.Note.toStdString();

    // Asked again for the same file versions, it is not worked out again: the files are not even read.
    fs::remove(moved.Path);
    // With both files gone, an equal answer can only come from the result kept before.
    fs::remove(good.Path);
    EXPECT_EQ(m_aligner.AlignOf(moved, good), alignment);
    // A stack made again is another version: it is read afresh, and a missing file is the caller's error.
    StackEntry remade = moved;
    // One second is enough, as creation times are held in whole seconds. Path and key stay the
    // same, so the time alone marks the new version.
    remade.Created += seconds(1);
    EXPECT_THROW(m_aligner.AlignOf(remade, good), std::filesystem::filesystem_error);
}

} // namespace
} // namespace halvorn::app
