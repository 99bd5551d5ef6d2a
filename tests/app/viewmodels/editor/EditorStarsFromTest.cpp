/*
 * Takes stars for the open picture from another one, given as an offered choice or as a file, with
 * a fake star remover installed in a temporary folder. Each test builds an EditorSource, opens it,
 * starts the asynchronous call and settles the services before it looks at the result. Success
 * shows as one new step and a stars layer. A refused or failed run shows in the status text and
 * leaves the step index where it was.
 */
#include "EditorFixture.h"

#include "pictures/FitsWriter.h"
#include "process/PictureAlign.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

// The choice ignores its reporter and stop token and gives the picture at once. The lambda holds
// its own copy, so a choice may outlive the picture it was made from.
StarsChoice ChoiceOf(std::string label, LinearPicture picture) {
    return StarsChoice{.Label = std::move(label),
                       .Detail = "made for the test",
                       .Make = [picture](const StarsChoice::Reporter&, std::stop_token) { return picture; }};
}

class EditorStarsFrom : public EditorFixture {
protected:
    EditorStarsFrom()
        : m_log("FAKE_LOG", (m_folder / "log.txt").string()), m_seen("FAKE_SEEN", (m_folder / "seen.fits").string()),
          m_pwd("FAKE_PWD", (m_folder / "pwd.txt").string()) {
        // Set in the constructor, so the program is already there when a test opens its editor.
        m_settings.RcAstroPath = WriteFakeProgram(m_folder / "rc" / "rc-astro", testing::FakeRcAstro).string();
    }

    // Settling before the editor is handed out finishes the work that opening began; otherwise the
    // step index and layer a test notes down could still change under it.
    std::unique_ptr<EditorViewModel> Opened(EditorSource source) {
        auto editor = Make(std::move(source));
        m_services.Settle();
        return editor;
    }

    // Declared before the variables, because their values are built from its path; it is also
    // destroyed after them.
    TempDir m_folder;
    ScopedVariable m_log;
    ScopedVariable m_seen;
    ScopedVariable m_pwd;
};

TEST_F(EditorStarsFrom, APictureOfAnotherSizeIsRefusedAndChangesNothing) {
    const LinearPicture field = StarField(3, 200, 150, 40);
    EditorSource source = SourceOf(field);
    // One column more is enough to be refused: 201 by 150 does not fit 200 by 150.
    source.StarsChoices.push_back(ChoiceOf("O2.fits", StarField(3, 201, 150, 40)));
    auto editor = Opened(std::move(source));
    // Holding the shared pointer keeps the old layer alive, so an equal pointer later means the
    // same object and not a new one at a reused address.
    const std::shared_ptr<EditLayer> before = editor->Pipeline().Layer();
    const int steps = editor->Steps()->StepIndex();
    editor->StarsFromChoiceAsync(0);
    m_services.Settle();
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_EQ(editor->Pipeline().Layer(), before);
    EXPECT_FALSE(editor->HasStars());
    EXPECT_EQ(editor->Status().toStdString(),
              "Stars from O2.fits failed: O2.fits is 201\u00d7150, this picture 200\u00d7150: pictures of another size "
              "cannot be combined.");
}

TEST_F(EditorStarsFrom, AChoiceThatGivesNothingFailsWithItsLabel) {
    EditorSource source = SourceOf(StarField(3, 200, 150, 40));
    // An empty picture stands for a choice whose making gave nothing. The label has to appear in
    // the message, since it is all the user knows the choice by.
    source.StarsChoices.push_back(ChoiceOf("RGB picture", LinearPicture{}));
    auto editor = Opened(std::move(source));
    editor->StarsFromChoiceAsync(0);
    m_services.Settle();
    EXPECT_EQ(editor->Status().toStdString(), "Stars from RGB picture failed: RGB picture could not be made.");
    // The failed choice stays on offer and can be tried again.
    EXPECT_EQ(editor->StarsChoiceRows().size(), 1);
}

TEST_F(EditorStarsFrom, TheOtherPicturesStarsReplaceThisOnesInOneStep) {
    struct Case {
        bool WithStars;
    };
    for (const Case row : {Case{false}, Case{true}}) {
        SCOPED_TRACE(row.WithStars ? "opened with a stars layer" : "a picture with its stars");
        const LinearPicture field = StarField(3, 240, 180, 45);
        // With a stars layer the picture itself is a field of 0 stars and the starry field is the
        // layer. Without one, the starry field is the picture and its stars must first be taken
        // out.
        EditorSource source = row.WithStars ? SourceOf(StarField(3, 240, 180, 0), field) : SourceOf(field);
        source.StarsChoices.push_back(ChoiceOf("RGB picture", field));
        auto editor = Opened(std::move(source));
        EXPECT_FALSE(editor->ReferenceStarCount());
        const std::shared_ptr<EditLayer> picture = editor->Pipeline().Layer();
        const int steps = editor->Steps()->StepIndex();
        editor->StarsFromChoiceAsync(0);
        m_services.Settle();
        // Exactly one step is added, even where both the picture and the stars layer change. The
        // assertion also stops the row here on failure, before the checks below read the newest
        // step.
        ASSERT_EQ(editor->Steps()->StepIndex(), steps + 1) << editor->Status().toStdString();
        EXPECT_TRUE(editor->HasStars());
        EXPECT_FALSE(editor->StarsFromThis());
        EXPECT_EQ(editor->StarsFrom(), "RGB picture");
        ASSERT_TRUE(editor->ReferenceStarCount());
        EXPECT_GE(*editor->ReferenceStarCount(), 12);
        EXPECT_TRUE(editor->Steps()->Rows().front().Text.startsWith("Stars from RGB picture (StarXTerminator): "))
            << editor->Steps()->Rows().front().Text.toStdString();
        EXPECT_TRUE(editor->Status().startsWith("The stars are from RGB picture. ")) << editor->Status().toStdString();
        // This compares pointers: a starless picture must keep the very same layer object, while a
        // picture with stars must get another one.
        EXPECT_EQ(editor->Pipeline().Layer() == picture, row.WithStars)
            << "a starless picture stays; one with its stars has them taken out";
        ASSERT_TRUE(editor->Undo());
        m_services.Settle();
        // A single undo brings back the original layer object, which shows that the whole change
        // was one step.
        EXPECT_EQ(editor->Pipeline().Layer(), picture);
    }
}

