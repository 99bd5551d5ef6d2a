/*
 * Runs the editor's commands: RunEditor takes the first word and hands the rest to the function
 * for it. The usual path is to check the arguments, fetch the model with OpenEditor, wait for
 * idle, change one thing and return State, which waits again and takes a JSON snapshot, so that
 * commands do not overlap and the reply shows their effect. Long operations go through Watched,
 * which adds a Run record of progress, status texts and cancelling. The model lives in
 * session.Editor between commands, and errors travel as exceptions.
 */
#include "Commands.h"
#include "EditorCommandParts.h"
#include "EditorSession.h"

#include "common/InvariantNumber.h"
#include "common/PartFile.h"
#include "decoders/ClipboardPictures.h"
#include "decorations/PictureAnnotations.h"
#include "decorations/PictureFrame.h"
#include "edit/LookJson.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/LocaleCulture.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorFileSource.h"
#include "viewmodels/editor/EditorSnapshot.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QLocale>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QMetaProperty>
#include <QPointF>
#include <QRectF>
#include <QWindow>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <fstream>
#include <map>
#include <sstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace halvorn::hvvm {

namespace {

// The editor names its noise reduction's settings "Denoise.<Name>".
constexpr std::string_view DenoisePrefix = "Denoise.";

// RefuseUsage throws this whole text whichever command was wrong, so a word added to RunEditor
// needs its form here too.
constexpr std::string_view Usage =
    "usage: hvvm editor open FILE [--stars FILE] [--look FILE] [--stars-look FILE] [--title T] [--detail T] "
    "[--stem T] [--kind K] [--fit-full] [--no-plate] [--input PATH]... | state | set NAME VALUE | curve \"x,y;x,y;...\" | layer "
    "0|1 | reset look|stretch|color | default NAME | fold CARD | undo | redo | goto INDEX | look --out FILE "
    "[--layer 0|1] | preview [--png OUT] [--crop-png OUT] | view X Y W H --zoom Z [--burst N] | pointer X Y|none | "
    "compare on|off [--png OUT] | save PATH [--cancel-at F] | save-layers PATH [--cancel-at F] | save-stacks DIR "
    "[--cancel-at F] | copy [--png OUT] [--hold SECONDS] | crop-inset P | auto-trim | full-frame | crop-turn -90|90 "
    "| apply-crop [--cancel-at F] | orient 0..4 [--cancel-at F] | rotate-by-angle [--cancel-at F] | sharpen "
    "[--cancel-at F] | denoise [--cancel-at F] | remove-stars [--cancel-at F] | merge-stars [--cancel-at F] | drop-stars | "
    "remove-gradient [--cancel-at F] | calibrate-colours [--cancel-at F] | stars-from INDEX|--file PATH [--cancel-at F] "
    "| pick-background X Y | stamp-source X Y | stamp \"x,y;x,y;...\" [--interval MS] | stamp-heal true|false | "
    "resize-stamp bigger|smaller | logo PATH | frame [--png OUT] | annotations [--png OUT] | wait SECONDS | "
    "open-project FOLDER | save-project [NAME] [--cancel-at F] | closing [--owner|--quit] | recovery "
    "[restore|discard] | close";

// A copy is held on the clipboard at most this long.
constexpr int MostHoldSeconds = 3600;

// A burst of view reports comes this far apart, as a canvas reports a drag.
constexpr std::chrono::milliseconds BurstGap{20};

} // namespace

// Being noreturn, it can stand as the last branch of a check: the code after it may rely on the
// arguments having passed.
[[noreturn]] void RefuseUsage() {
    throw std::invalid_argument(std::string(Usage));
}

app::EditorViewModel& OpenEditor(Session& session) {
    // The session object can exist without a model: while an opening runs, after a failed one and
    // after close. The reference returned is good until the model is deleted.
    if (!session.Editor || !session.Editor->Editor) {
        throw std::runtime_error("No editor is open.");
    }
    return *session.Editor->Editor;
}

// Waits until the runner, the render loop and the view timer are done, then lets queued work (reports, settings
// saves) run, and waits again for what that started.
void WaitIdle(Session& session, app::EditorViewModel& editor) {
    for (int round = 0; round < 2; ++round) {
        if (!session.WaitUntil(
                [&] {
                    // Idle means more than not Busy: the search for outside programs, the gradient
                    // assessment, a step being read, pending overlays and the sky search count
                    // too. Background work missing from this list could still be running when a
                    // snapshot is taken.
                    return !editor.Busy() && editor.RenderSettled() && !editor.ToolSettingsPending() &&
                           !editor.OutsideToolsFound()->Finding() && !editor.AssessingGradient() &&
                           !editor.ReadingStep() &&
                           editor.Frame()->OverlaysPending() == 0 && !editor.SkyNotes()->Searching();
                },
                IdleLimit)) {
            throw std::runtime_error("The editor did not become idle within 10 minutes.");
        }
        session.Settle();
    }
}

