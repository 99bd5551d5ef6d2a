/*
 * Scores a selected frame with small model files written by the tests and checks the panel's model
 * list, its stored choices and the status texts. Installing a model means creating a folder with a
 * model.onnx in it, which the panel finds when it is made or refreshed. Scoring runs through the
 * runner over manual services, so settling them finishes the job. The result is then read from the
 * record shared with the selected row, from the status callback and from the copy handed over for
 * storing.
 */
#include "viewmodels/scoring/AiScoringPanel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/ScoringModels.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/SettingsSaver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ScoringModel;

constexpr int Width = 400;
constexpr int Height = 300;

class AiScoringPanelTest : public ::testing::Test {
protected:
    AiScoringPanelTest() {
        // Sets only the path; no file exists there until Frame writes one.
        m_result->Path = (m_dir / "light.fits").string();
        m_result->ImageType = "Light";
    }

    // A model folder; the midpoint decides the verdict: below every patch's mean, every patch is judged bad.
    void Install(const std::string& name, double midpoint) {
        fs::create_directories(m_dir / "models" / name);
        halvorn::testing::WriteScoringModel(m_dir / "models" / name / "model.onnx", ScoringModel{.Midpoint = midpoint});
    }

    // The frame's file with a soft sky and the stars it was scanned with.
    void Frame(std::vector<Star> stars) {
        // One plane, so a mono picture. Its values climb from 1000 to 1096 and start again, which
        // gives a sky that is not perfectly flat.
        std::vector<FloatBuffer> planes{FloatBuffer(Width * Height)};
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            planes[0][i] = 1000.0f + static_cast<float>(i % 97);
        }
        FitsWriter::WritePlanes(m_result->Path, planes, Width, Height);
        // Stars are put on the record directly, as if a scan had found them; without this call the
        // record has none.
        m_result->Stars = std::move(stars);
    }

    static std::vector<Star> Central() {
        // Both lie well inside the 400 x 300 picture, so each yields a patch and the tests can
        // count on 2.
        return {Star{.X = 200, .Y = 150, .Flux = 5000}, Star{.X = 180, .Y = 140, .Flux = 3000}};
    }

    void Score() {
        m_panel->ScoreSelectedWithAiAsync();
        // Runs the scoring to its end, so the check below holds for a refusal and a failure as
        // well as for a score.
        m_services.Settle();
        EXPECT_FALSE(m_panel->IsAiScoring());
    }

    std::unique_ptr<AiScoringPanel> Make() {
        // The row must be selected before a test scores, since the panel takes its frame from the
        // shared state.
        m_state.SetSelectedRow(&m_row);
        auto panel = std::make_unique<AiScoringPanel>(AiScoringPanel::Needs{
            .Runner = m_runner,
            .Settings = m_saver,
            .Status =
                [this](const QString& text, bool isError) {
                    m_status = text;
                    m_isError = isError;
                    ++m_statuses;
                },
            .ModelsFolder = m_dir / "models",
            .State = m_state,
            .StoreScored = [this](const FrameResult& record) { m_stored = record; }});
        return panel;
    }

    halvorn::testing::UserFolders m_folders;
    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    // Shared with the row below, so what a test sets here is what the panel sees, and the score it
    // writes can be read here.
    std::shared_ptr<FrameResult> m_result = std::make_shared<FrameResult>();
    FrameRow m_row{m_result, m_look};
    PanelState m_state;
    QString m_status;
    bool m_isError = false;
    int m_statuses = 0;
    // A copy taken at the moment of storing, so later changes to the shared record do not reach
    // it; empty as long as nothing was stored.
    std::optional<FrameResult> m_stored;
    // Declared last so that it is destroyed before the state, runner and saver it was given.
    std::unique_ptr<AiScoringPanel> m_panel;
};

TEST_F(AiScoringPanelTest, ModelsAreTheFoldersHoldingAModelFile) {
    const struct {
        std::vector<std::string> Folders;
        std::vector<std::string> Listed;
    } cases[] = {
        {{}, {}},
        {{"stars-v1"}, {"stars-v1"}},
        // In the order people read them, letter case aside; byte order would put "Beta" first.
        {{"Beta", "alpha"}, {"alpha", "Beta"}},
    };
    for (const auto& c : cases) {
        fs::remove_all(m_dir / "models");
        // A folder without a model file is there in each case and must never be listed.
        fs::create_directories(m_dir / "models" / "empty-folder");
        for (const auto& folder : c.Folders) {
            Install(folder, 0.5);
        }
        // Forgets the choice of the case before, so that the first model in the list is the one
        // selected.
        m_settings.CnnModel.clear();
        // Made after the folders are in place, because the models are looked up then.
        m_panel = Make();
        QStringList expected;
        for (const auto& name : c.Listed) {
            expected.append(QString::fromStdString(name));
        }
        EXPECT_EQ(m_panel->CnnModels(), expected);
        EXPECT_EQ(m_panel->HasSeveralCnnModels(), c.Listed.size() > 1);
        EXPECT_EQ(m_panel->IsCnnAvailable(), !c.Listed.empty());
        EXPECT_EQ(m_panel->SelectedCnnModel(), expected.isEmpty() ? QString() : expected.front());
        EXPECT_EQ(m_panel->CnnModelPath().isEmpty(), c.Listed.empty());
    }
    // A stored choice counts while it is installed; one that is gone falls back to the first.
    m_panel->SetSelectedCnnModel("Beta");
    EXPECT_EQ(m_settings.CnnModel, "Beta");
    EXPECT_EQ(m_panel->CnnModelPath().toStdString(), (m_dir / "models" / "Beta" / "model.onnx").string());
    // A name that is not in the list is ignored and the earlier choice stays.
    m_panel->SetSelectedCnnModel("not-installed");
    EXPECT_EQ(m_panel->SelectedCnnModel(), "Beta");
    fs::remove_all(m_dir / "models" / "Beta");
    // The panel does not watch the folder; it notices the missing model when told to look again.
    m_panel->RefreshModels();
    EXPECT_EQ(m_panel->SelectedCnnModel(), "alpha");
}

