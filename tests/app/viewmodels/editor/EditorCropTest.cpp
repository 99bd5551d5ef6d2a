/*
 * Drives cropping, quarter turns, mirroring and straightening through an editor over small
 * generated pictures, then reads back sizes, step texts, status and signals. The box and angles
 * are set on CanvasTools(), an Async call on the editor starts the work, and m_services.Settle()
 * carries it out, so results are read only after that call. Between the two the editor is busy and
 * can still be cancelled. Each test also settles once after opening, so that the work of opening
 * does not mix with what it measures.
 */
#include "EditorFixture.h"

namespace halvorn::app {
namespace {

class EditorCrop : public EditorFixture {
protected:
    // A sample of the picture layer, x and y from the top left (the layer stores its rows bottom up).
    static float Sample(const EditorViewModel& editor, int plane, int x, int y) {
        const auto& layer = *editor.Pipeline().Layer();
        // In a layer 64 wide and 48 high, x 20 and y 10 give row 48 - 1 - 10 = 37 and index 37 *
        // 64 + 20 = 2388. Nothing checks the range, so x and y must lie inside the layer.
        const auto row = static_cast<std::size_t>(layer.Height() - 1 - y);
        return layer.Planes()[static_cast<std::size_t>(plane)][row * layer.Width() + x];
    }
};

TEST_F(EditorCrop, ApplyingCropsBothLayersAsOneStepAndKeepsTheStretch) {
    const auto editor = WithStars();
    m_services.Settle();
    // Taken before the crop at what will be the box's top left corner, so it must turn up at (0,
    // 0) afterwards. The generated sky changes by 0.001 with each column and row, so a window off
    // by a single row or column would show.
    const float corner = Sample(*editor, 1, 20, 10);
    editor->CanvasTools()->SetCropping(true);
    // 8 px come off each side: 64 - 16 = 48 wide and 48 - 16 = 32 high.
    EXPECT_EQ(editor->CanvasTools()->CropSelection(), QRectF(8, 8, 48, 32))
        << "the default inset of a picture without borders";
    editor->CanvasTools()->SetCropSelection(QRectF(20, 10, 30, 20));
    EXPECT_EQ(editor->CanvasTools()->CropSummary(), QStringLiteral("30 × 20 px  at (20, 10)"));
    EXPECT_TRUE(editor->CanvasTools()->CanApplyCrop());
    editor->ApplyCropAsync();
    EXPECT_TRUE(editor->Busy());
    EXPECT_FALSE(editor->CanvasTools()->CanApplyCrop()) << "busy";
    m_services.Settle();
    EXPECT_EQ(editor->ImageWidth(), 30);
    EXPECT_EQ(editor->ImageHeight(), 20);
    // The stars layer has to keep the size of the picture layer, so one crop cuts both.
    EXPECT_EQ(editor->Pipeline().Stars()->Width(), 30);
    EXPECT_FLOAT_EQ(Sample(*editor, 1, 0, 0), corner) << "the crop is the picture's window";
    // The step the editor opened with and the crop: two layers were cut, but only one step was
    // added.
    EXPECT_EQ(editor->HistorySteps().size(), 2u);
    // Rows() lists the newest step first, so front() is the step just made.
    EXPECT_EQ(editor->Steps()->Rows().front().Text, QStringLiteral("Cropped to 30 × 20 px (from 64 × 48)"));
    EXPECT_EQ(editor->Status(), QStringLiteral("Cropped to 30 × 20 px."));
    EXPECT_FALSE(editor->CanvasTools()->IsCropping());
    // The box starts over as the whole of the new picture, in its new coordinates.
    EXPECT_EQ(editor->CanvasTools()->CropSelection(), QRectF(0, 0, 30, 20));
    EXPECT_EQ(editor->Looks()[0], editor->HistorySteps().front().Looks[0]) << "the look stays";

    // Undo brings back the whole picture.
    ASSERT_TRUE(editor->Undo());
    EXPECT_EQ(editor->ImageWidth(), 64);
}

TEST_F(EditorCrop, ATurnedCropNamesItsAngleAndAWholeBoxDoesNothing) {
    const auto editor = Colour();
    m_services.Settle();
    editor->CanvasTools()->SetCropping(true);
    // A box equal to the 64 × 48 picture with no turn would change nothing, so the call returns
    // without starting any work.
    editor->CanvasTools()->SetCropSelection(QRectF(0, 0, 64, 48));
    EXPECT_FALSE(editor->CanvasTools()->CanApplyCrop());
    editor->ApplyCropAsync();
    EXPECT_FALSE(editor->Busy()) << "the whole picture unturned is dropped";
    editor->CanvasTools()->SetCropSelection(QRectF(12, 8, 40, 30));
    editor->CanvasTools()->SetCropRotation(2.5);
    EXPECT_TRUE(editor->CanvasTools()->HasCropRotation());
    editor->ApplyCropAsync();
    m_services.Settle();
    const QString step = editor->Steps()->Rows().front().Text;
    EXPECT_TRUE(step.startsWith(QStringLiteral("Cropped to "))) << step.toStdString();
    // Only the text before and after the new size is checked, which leaves the size of the turned
    // box open. The angle carries its sign, "+2.5°", and the size in brackets is that of the
    // picture before the crop.
    EXPECT_TRUE(step.contains(QStringLiteral(" px · rotated +2.5° (from 64 × 48)"))) << step.toStdString();
    EXPECT_TRUE(editor->Status().endsWith(QStringLiteral("(rotated +2.5°)."))) << editor->Status().toStdString();
    // The turn is now part of the pixels; left standing, it would be applied again by the next
    // crop.
    EXPECT_DOUBLE_EQ(editor->CanvasTools()->CropRotation(), 0);
}

TEST_F(EditorCrop, ACancelledCropChangesNothing) {
    const auto editor = WithStars();
    m_services.Settle();
    // SetCropping is not called in this test, yet the crop tool is expected to be on at the end:
    // insetting the box is enough to turn it on.
    editor->CanvasTools()->CropInset(5);
    editor->ApplyCropAsync();
    // Has to come before Settle(), which would otherwise run the crop to its end and leave nothing
    // to cancel.
    editor->Cancel();
    m_services.Settle();
    EXPECT_EQ(editor->Status(), QStringLiteral("Cancelled."));
    EXPECT_EQ(editor->ImageWidth(), 64);
    EXPECT_EQ(editor->HistorySteps().size(), 1u);
    EXPECT_TRUE(editor->CanvasTools()->IsCropping()) << "the box stays for another try";
}

TEST_F(EditorCrop, APictureTooSmallToCropIsRefusedWithTheEnginesMessage) {
    // 12 px wide and 40 px high: the height would do, but the width is below the 16 px needed. The
    // refusal comes out of the run itself, so it is read after Settle().
    const auto editor = Make(SourceOf(GeneratedPicture(3, 12, 40)));
    m_services.Settle();
    editor->CanvasTools()->SetCropping(true);
    editor->CanvasTools()->SetCropSelection(QRectF(0, 4, 12, 20));
    editor->ApplyCropAsync();
    m_services.Settle();
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->Status().contains(
        QStringLiteral("The picture is too small to crop: at least 16 × 16 pixels are needed.")))
        << editor->Status().toStdString();
    EXPECT_EQ(editor->ImageHeight(), 40);
    EXPECT_EQ(editor->HistorySteps().size(), 1u);
}

TEST_F(EditorCrop, TurnsMirrorsFlipsAndStraighteningAreStepsThatResetTheBox) {
    struct Case {
        int Turn;
        int Width;
        int Height;
        const char* Step;
    };
    // Only the quarter turns, 0 and 1, swap width and height; the other three keep 64 × 48 and are
    // told apart by their step text.
    const Case cases[] = {
        {0, 48, 64, "Rotated 90° counter-clockwise (64 × 48 → 48 × 64 px)"},
        {1, 48, 64, "Rotated 90° clockwise (64 × 48 → 48 × 64 px)"},
        {2, 64, 48, "Rotated 180° (64 × 48 → 64 × 48 px)"},
        {3, 64, 48, "Mirrored left to right (64 × 48 → 64 × 48 px)"},
        {4, 64, 48, "Flipped top to bottom (64 × 48 → 64 × 48 px)"},
    };
    for (const Case& c : cases) {
        // A new editor for each case, so that every turn starts from 64 × 48.
        const auto editor = WithStars();
        m_services.Settle();
        // Any index but 0 serves here: it makes the return to 0 after the turn visible.
        editor->CanvasTools()->SetCropAspectIndex(3);
        editor->OrientAsync(c.Turn);
        m_services.Settle();
        EXPECT_EQ(editor->ImageWidth(), c.Width) << c.Turn;
        EXPECT_EQ(editor->ImageHeight(), c.Height) << c.Turn;
        EXPECT_EQ(editor->Pipeline().Stars()->Width(), c.Width) << c.Turn;
        EXPECT_EQ(editor->Steps()->Rows().front().Text, QString::fromUtf8(c.Step));
        EXPECT_EQ(editor->CanvasTools()->CropAspectIndex(), 0) << "free after a turn";
        EXPECT_FALSE(editor->CanvasTools()->IsCropping());
        EXPECT_EQ(editor->CanvasTools()->CropSelection(), QRectF(0, 0, c.Width, c.Height));
    }
    const auto editor = Colour();
    m_services.Settle();
    // An angle this close to zero does not count as a turn, so there is nothing to apply.
    editor->CanvasTools()->SetStraightenAngle(0.04);
    EXPECT_FALSE(editor->CanvasTools()->CanRotateByAngle());
    editor->CanvasTools()->SetStraightenAngle(-1.5);
    ASSERT_TRUE(editor->CanvasTools()->CanRotateByAngle());
    editor->RotateByAngleAsync();
    m_services.Settle();
    EXPECT_TRUE(editor->Steps()->Rows().front().Text.startsWith(QStringLiteral("Rotated -1.5° (64 × 48 → ")));
    EXPECT_EQ(editor->Status(), QStringLiteral("Rotated -1.5°."));
    EXPECT_DOUBLE_EQ(editor->CanvasTools()->StraightenAngle(), 0);
    // A 64 × 48 picture turned by 1.5° spans about 64 * 0.9997 + 48 * 0.0262 = 65.2 px across.
    EXPECT_GT(editor->ImageWidth(), 64) << "the picture grows to hold its turned corners";
}

TEST_F(EditorCrop, TheToolsExcludeOneAnotherAndTheSettingRemembersCentring) {
    const auto editor = Colour();
    m_services.Settle();
    // Each tool is switched on while another is active, and the earlier one must go off without
    // being told to.
    editor->CanvasTools()->SetStampActive(true);
    editor->CanvasTools()->SetCropping(true);
    EXPECT_FALSE(editor->CanvasTools()->StampActive());
    editor->CanvasTools()->SetRotateActive(true);
    EXPECT_FALSE(editor->CanvasTools()->IsCropping());
    editor->CanvasTools()->SetCropRotation(10);
    EXPECT_TRUE(editor->CanvasTools()->IsCropping()) << "turning the box turns the crop tool on";
    EXPECT_FALSE(editor->CanvasTools()->RotateActive());

    Announcements seen(*editor->CanvasTools());
    // Read first and then inverted, so the test holds whichever value the setting starts with.
    const bool centred = editor->CanvasTools()->CropCentred();
    editor->CanvasTools()->SetCropCentred(!centred);
    // Count() gives -1 for a name that is no signal of the object, so a renamed signal fails here
    // and does not pass as "none".
    EXPECT_EQ(seen.Count("CropCentredChanged"), 1);
    EXPECT_EQ(m_settings.CropCentred, !centred);
    editor->CanvasTools()->SetCropCentred(!centred);
    EXPECT_EQ(seen.Count("CropCentredChanged"), 1) << "unchanged: not announced";
}

TEST_F(EditorCrop, AChangeOfTheBoxAnnouncesWhatItChanged) {
    const auto editor = Colour();
    m_services.Settle();
    editor->CanvasTools()->SetCropping(true);
    // Made after the crop tool is on, so the signals of switching it on are not counted.
    Announcements seen(*editor->CanvasTools());
    editor->CanvasTools()->SetCropSelection(QRectF(10, 10, 20, 20));
    EXPECT_EQ(seen.Seen(), (std::set<std::string>{"CropSelectionChanged", "CropSummaryChanged"}));
    // Without this the signals of the first change would still be listed, and the repeated box
    // could not be shown to be silent.
    seen.Clear();
    editor->CanvasTools()->SetCropSelection(QRectF(10, 10, 20, 20));
    EXPECT_TRUE(seen.Seen().empty());
    // The 20 px box turned by 3° spans about 21.0 px, from 9.5 to 30.5 on both axes, well inside
    // 64 × 48. It needs no shrinking, so CropSelectionChanged must not appear.
    editor->CanvasTools()->SetCropRotation(3);
    // A small box turned by 3 degrees still fits: only the turn is new.
    EXPECT_EQ(seen.Seen(),
              (std::set<std::string>{"CropRotationChanged", "HasCropRotationChanged", "CropSummaryChanged"}));
}

} // namespace
} // namespace halvorn::app
