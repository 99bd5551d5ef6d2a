/*
 * Runs the editor's denoising with the built-in wavelets and with a fake outside program, and
 * checks the layers, the step text, the status and undo. The tool is settled by what the editor
 * finds: the fixture searches no folders, so the built-in one is used unless a test sets a path in
 * m_settings before making the editor. DenoiseAsync() starts a run and m_services.Settle()
 * finishes it.
 */
#include "EditorFixture.h"

#include "process/DenoiseOptions.h"
#include "process/WaveletDenoise.h"
#include "support/FakeProgram.h"
#include "support/TempDir.h"
#include "support/ToolFakes.h"

#include <span>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ScopedVariable;
using halvorn::testing::TempDir;
using halvorn::testing::WriteFakeProgram;

class EditorDenoise : public EditorFixture {
protected:
    EditorDenoise()
        : m_log("FAKE_LOG", (m_folder / "log.txt").string()), m_seen("FAKE_SEEN", (m_folder / "seen.fits").string()),
          m_pwd("FAKE_PWD", (m_folder / "pwd.txt").string()) {}

    // Must stay the first member: members are built in the order declared, and the three variables
    // below take their paths from this folder. It is also destroyed last, after the variables are
    // gone.
    TempDir m_folder;
    ScopedVariable m_log;
    ScopedVariable m_seen;
    ScopedVariable m_pwd;
};

TEST_F(EditorDenoise, TheBuiltInWaveletsGiveWhatTheEngineGivesInOneStep) {
    auto editor = Colour();
    m_services.Settle();
    ASSERT_TRUE(editor->OutsideToolsFound()->DenoiseIsBuiltIn());
    editor->Denoise()->SetStrength(0.6);
    const auto before = editor->Pipeline().Layer();
    // Views into the planes of the layer, not copies, so they are good only as long as that layer
    // lives.
    const std::vector<std::span<const float>> planes(before->Planes().begin(), before->Planes().end());
    const DenoiseOptions options = editor->Denoise()->ToOptions();
    const auto expected = WaveletDenoise::Apply(planes, before->Width(), before->Height(), options, {}, {});
    const int steps = editor->Steps()->StepIndex();
    editor->DenoiseAsync();
    m_services.Settle();
    // Compared value by value with no tolerance, so the editor has to hand the engine the same
    // planes, size and options as the direct call above.
    EXPECT_EQ(editor->Pipeline().Layer()->Planes(), expected);
    EXPECT_EQ(editor->Steps()->StepIndex(), steps + 1);
    EXPECT_EQ(editor->Steps()->Rows().front().Text.toStdString(),
              "Picture: Veldrin wavelet (built-in) · " + options.Describe(NumberCulture::Invariant()));
    EXPECT_EQ(editor->Status(), "Veldrin wavelet (built-in) done.");
    ASSERT_TRUE(editor->Undo());
    m_services.Settle();
    // Compares the layers themselves, not their contents: undo has to bring back the very layer
    // from before the run.
    EXPECT_EQ(editor->Pipeline().Layer(), before);
}

TEST_F(EditorDenoise, DeepSnrRunsWithTheStrengthOnlyAndTheStarsLayerAlone) {
    m_settings.DeepSnrPath = WriteFakeProgram(m_folder / "deepsnr", testing::FakeStarNet).string();
    auto editor = WithStars();
    m_services.Settle();
    ASSERT_EQ(editor->OutsideToolsFound()->DenoiseToolName(), "DeepSNR");
    ASSERT_FALSE(editor->Denoise()->Full());
    // Layer 1 is the stars layer; this choice is what puts "Stars:" at the head of the step text.
    editor->SelectLayer(1);
    const auto picture = editor->Pipeline().Layer();
    editor->DenoiseAsync();
    m_services.Settle();
    EXPECT_EQ(editor->Steps()->Rows().front().Text, "Stars: DeepSNR · strength 0.40") << editor->Status().toStdString();
    EXPECT_EQ(editor->Status(), "DeepSNR done (CPU).");
    // The picture layer is still the same object, so the run replaced nothing but the stars.
    EXPECT_EQ(editor->Pipeline().Layer(), picture);
    EXPECT_TRUE(editor->HasStars());
}

TEST_F(EditorDenoise, ACancelledRunChangesNothing) {
    auto editor = Colour();
    m_services.Settle();
    const auto before = editor->Pipeline().Layer();
    const int steps = editor->Steps()->StepIndex();
    editor->DenoiseAsync();
    // Cancelled while the run is still waiting; Settle() then lets it end, and neither the step
    // nor the layer may have moved.
    editor->Cancel();
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "Cancelled.");
    EXPECT_EQ(editor->Steps()->StepIndex(), steps);
    EXPECT_EQ(editor->Pipeline().Layer(), before);
}

} // namespace
} // namespace halvorn::app
