/*
 * Combines stack files into a colour picture through a window model kept in the session, so rows
 * and choices made by one call are there for the next. Arguments are worked through from left to
 * right: paths are gathered, and handed to the model before any option that needs its rows.
 * Without "--run" the result is the model's state alone. With it, the combination is started and
 * waited for, and a finished one adds its picture facts and the editor's source, and can be
 * written as FITS.
 */
#include "Commands.h"

#include "colour/ColourPalette.h"
#include "common/PartFile.h"
#include "pictures/FitsWriter.h"
#include "viewmodels/combine/CombineFileRow.h"
#include "viewmodels/combine/CombineStacksViewModel.h"
#include "viewmodels/combine/CombinedSource.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/owner/MainViewModel.h"
#include "viewmodels/rail/RailStacks.h"

#include <QTimer>

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::hvvm {

// The run's one colour-picture window model, on services of its own as the window's is.
struct CombineSession {
    // Declared before the model, which is built on these services: members are destroyed in
    // reverse order, so the model goes first.
    std::unique_ptr<app::QtServices> Services = std::make_unique<app::QtServices>();
    std::unique_ptr<app::CombineStacksViewModel> Model;
};

namespace {

constexpr auto Usage =
    "usage: hvvm combine [PATH...] [--role N INDEX] [--palette I] [--remove N] [--run [--fits OUT] "
    "[--cancel-after-ms N]] (N and I from 0)";

std::string Str(const QString& text) {
    return text.toStdString();
}

int Number(const std::string& text) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        // Text left over after the number, as in "3x", ends in the same usage error as text that
        // is no number. Negative numbers pass, so a range has to be checked where the value is
        // used.
        if (used == text.size()) {
            return value;
        }
    } catch (const std::logic_error&) {
    }
    throw std::invalid_argument(Usage);
}

app::CombineStacksViewModel& ModelOf(Session& session) {
    // The first use builds the model with no files; later calls in the session get the same one
    // with its rows.
    if (!session.Combine) {
        session.Combine = std::make_shared<CombineSession>();
        session.Combine->Model = std::make_unique<app::CombineStacksViewModel>(
            std::vector<std::string>{}, session.Night, session.ViewModel.Culture(),
            session.Combine->Services->Services());
    }
    return *session.Combine->Model;
}

app::CombineFileRow& RowOf(app::CombineStacksViewModel& model, int index) {
    // The sign is tested before the cast, as -1 would turn into a huge unsigned index.
    if (index < 0 || index >= static_cast<int>(model.Rows().size())) {
        throw std::invalid_argument("hvvm combine: no row " + std::to_string(index));
    }
    return *model.Rows()[static_cast<std::size_t>(index)];
}

// The combined linear planes as a FITS file, through "<path>.part".
void WriteFits(const StackFilesResult& result, const std::filesystem::path& path) {
    // The spans only point at the planes in the result, so nothing is copied and the result must
    // live until the write has ended.
    std::vector<std::span<const float>> planes;
    for (const std::vector<float>& plane : result.Combined.Linear) {
        planes.emplace_back(plane);
    }
    const FitsWriter::Cards cards{{"OBJECT", result.Target}};
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, planes, result.Width, result.Height, &cards);
    });
}

Json StateJson(const app::CombineStacksViewModel& model) {
    Json files = Json::array();
    for (const app::CombineFileRow* row : model.Rows()) {
        files.push_back({{"Name", Str(row->Name())},
                         {"Path", Str(row->Path())},
                         {"Detail", Str(row->Detail())},
                         {"RoleIndex", row->RoleIndex()}});
    }
    Json names = Json::array();
    for (const QString& name : model.PaletteNames()) {
        names.push_back(Str(name));
    }
    return {{"Files", files},
            {"PaletteNames", names},
            {"PaletteIndex", model.PaletteIndex()},
            {"PaletteNote", Str(model.PaletteNote())},
            {"Duplicates", Str(model.Duplicates())},
            {"CanCombine", model.CanCombine()},
            {"Status", Str(model.Status())},
            {"StatusIsError", model.StatusIsError()}};
}

} // namespace