void WritePng(const QImage& image, const std::string& path) {
    if (image.isNull()) {
        return;
    }
    SavePng(image, path);
}

// The values after each option of a command: "--png OUT" gives png = OUT; anything else is refused.
std::map<std::string, std::string> Options(const Arguments& args, std::size_t from,
                                           std::initializer_list<std::string_view> known) {
    // Words are taken in pairs: for {"out.png", "--cancel-at", "0.4"} and from = 1 the map holds
    // "--cancel-at" = "0.4". The keys keep their dashes, so callers look up "--png". An option
    // given twice keeps its last value.
    std::map<std::string, std::string> options;
    for (std::size_t i = from; i < args.size(); i += 2) {
        // The length test comes first, so an option without a value is refused before args[i + 1]
        // is read. The value itself is not examined: in "--png --crop-png" the second word becomes
        // the file name.
        if (i + 1 >= args.size() || std::find(known.begin(), known.end(), args[i]) == known.end()) {
            RefuseUsage();
        }
        options[args[i]] = args[i + 1];
    }
    return options;
}

// The common last step of a command: because it waits, the snapshot includes the renders and
// queued reports the change set off.
Json State(Session& session) {
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    return app::EditorSnapshot(editor);
}

double Number(const std::string& text) {
    const auto value = ParseInvariantDouble(text);
    // Infinities and NaN are doubles too, but they would upset the range checks and coordinates
    // that use this value.
    if (!value || !std::isfinite(*value)) {
        throw std::invalid_argument(fmt::format("'{}' is not a number.", text));
    }
    return *value;
}

int Integer(const std::string& text) {
    const auto value = ParseInvariantInt(text);
    if (!value) {
        throw std::invalid_argument(fmt::format("'{}' is not a whole number.", text));
    }
    return *value;
}

namespace {

Json Open(Session& session, const Arguments& args) {
    if (session.Editor && session.Editor->Editor) {
        throw std::runtime_error("An editor is open: close it to open another picture.");
    }
    if (args.empty()) {
        RefuseUsage();
    }
    // The first word is the picture; the options after it may come in any order. Each --input adds
    // to the list, while another option given twice keeps its last value.
    app::EditorFiles files{.Picture = args[0]};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--fit-full") {
            files.FitFullResolution = true;
            continue;
        }
        if (word == "--no-plate") {
            files.Plate = false;
            continue;
        }
        if (i + 1 >= args.size()) {
            RefuseUsage();
        }
        // Steps over the value as well, so that the loop's own increment lands on the next option.
        const std::string& value = args[++i];
        if (word == "--stars") {
            files.Stars = value;
        } else if (word == "--look") {
            files.Look = value;
        } else if (word == "--stars-look") {
            files.StarsLook = value;
        } else if (word == "--title") {
            files.Title = value;
        } else if (word == "--detail") {
            files.Detail = value;
        } else if (word == "--stem") {
            files.Stem = value;
        } else if (word == "--kind") {
            files.Kind = value;
        } else if (word == "--input") {
            files.Inputs.push_back(value);
        } else {
            RefuseUsage();
        }
    }
    // The file list is captured by copy, because the callable is handed on and may outlive this
    // call if the wait below reaches its limit.
    StartEditor(session, [files] { return app::EditorSourceFromFiles(files); });
    session.WaitUntil([&] { return !session.Editor->Opening; }, IdleLimit);
    // StartEditor has cleared Failure, so a text here belongs to this opening. If the limit passed
    // with neither a model nor a failure, State throws "No editor is open."
    if (session.Editor->Failure) {
        throw std::runtime_error(*session.Editor->Failure);
    }
    return State(session);
}

