#include "viewmodels/colour/ColourPanel.h"

#include "../ScannedFixture.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/menu/MenuModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

constexpr auto Reason = "A color picture needs at least 2 usable frames of each filter: OIII has 1.";

// NGC 7000 in Ha (four frames) and OIII (one): its filters would give HOO, its OIII frame alone cannot.
class ColourKeptBackTest : public ScannedFixture {
protected:
    ColourKeptBackTest() {
        std::vector<FrameResult> frames;
        for (int i = 0; i < 4; ++i) {
            frames.push_back(ScannedLight("/night/ha_" + std::to_string(i) + ".fits", "NGC 7000", "Ha"));
        }
        frames.push_back(ScannedLight("/night/oiii_0.fits", "NGC 7000", "OIII"));
        Scan(frames);
        Select("/night/ha_0.fits");
    }
};

// The row menu shows the picture disabled with the reason, rather than no colour section at all; the viewer's
// Workflows… is offered disabled with the same reason.
TEST_F(ColourKeptBackTest, TheRowMenuAndWorkflowsShowThePictureDisabledWithTheReason) {
    ColourPanel& colour = *m_viewModel.Colour();
    EXPECT_TRUE(colour.ColourOptionsForSelected().empty());
    FrameRow* row = m_viewModel.Frames()->RowOf(QStringLiteral("/night/ha_0.fits"));
    ASSERT_NE(row, nullptr);
    MenuModel* menu = m_viewModel.Frames()->FrameMenuFor(row);
    ASSERT_NE(menu, nullptr);
    const std::vector<MenuItem>& items = menu->Items();
    const auto hoo = std::ranges::find_if(items, [](const MenuItem& item) {
        return item.Text == QStringLiteral("HOO (Ha + OIII)\u2026");
    });
    ASSERT_NE(hoo, items.end());
    EXPECT_FALSE(hoo->Enabled);
    EXPECT_EQ(hoo->ToolTip.toStdString(), Reason);
    EXPECT_EQ(std::prev(hoo)->Text, QStringLiteral("Color picture")) << "under its heading";
    const auto note = std::next(hoo);
    ASSERT_NE(note, items.end());
    EXPECT_EQ(note->What, MenuItem::Kind::Note);
    EXPECT_EQ(note->Text.toStdString(), Reason);

    HandOffsPanel& handOffs = *m_viewModel.HandOffs();
    EXPECT_FALSE(handOffs.HasWorkflows());
    EXPECT_EQ(handOffs.WorkflowsReason().toStdString(), Reason);

    // A second OIII frame: the picture is offered, nothing is kept back.
    Scan({ScannedLight("/night/oiii_1.fits", "NGC 7000", "OIII")});
    Select("/night/ha_1.fits");
    EXPECT_EQ(colour.ColourOptionsForSelected().size(), 1U);
    EXPECT_TRUE(handOffs.HasWorkflows());
    EXPECT_TRUE(handOffs.WorkflowsReason().isEmpty());
}

} // namespace
} // namespace halvorn::app