Json RunCombine(Session& session, const Arguments& args) {
    app::CombineStacksViewModel& model = ModelOf(session);
    std::vector<std::string> paths;
    bool run = false;
    std::optional<std::filesystem::path> fits;
    std::optional<int> cancelAfterMs;
    // Hands over the paths gathered so far and waits until the model has described them. For "a b
    // --role 1 0 c" the first two files become rows before row 1 gets its role, and c is added by
    // the last call after the loop.
    const auto describe = [&] {
        if (!paths.empty()) {
            model.AddFiles(std::move(paths));
            // A vector that was moved from is not guaranteed to be empty, and leftovers would be
            // added a second time.
            paths.clear();
        }
        if (!session.WaitUntil([&] { return !model.Describing(); }, std::chrono::minutes(5))) {
            throw std::runtime_error("hvvm combine: the files were not described");
        }
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Needs two values after it; with fewer the argument falls through to the check for a
        // leading "--" and gives the usage error.
        if (arg == "--role" && i + 2 < args.size()) {
            describe();
            RowOf(model, Number(args[i + 1])).SetRoleIndex(Number(args[i + 2]));
            i += 2;
        } else if (arg == "--palette" && i + 1 < args.size()) {
            describe();
            model.SetPaletteIndex(Number(args[++i]));
        } else if (arg == "--remove" && i + 1 < args.size()) {
            describe();
            const int index = Number(args[++i]);
            // Called only for its range check, which throws before the model is asked to remove a
            // row that is not there.
            RowOf(model, index);
            model.RemoveFile(index);
        } else if (arg == "--run") {
            run = true;
        } else if (arg == "--fits" && i + 1 < args.size()) {
            fits = args[++i];
        } else if (arg == "--cancel-after-ms" && i + 1 < args.size()) {
            cancelAfterMs = Number(args[++i]);
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(Usage);
        } else {
            // Relative paths are resolved against the current directory here, so the model gets
            // absolute ones.
            paths.push_back(std::filesystem::absolute(arg).string());
        }
    }
    // Paths after the last option, or given without one, have not been handed over yet.
    describe();
    if (!run) {
        return StateJson(model);
    }
    if (!model.CanCombine()) {
        throw std::runtime_error("hvvm combine: these files cannot be combined: " + Str(model.PaletteNote()));
    }
    bool combined = false;
    // Connected before the start so that the signal cannot be missed. The flag is what separates a
    // finished combination from one that was cancelled or failed, as Busy turns false for those
    // too.
    QObject::connect(&model, &app::CombineStacksViewModel::Combined, &model, [&] { combined = true; },
                     Qt::SingleShotConnection);
    model.Combine();
    if (cancelAfterMs) {
        // The delay counts from the start of the run, and the timer fires only while events are
        // processed during the wait below.
        QTimer::singleShot(*cancelAfterMs, &model, [&model] { model.CancelCombine(); });
    }
    if (!session.WaitUntil([&] { return !model.Busy(); }, std::chrono::minutes(30))) {
        throw std::runtime_error("hvvm combine: the combination did not end");
    }
    Json state = StateJson(model);
    // The flag is tested as well because LastCombined alone does not say which run it came from.
    // Without a finished run the keys Combined and Editor are absent, not null.
    if (combined && model.LastCombined()) {
        const app::CombinedStacks& last = *model.LastCombined();
        if (fits) {
            WriteFits(last.Result, *fits);
        }
        const app::EditorSource source =
            app::EditorSourceFromFiles(last, app::EditPanel::DefaultTemporaryDirectory());
        state["Combined"] = {{"Width", last.Result.Width},
                             {"Height", last.Result.Height},
                             {"Target", last.Result.Target},
                             {"Note", last.Result.Note},
                             {"Palette", Palettes::Name(last.Palette)},
                             {"Paths", last.Paths}};
        state["Editor"] = {{"Title", source.Title}, {"Kind", source.Kind}, {"Inputs", source.Inputs}};
    }
    if (combined) {
        // As the window does once a combination is handed on: the stacks ticked in the rail are done with.
        session.ViewModel.RailStacksList()->ClearTickedStacks();
    }
    return state;
}

} // namespace halvorn::hvvm