TEST_F(AiScoringPanelTest, UseCnnIsStoredAndHandsTheScanItsModel) {
    // The models folder does not exist yet, which counts as having no models and not as an error.
    m_panel = Make();
    EXPECT_EQ(m_panel->ScanModel(), std::nullopt);
    m_panel->SetUseCnn(true);
    EXPECT_TRUE(m_settings.UseCnn);
    // Two things are needed for the scan to get a model: the switch on and a model installed.
    // Either one missing gives nullopt.
    EXPECT_EQ(m_panel->ScanModel(), std::nullopt) << "no model installed";
    Install("stars-v1", 0.5);
    m_panel->RefreshModels();
    EXPECT_EQ(m_panel->ScanModel(), m_dir / "models" / "stars-v1" / "model.onnx");
    m_panel->SetUseCnn(false);
    EXPECT_EQ(m_panel->ScanModel(), std::nullopt);
}

TEST_F(AiScoringPanelTest, AFrameReadWithHeadersOnlyIsRefusedWithoutReadingIt) {
    Install("stars-v1", 0.5);
    m_panel = Make();
    // No such file exists, so trying to read it would end in a different message from the one
    // expected; the empty star list has to be noticed first.
    m_result->Path = (m_dir / "never-written.fits").string();
    Score();
    EXPECT_EQ(m_status.toStdString(),
              m_row.ShortName().toStdString() +
                  ": the AI scores the stars the scan found - scan it with Metrics on first.");
    EXPECT_TRUE(m_isError);
    // The refusal is the only message, with no progress text before it.
    EXPECT_EQ(m_statuses, 1);
}

TEST_F(AiScoringPanelTest, EveryPatchBadOrGoodIsScoredAndReported) {
    // A midpoint of -10 lies below each patch's mean and one of 10 above it, so the verdicts do
    // not depend on the picture: 2 of 2 bad gives 1.0, 0 of 2 gives 0.0.
    Install("all-bad", -10);
    Install("all-good", 10);
    m_panel = Make();
    Frame(Central());
    ASSERT_TRUE(m_panel->CanScoreSelectedWithAi());
    m_panel->SetSelectedCnnModel("all-bad");
    Score();
    ASSERT_FALSE(m_isError) << m_status.toStdString();
    EXPECT_TRUE(m_row.HasAiScore());
    EXPECT_EQ(m_result->CnnPatches, 2);
    EXPECT_EQ(m_result->CnnBadFraction, 1.0);
    EXPECT_EQ(m_status.toStdString(), m_row.ShortName().toStdString() + ": AI score " + m_row.Cnn().toStdString() +
                                          " (all-bad) - 2 of 2 patches judged bad.");
    ASSERT_TRUE(m_stored.has_value());
    EXPECT_EQ(m_stored->CnnModel, "all-bad");

    // A model in another folder makes a new scorer: the score is that model's.
    m_panel->SetSelectedCnnModel("all-good");
    // The frame already has a score from the other model; scoring again replaces it.
    Score();
    EXPECT_EQ(m_result->CnnModel, "all-good");
    EXPECT_EQ(m_result->CnnBadFraction, 0.0);
    EXPECT_EQ(m_status.toStdString(), m_row.ShortName().toStdString() + ": AI score " + m_row.Cnn().toStdString() +
                                          " (all-good) - 0 of 2 patches judged bad.");
}

TEST_F(AiScoringPanelTest, StarsAllNearTheEdgesLeaveNoScore) {
    Install("stars-v1", 0.5);
    m_panel = Make();
    // Each star is close to a different side: the first to the left and top, the second at x = 380
    // to the right, the third at y = 295 to the bottom.
    Frame({Star{.X = 10, .Y = 10, .Flux = 5000}, Star{.X = Width - 20, .Y = 150, .Flux = 4000},
           Star{.X = 200, .Y = Height - 5, .Flux = 3000}});
    Score();
    EXPECT_EQ(m_status.toStdString(), m_row.ShortName().toStdString() + ": no stars clear of the edges for the AI to look at.");
    // Having nothing to look at is reported as plain information, unlike a frame without any
    // stars, which is an error.
    EXPECT_FALSE(m_isError);
    EXPECT_FALSE(m_row.HasAiScore());
}

TEST_F(AiScoringPanelTest, AModelThatCannotBeLoadedSaysSo) {
    fs::create_directories(m_dir / "models" / "broken");
    // The file has the right name, so the model is listed and can be chosen; it fails only when it
    // is loaded.
    std::ofstream(m_dir / "models" / "broken" / "model.onnx") << "not a model";
    m_panel = Make();
    Frame(Central());
    Score();
    // Only the beginning is compared, as the reason after the dash is not part of what is checked
    // here.
    EXPECT_TRUE(m_status.startsWith(m_row.ShortName() + ": the AI could not score it - ")) << m_status.toStdString();
    EXPECT_TRUE(m_isError);
    EXPECT_FALSE(m_row.HasAiScore());
}

} // namespace
} // namespace halvorn::app