// "x,y,w,h": four numbers.
QRectF Rectangle(const std::string& name, const std::string& text) {
    // "10,20,300,200" gives left 10, top 20, width 300 and height 200. The loop also runs when
    // start equals the length, so a trailing comma yields one more, empty field that goes to
    // Number instead of being dropped.
    std::vector<double> values;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        values.push_back(Number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    if (values.size() != 4) {
        throw std::invalid_argument(fmt::format("{} takes x,y,width,height, not '{}'.", name, text));
    }
    return {values[0], values[1], values[2], values[3]};
}

// Finds the property by name through Qt's meta-object system and converts the text by the
// property's declared type. A new property of the editor or of a listed part is therefore
// reachable without a change here, as long as its type has a case below or takes text.
Json Set(Session& session, const Arguments& args) {
    if (args.size() != 2) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // "Denoise.<Name>" reaches the noise reduction's settings.
    const bool denoise = args[0].starts_with(DenoisePrefix);
    const std::string name = denoise ? args[0].substr(DenoisePrefix.size()) : args[0];
    // The looks, the inspector, the view, the canvas tools and the values of the sharpening, gradient, calibration,
    // stamp, frame and sky-notes cards are the editor's own names too.
    QObject* target = denoise ? static_cast<QObject*>(editor.Denoise()) : static_cast<QObject*>(&editor);
    // The editor's own properties come first, then the parts in the order listed, and the first
    // part with the name wins. If none has it, the target stays the editor, the index below is -1
    // and the name is refused. A Denoise name is looked up in that one object alone.
    if (!denoise && editor.metaObject()->indexOfProperty(name.c_str()) < 0) {
        for (QObject* part :
             {static_cast<QObject*>(editor.Look()), static_cast<QObject*>(editor.Inspector()),
              static_cast<QObject*>(editor.View()), static_cast<QObject*>(editor.CanvasTools()),
              static_cast<QObject*>(editor.Sharpen()), static_cast<QObject*>(editor.Gradient()),
              static_cast<QObject*>(editor.Colour()), static_cast<QObject*>(editor.Stamp()),
              static_cast<QObject*>(editor.Frame()), static_cast<QObject*>(editor.SkyNotes())}) {
            if (part->metaObject()->indexOfProperty(name.c_str()) >= 0) {
                target = part;
                break;
            }
        }
    }
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    // A choice is a map property with a sibling named like it plus "Index": Ink would need
    // InkIndex. The sibling is what gets written, so the map itself may be read-only and still
    // pass the test below.
    const bool choice = index >= 0 && meta->property(index).metaType().id() == QMetaType::QVariantMap &&
                        meta->indexOfProperty((name + "Index").c_str()) >= 0;
    if (index < 0 || (!meta->property(index).isWritable() && !choice) ||
        meta->property(index).metaType().id() == QMetaType::QVariantList) {
        throw std::invalid_argument(fmt::format("Unknown editor property '{}'.", args[0]));
    }
    const QMetaProperty property = meta->property(index);
    QVariant value;
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        // Qt turns nearly any non-empty text into true, so spellings other than the two exact
        // words are refused here.
        if (args[1] != "true" && args[1] != "false") {
            throw std::invalid_argument(fmt::format("{} takes true or false, not '{}'.", args[0], args[1]));
        }
        value = args[1] == "true";
        break;
    case QMetaType::Int:
        value = Integer(args[1]);
        break;
    case QMetaType::Double:
        value = Number(args[1]);
        break;
    case QMetaType::QRectF:
        value = Rectangle(args[0], args[1]);
        break;
    case QMetaType::QVariantMap: {
        // A colour choice by its name or hex, chosen as the card's box chooses it: by its index.
        const std::optional<int> found = app::EditorFrame::IndexOfChoice(QString::fromStdString(args[1]));
        if (!found) {
            throw std::invalid_argument(fmt::format("'{}' is not one of the frame's colours.", args[1]));
        }
        // The write goes to the sibling index, so the general write at the end is skipped by
        // returning here.
        target->setProperty((name + "Index").c_str(), *found);
        return State(session);
    }
    default:
        // Text also serves types without a case of their own; Qt's property write then tries to
        // convert it.
        value = QString::fromStdString(args[1]);
        break;
    }
    property.write(target, value);
    return State(session);
}

Json Curve(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    std::vector<CurvePoint> points;
    std::string_view text = args[0];
    // One point per round: in "0,0;0.5,0.6;1,1" the first end is 3 and the pair is "0,0". A
    // closing semicolon leaves the text empty and ends the loop, while two in a row leave an empty
    // pair, which is refused.
    while (!text.empty()) {
        // Without a further semicolon find gives npos, which min turns into the end of the text.
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view pair = text.substr(0, end);
        const std::size_t comma = pair.find(',');
        if (comma == std::string_view::npos) {
            throw std::invalid_argument(fmt::format("'{}' is not a point x,y.", pair));
        }
        points.push_back(
            CurvePoint{Number(std::string(pair.substr(0, comma))), Number(std::string(pair.substr(comma + 1)))});
        text = end < text.size() ? text.substr(end + 1) : std::string_view();
    }
    // Set after the whole text has been parsed, so a bad point leaves the old curve in place.
    editor.Look()->SetCurrentCurve(ToneCurve(points));
    return State(session);
}

Json Layer(Session& session, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "0" && args[0] != "1")) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    editor.SelectLayer(args[0] == "1" ? 1 : 0);
    return State(session);
}

Json Reset(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // An unknown word is refused before anything is reset.
    if (args[0] == "look") {
        editor.ResetLook();
    } else if (args[0] == "stretch") {
        editor.ResetStretch();
    } else if (args[0] == "color") {
        editor.ResetColorSaturation();
    } else {
        RefuseUsage();
    }
    return State(session);
}

