#include "viewmodels/preview/PreviewPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/FrameRowLook.h"
#include "viewmodels/screening/ScreeningPanel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The viewer over a frame list of its own, the screening it marks stars with, and a status line the test reads.
class PreviewPanelTest : public ::testing::Test {
protected:
    FrameRow* Frame(const std::string& name, std::uint64_t seed) {
        testing::WriteSmallLight(m_dir / name, seed);
        auto result = std::make_shared<FrameResult>();
        result->Path = (m_dir / name).string();
        result->ImageType = "Light Frame";
        result->Measured = true;
        result->Object = "M31";
        result->Filter = "Ha";
        result->Verdict = "good";
        result->NStars = 30;
        result->Width = 128;
        result->Height = 128;
        m_owned.push_back(std::make_unique<FrameRow>(result, m_look));
        m_rows.push_back(m_owned.back().get());
        return m_rows.back();
    }

    void Select(FrameRow* row) {
        m_selected = row;
        m_panel.ShowPreview(row);
    }

    testing::UserFolders m_folders;
    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    NumberCulture m_culture;
    FrameRowLook m_look{m_night};
    QString m_status;
    ScreeningPanel m_screening{m_saver, [this](const QString& text, bool) { m_status = text; },
                               [](const QString&, const QString&, std::function<void()>) {}};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
    std::vector<FrameRow*> m_rows;
    FrameRow* m_selected = nullptr;
    PreviewPanel m_panel{
        m_runner, PreviewPanel::Needs{.Night = m_night,
                                      .Screening = m_screening,
                                      .Culture = m_culture,
                                      .Status = [this](const QString& text, bool) { m_status = text; },
                                      .Rows = {.Selected = [this] { return m_selected; },
                                               .All = [this]() -> const std::vector<FrameRow*>& { return m_rows; },
                                               .Shown = [this]() -> const std::vector<FrameRow*>& { return m_rows; },
                                               .RowOf =
                                                   [this](const QString& path) {
                                                       for (FrameRow* row : m_rows) {
                                                           if (row->Result().Path == path.toStdString()) {
                                                               return row;
                                                           }
                                                       }
                                                       return static_cast<FrameRow*>(nullptr);
                                                   }},
                                      .TrimMemory = [](std::function<bool()>, std::chrono::milliseconds) {},
                                      .Scanning = std::make_shared<std::atomic<bool>>(false),
                                      .StackShown = [] { return false; }}};
};

TEST_F(PreviewPanelTest, ThreeQuickShowsRenderTwiceAndShowOnlyTheLast) {
    FrameRow* a = Frame("a.fits", 1);
    FrameRow* b = Frame("b.fits", 2);
    FrameRow* c = Frame("c.fits", 3);
    Select(a);
    Select(b);
    Select(c);
    EXPECT_EQ(m_panel.PreviewCaption(), "Rendering…");
    int jobs = 0;
    while (m_services.PendingJobs() + m_services.PendingPosts() > 0) {
        jobs += m_services.RunBackground();
        m_services.RunPosted();
    }
    EXPECT_EQ(jobs, 2) << "the first was in flight; the second was replaced while it waited";
    EXPECT_EQ(m_panel.PreviewCounts().Applied, 1);
    EXPECT_EQ(m_panel.Preview().width(), 128);
    EXPECT_TRUE(m_panel.StretchAvailable());
    Select(nullptr);
    EXPECT_TRUE(m_panel.Preview().isNull());
    EXPECT_FALSE(m_panel.StretchAvailable());
}

TEST_F(PreviewPanelTest, APinnedReferenceGivesItsSessionTheStretchAndABestFrameThatFailsSaysSo) {
    FrameRow* shown = Frame("a.fits", 1);
    FrameRow* best = Frame("b.fits", 2);
    Select(shown);
    m_services.Settle();
    QSignalSpy pinned(&m_panel, &PreviewPanel::PinnedChanged);
    m_panel.SetReference();
    EXPECT_EQ(pinned.count(), 1);
    EXPECT_EQ(m_panel.ReferenceLabel(), "ref: " + shown->ShortName());
    const auto references = PreviewPanel::StretchReferencesOf(m_rows, m_panel.ReferencePath());
    ASSERT_EQ(references.size(), 1U);
    EXPECT_EQ(references.begin()->second, shown->Result().Path);
    m_panel.ClearReference();
    EXPECT_EQ(pinned.count(), 2);

    shown->SharedResult()->Verdict = "bad";
    ASSERT_EQ(m_panel.BestInSession(shown), best);
    fs::remove(m_dir / "b.fits");
    m_panel.PinBest();
    m_services.Settle();
    EXPECT_TRUE(m_status.startsWith("Could not read the best frame: ")) << m_status.toStdString();
    EXPECT_FALSE(m_panel.ReferencePath().has_value());
    EXPECT_EQ(pinned.count(), 2);
}

} // namespace
} // namespace halvorn::app
