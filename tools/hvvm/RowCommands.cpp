/*
 * Measures the given files one after another and returns, as JSON, what a list row would show for
 * each. The rules and the look are worked out once from the session's settings, then each file
 * gets a result, a row around it and a JSON object. The session's view model takes no part, so its
 * own frame list stays as it was.
 */
#include "Commands.h"

#include "common/NumberCulture.h"
#include "decoders/PictureFiles.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/FrameRow.h"
#include "workflow/FrameScan.h"

#include <memory>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// Only the brush's colour is reported; a pattern, gradient or texture would not show in the
// output.
std::string Colour(const QBrush& brush) {
    return Text(app::NightVision::Text(brush.color()));
}

} // namespace

Json RunRow(Session& session, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm row FILE...");
    }
    // Measured and given its frame verdict as a scan does, with the selected screening profile.
    const auto& profile = app::ScreeningProfile::Selected(session.Settings.Profiles, session.Settings.ProfileName);
    const auto rules = profile.ToRuleSettings(session.Settings.RejectFor);
    const app::FrameRowLook look(session.Night);
    Json rows = Json::array();
    for (const auto& path : args) {
        // The loop and the row work on the same result: Verdict and Reasons are read from it
        // directly, the texts and colours through the row. Nothing here catches an exception, so
        // one thrown for a single file ends the command without any rows.
        auto result = std::make_shared<FrameResult>(
            FrameScan::MeasureFrame(path, rules, NumberCulture::Invariant(), app::PictureFiles::Decoder()));
        app::FrameRow row(result, look);
        row.Refresh();
        rows.push_back({{"Path", path},
                        {"ShortName", Text(row.ShortName())},
                        {"ListLabel", Text(row.ListLabel())},
                        {"Target", Text(row.TargetName())},
                        {"Verdict", result->Verdict},
                        {"VerdictText", Text(row.VerdictText())},
                        {"VerdictMark", Text(row.VerdictMark())},
                        {"VerdictTip", Text(row.VerdictTip())},
                        {"VerdictForeground", Colour(row.VerdictForeground())},
                        {"VerdictBackground", Colour(row.VerdictBackground())},
                        {"RowTint", Colour(row.RowTint())},
                        {"Reasons", result->Reasons},
                        {"ReasonTags", Text(row.ReasonTagText())},
                        {"WarningTags", Text(row.WarningTagText())},
                        {"TrailPercent", Text(row.TrailPercent())},
                        {"Cloud", Text(row.Cloud())},
                        {"CloudGlow", Text(row.CloudGlow())},
                        {"Stars", Text(row.StarsCell())}});
    }
    return Json{{"Rows", rows}};
}

} // namespace halvorn::hvvm