Json Default(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    const QString name = QString::fromStdString(args[0]);
    // The sharpening values answer by their own names, as set reaches them.
    auto value = args[0].starts_with(DenoisePrefix)
                     ? editor.Denoise()->DefaultOf(QString::fromStdString(args[0].substr(DenoisePrefix.size())))
                     : editor.DefaultOf(name);
    // A plain name the editor does not know is tried on the sharpening card. A name found nowhere
    // is no error: Default comes back as null.
    if (!value && !args[0].starts_with(DenoisePrefix)) {
        value = editor.Sharpen()->DefaultOf(name);
    }
    return Json{{"Name", args[0]}, {"Default", value ? Json(*value) : Json(nullptr)}};
}

Json Fold(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    editor.Inspector()->ToggleFold(QString::fromStdString(args[0]));
    return State(session);
}

Json Move(Session& session, const Arguments& args, const std::string& how) {
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // The editor's answer goes into the reply as Moved, so a step that was not made is reported as
    // false and not thrown.
    bool moved = false;
    if (how == "undo" && args.empty()) {
        moved = editor.Undo();
    } else if (how == "redo" && args.empty()) {
        moved = editor.Redo();
    } else if (how == "goto" && args.size() == 1) {
        moved = editor.GoTo(Integer(args[0]));
    } else {
        RefuseUsage();
    }
    // A step read back from its files (the project's or the scratch folder's) shows once read.
    WaitIdle(session, editor);
    Json state = State(session);
    state["Moved"] = moved;
    return state;
}

Json Look(Session& session, const Arguments& args) {
    std::optional<std::string> out;
    int layer = 0;
    // Visits whole pairs and leaves an odd word to the test below: "--out a.json --layer" ends the
    // loop after one pair, and its size of 3 gets it refused. Unlike Options, the loop also
    // refuses a --layer value other than 0 and 1.
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--out") {
            out = args[i + 1];
        } else if (args[i] == "--layer" && (args[i + 1] == "0" || args[i + 1] == "1")) {
            layer = args[i + 1] == "1" ? 1 : 0;
        } else {
            RefuseUsage();
        }
    }
    if (!out || args.size() % 2 != 0) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // Reads the layer asked for, whichever is selected, and leaves the selection alone.
    const Json look = LookToJson(editor.Looks()[layer]);
    WriteThroughPart(*out, [&](const std::filesystem::path& part) {
        // Binary mode keeps the line ends as a single newline byte on every platform.
        std::ofstream file(part, std::ios::binary);
        file << look.dump(2) << '\n';
        if (!file) {
            throw std::runtime_error(fmt::format("Could not write {}.", part.string()));
        }
    });
    return Json{{"Layer", layer}, {"Path", *out}, {"Look", look}};
}

Json Preview(Session& session, const Arguments& args) {
    const auto options = Options(args, 0, {"--png", "--crop-png"});
    app::EditorViewModel& editor = OpenEditor(session);
    // State waits for idle first, so the pictures written below belong to the snapshot returned.
    Json state = State(session);
    if (options.contains("--png")) {
        WritePng(editor.View()->ShownPreview(), options.at("--png"));
    }
    if (options.contains("--crop-png")) {
        WritePng(editor.View()->ShownCrop(), options.at("--crop-png"));
    }
    return state;
}

Json View(Session& session, const Arguments& args) {
    // This has to come before the four numbers are read and before Options starts at index 4. "0 0
    // 800 600 --zoom 1" is a view of 800 by 600 at zoom 1; without --zoom the command is refused.
    if (args.size() < 4) {
        RefuseUsage();
    }
    const auto options = Options(args, 4, {"--zoom", "--burst"});
    if (!options.contains("--zoom")) {
        RefuseUsage();
    }
    const QRectF view(Number(args[0]), Number(args[1]), Number(args[2]), Number(args[3]));
    const double zoom = Number(options.at("--zoom"));
    const int burst = options.contains("--burst") ? Integer(options.at("--burst")) : 1;
    if (burst < 1) {
        throw std::invalid_argument("--burst takes a count of 1 or more.");
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // Reports the same view again without waiting for idle in between, so a report can arrive
    // while the editor still works on the one before. A burst of 3 makes three calls with two
    // gaps, at least 40 ms in all.
    for (int i = 0; i < burst; ++i) {
        if (i > 0) {
            const auto until = std::chrono::steady_clock::now() + BurstGap;
            // Serves as a sleep that keeps the session's events running; a plain thread sleep
            // would hold them up.
            session.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, IdleLimit);
        }
        editor.ViewChanged(view, zoom);
    }
    return State(session);
}

