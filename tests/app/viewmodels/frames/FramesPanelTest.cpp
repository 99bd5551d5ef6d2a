#include "viewmodels/frames/FramesPanel.h"

#include "services/NightVision.h"
#include "viewmodels/FrameRowLook.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

TEST(FramesPanel, CountsGoodFramesReadWithoutErrorAndEveryRejectedOne) {
    struct Frame {
        const char* Verdict;
        bool Failed;
    };
    const std::vector<Frame> frames{{"good", false}, {"good", true}, {"bad", false}, {"bad", true}, {"", false}};
    const NightVision night(false);
    const FrameRowLook look(night);
    std::vector<std::unique_ptr<FrameRow>> owned;
    std::vector<FrameRow*> rows;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto result = std::make_shared<FrameResult>();
        result->Path = "/n/f" + std::to_string(i) + ".fits";
        result->ImageType = "Light Frame";
        result->Verdict = frames[i].Verdict;
        if (frames[i].Failed) {
            result->Error = "Truncated FITS data";
        }
        owned.push_back(std::make_unique<FrameRow>(result, look));
        rows.push_back(owned.back().get());
    }
    FramesPanel panel;
    QSignalSpy good(&panel, &FramesPanel::GoodCountChanged);
    panel.Count(rows);
    EXPECT_EQ(panel.FrameCount(), 5);
    EXPECT_EQ(panel.GoodCount(), 1);
    EXPECT_EQ(panel.BadCount(), 2);
    EXPECT_TRUE(panel.HasGood());
    EXPECT_TRUE(panel.HasRejected());
    panel.Count(rows);
    EXPECT_EQ(good.count(), 1) << "the same counts again announce nothing";
    panel.Count({});
    EXPECT_FALSE(panel.HasGood());
    EXPECT_FALSE(panel.HasRejected());
    EXPECT_EQ(panel.FrameCount(), 0);
}

} // namespace
} // namespace halvorn::app
