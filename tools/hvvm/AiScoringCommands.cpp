/*
 * Drives the AI scoring panel of the main view model: one command changes its switches and lists
 * the models, the other scores the selected frame. Both refresh the model list first and let the
 * session settle before they read the state they return as JSON.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/scoring/AiScoringPanel.h"

#include <stdexcept>

namespace halvorn::hvvm {
namespace {

constexpr const char* AiModelsUsage = "usage: hvvm ai-models [--use-cnn on|off] [--select NAME]";

std::string Text(const QString& text) {
    return text.toStdString();
}

} // namespace

// The frame-scoring models as the (hidden) AI controls would show them, after the switches asked for.
Json RunAiModels(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    app::AiScoringPanel& ai = *vm.AiScoring();
    // Has to come before the options, because --select checks its name against this list.
    ai.RefreshModels();
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Both options take a value, so a last word with nothing after it is an error, whatever it
        // is.
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(AiModelsUsage);
        }
        if (args[i] == "--use-cnn" && (args[i + 1] == "on" || args[i + 1] == "off")) {
            // The increment consumes the value, so the loop goes on with the next option. Options
            // take effect as they are read; those before a faulty one have already been applied
            // when it throws.
            ai.SetUseCnn(args[++i] == "on");
        } else if (args[i] == "--select") {
            const QString name = QString::fromStdString(args[++i]);
            // Checked before it is set, so an unknown name leaves the selection unchanged.
            if (!ai.CnnModels().contains(name)) {
                throw std::invalid_argument("hvvm: no model named " + args[i]);
            }
            ai.SetSelectedCnnModel(name);
        } else {
            throw std::invalid_argument(AiModelsUsage);
        }
    }
    session.Settle();
    Json models = Json::array();
    for (const QString& name : ai.CnnModels()) {
        models.push_back(Text(name));
    }
    return {{"AiFeatures", vm.AiFeatures()},
            {"CnnModels", models},
            {"SelectedCnnModel", Text(ai.SelectedCnnModel())},
            {"CnnModelPath", Text(ai.CnnModelPath())},
            {"IsCnnAvailable", ai.IsCnnAvailable()},
            {"HasSeveralCnnModels", ai.HasSeveralCnnModels()},
            {"UseCnn", ai.UseCnn()}};
}

// The selected frame scored with the chosen model, waited for.
Json RunAiScore(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm ai-score");
    }
    auto& vm = session.ViewModel;
    app::AiScoringPanel& ai = *vm.AiScoring();
    ai.RefreshModels();
    ai.ScoreSelectedWithAiAsync();
    // The scoring call returns before the score is there, so its end is seen by watching
    // IsAiScoring, for at most five minutes.
    if (!session.WaitUntil([&] { return !ai.IsAiScoring(); }, std::chrono::minutes(5))) {
        throw std::runtime_error("hvvm: the AI score did not finish in time");
    }
    session.Settle();
    Json result{{"Status", Text(vm.StatusBar()->Status())}, {"IsError", vm.StatusBar()->IsError()}};
    // With no row selected the answer holds only Status and IsError.
    if (const app::FrameRow* row = vm.Frames()->SelectedRow()) {
        const auto& record = row->Result();
        result["HasAiScore"] = row->HasAiScore();
        result["Cnn"] = Text(row->Cnn());
        result["AiModel"] = Text(row->AiModel());
        // An absent fraction becomes null, which keeps it apart from a measured 0.
        result["CnnBadFraction"] = record.CnnBadFraction ? Json(*record.CnnBadFraction) : Json();
        result["CnnPatches"] = record.CnnPatches;
    }
    return result;
}

} // namespace halvorn::hvvm