Json Pointer(Session& session, const Arguments& args) {
    app::EditorViewModel& editor = OpenEditor(session);
    if (args.size() == 1 && args[0] == "none") {
        WaitIdle(session, editor);
        editor.PointerOver(std::nullopt);
    } else if (args.size() == 2) {
        const QPointF point(Number(args[0]), Number(args[1]));
        WaitIdle(session, editor);
        editor.PointerOver(point);
    } else {
        RefuseUsage();
    }
    return State(session);
}

Json Compare(Session& session, const Arguments& args) {
    if (args.empty() || (args[0] != "on" && args[0] != "off")) {
        RefuseUsage();
    }
    const auto options = Options(args, 1, {"--png"});
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // Nothing here switches comparing back, so it holds for later commands until "compare off".
    editor.View()->SetComparingOriginal(args[0] == "on");
    Json state = State(session);
    if (options.contains("--png")) {
        WritePng(editor.View()->ShownPreview(), options.at("--png"));
    }
    return state;
}

} // namespace

// Runs one operation of the editor's runner and watches it: its progress reports, the distinct status texts in
// order, and, when cancelAt is given, a Cancel() once the progress first reaches it, timed to the editor's idle.
Json Watched(Session& session, app::EditorViewModel& editor, std::optional<double> cancelAt,
             const std::function<void()>& start) {
    // Idle first, so that reports and status texts of earlier work are not counted as this run's.
    WaitIdle(session, editor);
    using Clock = std::chrono::steady_clock;
    int progressReports = 0;
    std::vector<double> progressValues;
    std::vector<std::string> statuses;
    std::optional<Clock::time_point> cancelled;
    std::optional<double> cancelToIdleMs;
    // The context object of the connections below: when it is destroyed, by a return or an
    // exception, Qt cuts them, and the lambdas are not called with references to locals that are
    // gone.
    QObject watcher;
    // What the run's start itself announces (the progress set back to 0) is no report of the run.
    bool started = false;
    // Cancels once. The time is stored before Cancel() because that call may send signals straight
    // back here: the stored time then blocks a second cancel and gives the BusyChanged handler its
    // starting point. With cancelAt 0.3 and progress 0.1, 0.25, 0.4 the cancel comes at 0.4.
    const auto cancelIfDue = [&] {
        if (started && cancelAt && !cancelled && editor.ProgressKnown() && editor.Progress() >= *cancelAt) {
            cancelled = Clock::now();
            editor.Cancel();
        }
    };
    // Progress may already stand at the limit when it becomes known, so this signal has to run the
    // check as well.
    QObject::connect(&editor, &app::EditorViewModel::ProgressKnownChanged, &watcher, cancelIfDue);
    QObject::connect(&editor, &app::EditorViewModel::ProgressChanged, &watcher, [&] {
        if (started) {
            ++progressReports;
            // Drops a repeat of the value just before: 0.1, 0.1, 0.2 counts as three reports but
            // gives two values.
            if (progressValues.empty() || progressValues.back() != editor.Progress()) {
                progressValues.push_back(editor.Progress());
            }
        }
        cancelIfDue();
    });
    const auto noteStatus = [&] {
        const std::string status = editor.Status().toStdString();
        // The whole list is searched, so a text that comes back later in the run is not entered
        // again.
        if (std::find(statuses.begin(), statuses.end(), status) == statuses.end()) {
            statuses.push_back(status);
        }
    };
    QObject::connect(&editor, &app::EditorViewModel::StatusChanged, &watcher, noteStatus);
    QObject::connect(&editor, &app::EditorViewModel::BusyChanged, &watcher, [&] {
        // Measured in the signal and not after the wait, which keeps the waiting loop's own delay
        // out of the figure.
        if (!editor.Busy() && cancelled) {
            cancelToIdleMs = std::chrono::duration<double, std::milli>(Clock::now() - *cancelled).count();
        }
    });
    const auto begun = Clock::now();
    // Progress signals sent from inside start() are ignored, while its status texts are kept. Even
    // a cancelAt of 0 therefore takes effect with a later signal.
    start();
    started = true;
    if (!session.WaitUntil([&] { return !editor.Busy(); }, IdleLimit)) {
        throw std::runtime_error("The editor did not become idle within 10 minutes.");
    }
    // Taken before State, so Seconds covers the operation and not the renders that follow it.
    const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
    // Records the closing text even if no StatusChanged came for it, for example because it equals
    // the text from before the run.
    noteStatus();
    Json state = State(session);
    state["Run"] = Json{{"Seconds", seconds},
                        {"ProgressReports", progressReports},
                        {"ProgressValues", progressValues},
                        {"Statuses", statuses},
                        {"CancelToIdleMs", cancelToIdleMs ? Json(*cancelToIdleMs) : Json(nullptr)}};
    return state;
}