// The nearest star of the list to (x, y), how far.
double Nearest(const std::vector<Star>& stars, double x, double y) {
    // An empty list gives this huge distance back, and the caller's 2 px limit then counts it as
    // no match.
    double best = 1e300;
    for (const Star& star : stars) {
        best = std::min(best, std::hypot(star.X - x, star.Y - y));
    }
    return best;
}

TEST_F(EditorStarsFrom, StarsOfAMovedAndTurnedCopyLandOnThisPicturesStars) {
    // The copy is turned by 0.6 degrees about (160, 120), the middle of the 320 by 240 field, then
    // shifted by (3.4, -2.7). The middle lands at (163.4, 117.3) and the corner (0, 0) at about
    // (4.7, -4.4), outside the frame, so stars near an edge can be lost.
    constexpr float Angle = 0.6f * 3.14159265f / 180;
    const auto moved = [](float x, float y) {
        const float dx = x - 160;
        const float dy = y - 120;
        return std::pair<float, float>(160 + 3.4f + dx * std::cos(Angle) - dy * std::sin(Angle),
                                       120 - 2.7f + dx * std::sin(Angle) + dy * std::cos(Angle));
    };
    for (const bool withStars : {false, true}) {
        SCOPED_TRACE(withStars ? "opened with a stars layer" : "a picture with its stars");
        const LinearPicture field = StarField(3, 320, 240, 60);
        EditorSource source = withStars ? SourceOf(StarField(3, 320, 240, 0), field) : SourceOf(field);
        source.StarsChoices.push_back(ChoiceOf("RGB picture", StarField(3, 320, 240, 60, 7, 0.05f, moved)));
        auto editor = Opened(std::move(source));
        editor->StarsFromChoiceAsync(0);
        m_services.Settle();
        ASSERT_TRUE(editor->Pipeline().Stars()) << editor->Status().toStdString();
        const EditLayer& stars = *editor->Pipeline().Stars();
        // The spans only view the planes, so the layer and the field must stay alive while the
        // stars are searched.
        const std::vector<std::span<const float>> landed(stars.Planes().begin(), stars.Planes().end());
        const std::vector<std::span<const float>> own(field.Planes.begin(), field.Planes.end());
        const std::vector<Star> landedStars = PictureAlign::FindStars(landed, 320, 240);
        const std::vector<Star> ownStars = PictureAlign::FindStars(own, 320, 240);
        ASSERT_GE(ownStars.size(), 30u);
        // Every landed star that lies on one of this picture's stars (within 2 px) lies on it within 0.15 px;
        // the search may find a blend or miss a faint star on either side, which matches nothing.
        int matched = 0;
        for (const Star& star : landedStars) {
            const double off = Nearest(ownStars, star.X, star.Y);
            // Without alignment a star would lie more than 2 px from its own: the shift is about
            // 4.3 px long and the turn takes back at most about 2.1 px, at a corner.
            if (off > 2) {
                continue;
            }
            ++matched;
            EXPECT_LE(off, 0.15) << "the star landed at " << star.X << ", " << star.Y;
        }
        // The loop above would also pass with no match at all, so a minimum is needed. For 30
        // stars of its own, 30 * 3 / 4 asks for 22 matches in whole numbers.
        EXPECT_GE(matched, static_cast<int>(ownStars.size() * 3 / 4));
    }
}

TEST_F(EditorStarsFrom, AOnePlaneFileGivesAOnePlaneStarsLayer) {
    const LinearPicture field = StarField(1, 240, 180, 45);
    const std::filesystem::path file = m_folder / "L.fits";
    // One plane goes into the file while the open picture has three. The layer must follow the
    // file's plane count, and the equal size of 240 by 180 keeps the size check out of the way.
    const std::vector<std::span<const float>> planes{field.Planes[0]};
    FitsWriter::WritePlanes(file, planes, 240, 180);
    auto editor = Opened(SourceOf(StarField(3, 240, 180, 45)));
    editor->StarsFromFileAsync(QString::fromStdString(file.string()));
    m_services.Settle();
    ASSERT_TRUE(editor->HasStars()) << editor->Status().toStdString();
    EXPECT_EQ(editor->StarsFrom(), "L.fits");
    EXPECT_EQ(editor->Pipeline().Stars()->Planes().size(), 1u);
}

TEST_F(EditorStarsFrom, AnUnreadableFileFailsWithTheReadersMessage) {
    auto editor = Opened(SourceOf(StarField(3, 120, 90, 20)));
    const int steps = editor->Steps()->StepIndex();
    // Nothing has written this file. Only the start of the message, with the file's name, is fixed
    // here; the reader's own words after it may vary.
    editor->StarsFromFileAsync(QString::fromStdString((m_folder / "missing.fits").string()));
    m_services.Settle();
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->Status().startsWith("Stars from missing.fits failed: ")) << editor->Status().toStdString();
}

} // namespace
} // namespace halvorn::app
