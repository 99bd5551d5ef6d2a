/*
 * Checks what the shown stack panel says about frames left out of a stack. The list travels inside
 * the caption, after a \x1f separator with one frame per line, and the panel derives both the
 * count and the advice from it.
 */
#include "viewmodels/stack/ShownStackPanel.h"

#include "services/NightVision.h"
#include "viewmodels/common/PanelState.h"

#include <QImage>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

class ShownStackNotUsed : public ::testing::Test {
protected:
    // The text before the separator stays fixed, so a test varies the list alone. The session is
    // null: these texts need nothing but the caption.
    void Show(const QString& leftOut) {
        QImage picture(4, 4, QImage::Format_RGB32);
        // A new QImage has undefined pixels until it is filled.
        picture.fill(Qt::gray);
        m_shown.DisplayStack(picture, std::nullopt,
                             QStringLiteral("Stack of 8 frames · no masters · 2 s · temporary") + QChar(0x1f) + leftOut,
                             0, nullptr, QStringLiteral("key"), 8);
    }

    NightVision m_night{false};
    PanelState m_state;
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
};

// Frames left out for sharing too few stars with the reference can still be stacked: the list says how.
TEST_F(ShownStackNotUsed, UnalignedFramesComeWithTheirRemedy) {
    // Two lines make two frames. One of them failing to align is enough for the remedy to appear,
    // and its reason has nested brackets that must not disturb the reading.
    Show(QStringLiteral("a.fit (could not be aligned to the reference (too few matching stars))\n"
                        "b.fit (its stars are 0.1x the reference's brightness - cloud or a different exposure)"));
    EXPECT_EQ(m_shown.StackNotUsedText(), QStringLiteral("2 frames not used"));
    EXPECT_EQ(m_shown.StackNotUsedRemedy().toStdString(),
              "Frames that could not be aligned share too few stars with this stack's reference frame. To use them, "
              "select them in the list with Ctrl or Shift held, right-click one and choose Stack: they get a "
              "reference of their own.");
}

TEST_F(ShownStackNotUsed, OtherReasonsHaveNoAlignmentRemedy) {
    // A frame rejected for its brightness would not be helped by another reference, so the remedy
    // stays empty. One line also tests the singular wording.
    Show(QStringLiteral("b.fit (its stars are 0.1x the reference's brightness - cloud or a different exposure)"));
    EXPECT_EQ(m_shown.StackNotUsedText(), QStringLiteral("1 frame not used"));
    EXPECT_TRUE(m_shown.StackNotUsedRemedy().isEmpty());
}

} // namespace
} // namespace halvorn::app