namespace {

Json Save(Session& session, const Arguments& args, const std::string& what) {
    if (args.empty()) {
        RefuseUsage();
    }
    const auto options = Options(args, 1, {"--cancel-at"});
    // The number is compared with the editor's Progress() as it stands, without a range check
    // here; no option means no cancel.
    const std::optional<double> cancelAt =
        options.contains("--cancel-at") ? std::optional<double>(Number(options.at("--cancel-at"))) : std::nullopt;
    app::EditorViewModel& editor = OpenEditor(session);
    const QString path = QString::fromStdString(args[0]);
    return Watched(session, editor, cancelAt, [&] {
        if (what == "save") {
            editor.SavePictureAsync(path);
        } else if (what == "save-layers") {
            editor.SaveLayersAsync(path);
        } else {
            // The word left over from RunEditor's three is save-stacks, so a further word would
            // need its own branch above this one.
            editor.SaveStacksAsync(path);
        }
    });
}

// The crop box's quick changes: crop-inset P, auto-trim, full-frame, crop-turn -90|90.
Json CropBoxChange(Session& session, const Arguments& args, const std::string& what) {
    // Checking the count first makes args[0] readable in the two branches that use it.
    const std::size_t wanted = what == "crop-inset" || what == "crop-turn" ? 1 : 0;
    if (args.size() != wanted) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    if (what == "crop-inset") {
        editor.CanvasTools()->CropInset(Number(args[0]));
    } else if (what == "crop-turn") {
        // Compared as text: "90" passes, "90.0" does not.
        if (args[0] != "-90" && args[0] != "90") {
            throw std::invalid_argument(fmt::format("crop-turn takes -90 or 90, not '{}'.", args[0]));
        }
        editor.CanvasTools()->RotateCropBy90(Number(args[0]));
    } else if (what == "auto-trim") {
        editor.CanvasTools()->AutoTrimCrop();
    } else {
        editor.CanvasTools()->ResetCropBox();
    }
    return State(session);
}

// The operations that change the picture's shape: apply-crop, orient 0..4, rotate-by-angle, each watched.
Json Reshape(Session& session, const Arguments& args, const std::string& what) {
    // The count of plain words before the options: "orient 2 --cancel-at 0.5" has one, so Options
    // starts at index 1, while "apply-crop" has none. A bare "orient" is refused before args[0] is
    // read.
    const std::size_t fixed = what == "orient" ? 1 : 0;
    if (args.size() < fixed) {
        RefuseUsage();
    }
    const auto options = Options(args, fixed, {"--cancel-at"});
    const std::optional<double> cancelAt =
        options.contains("--cancel-at") ? std::optional<double>(Number(options.at("--cancel-at"))) : std::nullopt;
    app::EditorViewModel& editor = OpenEditor(session);
    if (what == "orient") {
        // Checked before Watched, so a turn out of range starts nothing.
        const int turn = Integer(args[0]);
        if (turn < 0 || turn > 4) {
            throw std::invalid_argument(fmt::format("orient takes 0 to 4, not '{}'.", args[0]));
        }
        return Watched(session, editor, cancelAt, [&] { editor.OrientAsync(turn); });
    }
    return Watched(session, editor, cancelAt, [&] {
        if (what == "apply-crop") {
            editor.ApplyCropAsync();
        } else {
            editor.RotateByAngleAsync();
        }
    });
}

// The outside programs' tools and the star separation: sharpen, denoise, remove-stars, merge-stars,
// drop-stars, each watched.
Json Tool(Session& session, const Arguments& args, const std::string& what) {
    const auto options = Options(args, 0, {"--cancel-at"});
    const std::optional<double> cancelAt =
        options.contains("--cancel-at") ? std::optional<double>(Number(options.at("--cancel-at"))) : std::nullopt;
    app::EditorViewModel& editor = OpenEditor(session);
    return Watched(session, editor, cancelAt, [&] {
        if (what == "sharpen") {
            editor.SharpenAsync();
        } else if (what == "denoise") {
            editor.DenoiseAsync();
        } else if (what == "remove-stars") {
            editor.RemoveStarsAsync();
        } else if (what == "merge-stars") {
            editor.MergeStarsAsync();
        } else if (what == "remove-gradient") {
            editor.RemoveGradientAsync();
        } else if (what == "calibrate-colours") {
            editor.CalibrateStarColorsAsync();
        } else {
            // The word left over is drop-stars. If its work is done when start() returns, Busy is
            // already false and Watched has nothing more to wait for.
            editor.DropStars();
        }
    });
}

Json Copy(Session& session, const Arguments& args) {
    const auto options = Options(args, 0, {"--png", "--hold"});
    const int holdSeconds = options.contains("--hold") ? Integer(options.at("--hold")) : 0;
    if (holdSeconds < 0 || holdSeconds > MostHoldSeconds) {
        throw std::invalid_argument(fmt::format("--hold takes 0 to {} seconds.", MostHoldSeconds));
    }
    app::EditorViewModel& editor = OpenEditor(session);
    // The clipboard is the application's; the window only says there is somewhere to paste.
    QWindow window;
    // The window is declared outside the lambda so that it still exists while Watched waits for
    // the copy to reach the clipboard.
    Json state = Watched(session, editor, std::nullopt, [&] {
        editor.CopyPictureAsync([&window](const QImage& bitmap) { return app::ClipboardPictures::Put(&window, bitmap); });
    });
    // Reads the picture back from the clipboard, so the PNG shows what a paste would receive and
    // not the editor's own bitmap.
    if (options.contains("--png") && QGuiApplication::clipboard() != nullptr) {
        WritePng(QGuiApplication::clipboard()->image(), options.at("--png"));
    }
    if (holdSeconds > 0) {
        // The clipboard is served from this process: it stays pasteable while the event loop runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(holdSeconds);
        // The limit is a second longer than the hold, so the condition is what ends the wait:
        // --hold 5 ends at 5 seconds with a limit of 6. The snapshot was taken before the hold.
        session.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; },
                          std::chrono::seconds(holdSeconds + 1));
    }
    return state;
}

Json Logo(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    // The path is passed on as typed; State then waits until the frame's overlays are no longer
    // pending.
    editor.Frame()->SetLogo(QString::fromStdString(args[0]));
    return State(session);
}

// Waits for the frame's preview and writes it as PNG.
Json Frame(Session& session, const Arguments& args) {
    const auto options = Options(args, 0, {"--png"});
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    if (options.contains("--png")) {
        // WaitIdle has seen OverlaysPending at 0, so no newer overlay is on its way. Without an
        // overlay no file is written.
        WritePng(editor.Frame()->FrameOverlay(), options.at("--png"));
    }
    return State(session);
}

// Gives the edges and not the size: left 10, top 20, width 30 and height 40 become [10, 20, 40,
// 60]. The rectangles that Set reads are x, y, width and height instead.
Json Box(const QRectF& box) {
    return Json::array({box.left(), box.top(), box.right(), box.bottom()});
}

// Waits for the sky search, then draws the notes over the whole picture as a saved picture gets them: what was
// placed, in picture pixels from the top left; OUT gets the drawing alone.
Json Annotations(Session& session, const Arguments& args) {
    const auto options = Options(args, 0, {"--png"});
    app::EditorViewModel& editor = OpenEditor(session);
    WaitIdle(session, editor);
    const app::EditorSkyNotes& notes = *editor.SkyNotes();
    Json result = State(session);
    Json shown = nullptr;
    // Notes describes the sky data and Drawn what was placed from NotesNow(). Each is null when
    // its source is absent, so both keys are in the reply either way.
    if (notes.Sky()) {
        const SkyAnnotations& sky = *notes.Sky();
        shown = Json{{"ArcsecPerPixel", notes.ArcsecPerPixel()},
                     {"Sky", Json{{"SensorWidth", sky.SensorWidth},
                                  {"SensorHeight", sky.SensorHeight},
                                  {"Objects", sky.Objects.size()},
                                  {"Stars", sky.Stars.size()},
                                  {"Grid", sky.Grid.size()},
                                  {"Constellations", sky.Constellations.size()}}}};
    }
    result["Notes"] = shown;
    Json drawn = nullptr;
    if (const std::optional<app::SkyNotes> now = notes.NotesNow()) {
        // As large as the whole picture, so that the positions reported are picture pixels. A new
        // QImage holds undefined memory, which is why it is filled before drawing.
        QImage picture(editor.ImageWidth(), editor.ImageHeight(), QImage::Format_ARGB32_Premultiplied);
        // 3780 dots per metre are about 96 per inch (3780 × 0.0254 = 96.01). Set explicitly, the
        // figure keeps text sized in points from depending on the screen in use.
        picture.setDotsPerMeterX(3780);
        picture.setDotsPerMeterY(3780);
        picture.fill(Qt::transparent);
        app::PictureAnnotations::Drawn placed;
        {
            // The block destroys the painter, and so ends the painting, before the picture is
            // written.
            QPainter painter(&picture);
            // Draw reports what it placed through the last argument, and the marks, labels, scale
            // bar and compass of the reply are read from that.
            app::PictureAnnotations::Draw(painter, *now, QRectF(0, 0, picture.width(), picture.height()),
                                          app::PictureFrame::TypefaceOf(QString::fromStdString(now->Font), false),
                                          &placed);
        }
        Json marks = Json::array();
        for (const auto& mark : placed.Marks) {
            marks.push_back(Json{{"Kind", mark.Kind},
                                 {"Text", mark.Text},
                                 {"X", mark.At.x()},
                                 {"Y", mark.At.y()},
                                 {"R", mark.Radius}});
        }
        Json labels = Json::array();
        for (const auto& label : placed.Labels) {
            labels.push_back(Json{{"Kind", label.Kind}, {"Text", label.Text}, {"Box", Box(label.Box)}});
        }
        drawn = Json{{"Marks", marks},
                     {"Labels", labels},
                     {"ScaleBar", placed.ScaleBar ? Json{{"Arcsec", placed.ScaleBar->Arcsec},
                                                          {"Pixels", placed.ScaleBar->Pixels},
                                                          {"Text", placed.ScaleBar->Text.toStdString()}}
                                                  : Json(nullptr)},
                     {"Compass", placed.Compass}};
        if (options.contains("--png")) {
            WritePng(picture, options.at("--png"));
        }
    }
    result["Drawn"] = drawn;
    return result;
}

Json Wait(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        RefuseUsage();
    }
    const double seconds = Number(args[0]);
    // A negative number becomes 0 and is over at once. IdleLimit caps the wait, so "wait 900"
    // comes back after 600 seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, seconds));
    session.WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, IdleLimit);
    return State(session);
}

Json Close(Session& session, const Arguments& args) {
    if (!args.empty()) {
        RefuseUsage();
    }
    app::EditorViewModel& editor = OpenEditor(session);
    // Cancelling spares the wait for a long operation to finish, and waiting for idle keeps the
    // model from being deleted under work that still uses it.
    editor.Cancel();
    WaitIdle(session, editor);
    // Just the model goes; the editor session stays for the next opening. The reply cannot come
    // from State, which throws without a model.
    session.Editor->Editor.reset();
    return Json{{"Closed", true}};
}

} // namespace

Json RunEditor(Session& session, const Arguments& args) {
    if (args.empty()) {
        RefuseUsage();
    }
    const std::string& what = args[0];
    // Copies the words after the first, so each function counts its own arguments from 0.
    const Arguments rest(args.begin() + 1, args.end());
    if (what == "open") {
        return Open(session, rest);
    }
    // With extra words this test fails and the command runs on to the refusal at the end.
    if (what == "state" && rest.empty()) {
        return State(session);
    }
    if (what == "set") {
        return Set(session, rest);
    }
    if (what == "curve") {
        return Curve(session, rest);
    }
    if (what == "layer") {
        return Layer(session, rest);
    }
    if (what == "reset") {
        return Reset(session, rest);
    }
    if (what == "default") {
        return Default(session, rest);
    }
    if (what == "fold") {
        return Fold(session, rest);
    }
    if (what == "undo" || what == "redo" || what == "goto") {
        // A function that serves several words is given the word too, to tell them apart.
        return Move(session, rest, what);
    }
    if (what == "look") {
        return Look(session, rest);
    }
    if (what == "preview") {
        return Preview(session, rest);
    }
    if (what == "view") {
        return View(session, rest);
    }
    if (what == "pointer") {
        return Pointer(session, rest);
    }
    if (what == "compare") {
        return Compare(session, rest);
    }
    if (what == "save" || what == "save-layers" || what == "save-stacks") {
        return Save(session, rest, what);
    }
    if (what == "copy") {
        return Copy(session, rest);
    }
    if (what == "crop-inset" || what == "auto-trim" || what == "full-frame" || what == "crop-turn") {
        return CropBoxChange(session, rest, what);
    }
    if (what == "apply-crop" || what == "orient" || what == "rotate-by-angle") {
        return Reshape(session, rest, what);
    }
    if (what == "sharpen" || what == "denoise" || what == "remove-stars" || what == "merge-stars" ||
        what == "drop-stars" || what == "remove-gradient" || what == "calibrate-colours") {
        return Tool(session, rest, what);
    }
    if (what == "stars-from") {
        return StarsFrom(session, rest);
    }
    if (what == "pick-background") {
        return PickBackground(session, rest);
    }
    if (what == "stamp-source" || what == "stamp" || what == "stamp-heal" || what == "resize-stamp") {
        return Stamp(session, rest, what);
    }
    if (what == "logo") {
        return Logo(session, rest);
    }
    if (what == "frame") {
        return Frame(session, rest);
    }
    if (what == "annotations") {
        return Annotations(session, rest);
    }
    if (what == "wait") {
        return Wait(session, rest);
    }
    if (what == "open-project") {
        return OpenProject(session, rest);
    }
    if (what == "save-project") {
        return SaveProject(session, rest);
    }
    if (what == "closing") {
        return Closing(session, rest);
    }
    if (what == "recovery") {
        return Recovery(session, rest);
    }
    if (what == "close") {
        return Close(session, rest);
    }
    // Unknown words end here, and as RefuseUsage does not return, no return statement is needed.
    RefuseUsage();
}

} // namespace halvorn::hvvm
