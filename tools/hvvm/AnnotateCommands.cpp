/*
 * Operates the annotate view from the command line: opening a picture, setting its options,
 * choosing insets, and showing, saving, copying or clearing the result. The view works in the
 * background, so the commands wait until it is idle before they read its state, and those that
 * need a finished picture also wait before they start. Nearly all of them answer with the same
 * state object; the layout command returns the computed inset layout instead.
 */
#include "Commands.h"

#include "decoders/ClipboardPictures.h"
#include "decorations/ObjectInsets.h"
#include "viewmodels/annotate/AnnotateViewModel.h"
#include "viewmodels/annotate/InsetChoice.h"
#include "viewmodels/editor/EditorFrame.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QMetaProperty>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace halvorn::hvvm {
namespace {

app::AnnotateViewModel& Annotate(Session& session) {
    return *session.ViewModel.Annotate();
}

// Idle means neither Busy nor Drawing. Testing only one of them could let a command read the state
// while the other kind of work is still changing it. Ten minutes without reaching idle is an
// error.
void WaitIdle(Session& session) {
    app::AnnotateViewModel& model = Annotate(session);
    if (!session.WaitUntil([&] { return !model.Busy() && !model.Drawing(); }, std::chrono::minutes(10))) {
        throw std::runtime_error("The annotate view did not become idle.");
    }
    session.Settle();
}

// The position of an entry in InsetObjects is the N that annotate-set expects in
// InsetObjects.N.Chosen, since both go through InsetChoices in the same order.
Json StateJson(Session& session) {
    app::AnnotateViewModel& model = Annotate(session);
    Json objects = Json::array();
    for (const app::InsetChoice* choice : model.InsetChoices()) {
        objects.push_back(Json{{"Name", choice->Name().toStdString()},
                               {"Detail", choice->Detail().toStdString()},
                               {"Chosen", choice->Chosen()},
                               {"X", choice->Mark().X},
                               {"Y", choice->Mark().Y}});
    }
    // May be empty, in which case the full size is reported as 0 by 0. ScaleArcsec is null unless
    // the picture is solved, so it cannot be mistaken for a real scale.
    const auto full = model.FullPicture();
    return Json{{"HasPicture", model.HasPicture()},
                {"Busy", model.Busy()},
                {"Solved", model.Solved()},
                {"Note", model.Note().toStdString()},
                {"NoteIsError", model.NoteIsError()},
                {"FileName", model.FileName().toStdString()},
                {"SuggestedName", model.SuggestedName().toStdString()},
                {"CanSave", model.CanSave()},
                {"CanClose", model.CanClose()},
                {"PictureWidth", full ? full->width() : 0},
                {"PictureHeight", full ? full->height() : 0},
                {"ShownWidth", model.Picture().width()},
                {"ShownHeight", model.Picture().height()},
                {"ScaleArcsec", model.Solved() ? Json(model.ArcsecPerPixel()) : Json(nullptr)},
                {"InsetObjects", objects}};
}

int Milliseconds(const std::string& text) {
    std::size_t used = 0;
    // The negative start value catches empty text: stoi throws, used is 0 and equals the text's
    // size, and only value < 0 still rejects it.
    int value = -1;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // All characters must have been read. "250" uses 3 of 3 and passes; "250ms" uses 3 of 5 and is
    // refused, as is "-5" for its sign.
    if (used != text.size() || value < 0) {
        throw std::invalid_argument("--cancel-after-ms takes a whole number of milliseconds, not '" + text + "'.");
    }
    return value;
}

// One member set from text: an option by its name, a colour by its name, an offered object's tick.
void SetMember(app::AnnotateViewModel& model, const std::string& name, const std::string& text) {
    const QString value = QString::fromStdString(text);
    constexpr std::string_view ObjectsPrefix = "InsetObjects.";
    // Tested ahead of the general member names, because "InsetObjects." also begins with "Inset"
    // and would otherwise be looked up as a property.
    if (name.starts_with(ObjectsPrefix)) {
        const std::string rest = name.substr(ObjectsPrefix.size());
        // For "InsetObjects.2.Chosen" the rest is "2.Chosen", the dot is at 1, the index is 2 and
        // the text after the dot must be exactly "Chosen".
        const auto dot = rest.find('.');
        std::size_t index = 0;
        try {
            index = std::stoul(rest.substr(0, dot));
        } catch (const std::exception&) {
            // A number that cannot be read becomes one past the last object, so the range check
            // below reports it with the same message.
            index = model.InsetChoices().size();
        }
        // The missing dot must be tested first: npos + 1 wraps round to 0, and the comparison
        // would then look at the whole rest.
        if (dot == std::string::npos || rest.substr(dot + 1) != "Chosen" ||
            index >= static_cast<std::size_t>(model.InsetChoices().size())) {
            throw std::invalid_argument("'" + name + "' names no offered object's Chosen (InsetObjects.N.Chosen).");
        }
        if (text != "true" && text != "false") {
            throw std::invalid_argument(name + " takes true or false, not '" + text + "'.");
        }
        model.InsetChoices()[static_cast<qsizetype>(index)]->SetChosen(text == "true");
        return;
    }
    // These two are given by colour name but set by index, so they are translated here and do not
    // reach the property lookup.
    if (name == "NotesMarkColour" || name == "NotesTextColour") {
        const std::optional<int> index = app::EditorFrame::IndexOfChoice(value);
        if (!index) {
            throw std::invalid_argument("'" + text + "' is not one of the colours.");
        }
        name == "NotesMarkColour" ? model.SetNotesMarkColourIndex(*index) : model.SetNotesTextColourIndex(*index);
        return;
    }
    // Keeps the command to the view's Notes and Inset members, even where another property would
    // be writable.
    if (!(name.starts_with("Notes") || name.starts_with("Inset"))) {
        throw std::invalid_argument("'" + name + "' is no Notes or Inset member of the annotate view.");
    }
    const QMetaObject* meta = model.metaObject();
    const int at = meta->indexOfProperty(name.c_str());
    // An unknown name gives -1, which has to be ruled out before the property is asked whether it
    // can be written.
    if (at < 0 || !meta->property(at).isWritable()) {
        throw std::invalid_argument("The annotate view has no member " + name + " to set.");
    }
    const QMetaProperty property = meta->property(at);
    QVariant converted;
    bool read = true;
    switch (property.metaType().id()) {
    case QMetaType::Bool:
        // Compared by hand so that only "true" and "false" pass; Qt's own conversion would take a
        // word like "yes" as true.
        read = text == "true" || text == "false";
        converted = text == "true";
        break;
    case QMetaType::Int:
        converted = value.toInt(&read);
        break;
    case QMetaType::Double:
        converted = value.toDouble(&read);
        break;
    default:
        // Other types get the text itself, and write reports whether it could be converted.
        converted = value;
        break;
    }
    // A value that could not be read is never written, so the member keeps its old value.
    if (!read || !property.write(&model, converted)) {
        throw std::invalid_argument(name + " does not take '" + text + "'.");
    }
}

void WriteShownPng(const QImage& image, const std::string& path) {
    if (image.isNull()) {
        throw std::runtime_error("hvvm: could not write " + path + ": no picture is shown.");
    }
    SavePng(image, path);
}

} // namespace

Json RunAnnotateOpen(Session& session, const Arguments& args) {
    std::optional<int> cancelAfter;
    Arguments files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--cancel-after-ms" && i + 1 < args.size()) {
            cancelAfter = Milliseconds(args[++i]);
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 1) {
        throw std::invalid_argument("usage: hvvm annotate-open FILE [--cancel-after-ms N]");
    }
    app::AnnotateViewModel& model = Annotate(session);
    model.LoadAsync(QString::fromStdString(files[0]));
    std::optional<double> cancelledMs;
    if (cancelAfter) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(*cancelAfter);
        // Ends at whichever comes first, the end of the load or the moment to cancel.
        session.WaitUntil([&] { return !model.Busy() || std::chrono::steady_clock::now() >= until; });
        // The load may have finished in time, and then nothing is cancelled. With 200 ms asked for
        // and a load of 120 ms, the picture stays and CancelledMs is null.
        if (model.Busy() && model.CanClose()) {
            const auto asked = std::chrono::steady_clock::now();
            model.Clear();
            session.WaitUntil([&] { return !model.Busy(); });
            // Measures from the request until the view is no longer busy, not from the start of
            // the load.
            cancelledMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
        }
    }
    WaitIdle(session);
    Json state = StateJson(session);
    // The key appears only when cancelling was asked for.
    if (cancelAfter) {
        state["CancelledMs"] = cancelledMs ? Json(*cancelledMs) : Json(nullptr);
    }
    return state;
}

Json RunAnnotateSet(Session& session, const Arguments& args) {
    // An odd number of words is refused before anything is set. A bad value further on throws
    // after the pairs before it have taken effect.
    if (args.empty() || args.size() % 2 != 0) {
        throw std::invalid_argument("usage: hvvm annotate-set NAME VALUE [NAME VALUE...]");
    }
    for (std::size_t i = 0; i < args.size(); i += 2) {
        SetMember(Annotate(session), args[i], args[i + 1]);
    }
    WaitIdle(session);
    return StateJson(session);
}

Json RunAnnotatePreset(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm annotate-preset NAME");
    }
    Annotate(session).ApplyInsetPreset(QString::fromStdString(args[0]));
    WaitIdle(session);
    return StateJson(session);
}

Json RunAnnotateChoose(Session& session, const Arguments& args) {
    if (args.size() != 1 || (args[0] != "all" && args[0] != "none")) {
        throw std::invalid_argument("usage: hvvm annotate-choose all|none");
    }
    // The check above leaves only "all" and "none", so false here means "none".
    Annotate(session).ChooseAllInsets(args[0] == "all");
    WaitIdle(session);
    return StateJson(session);
}

Json RunAnnotateShow(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm annotate-show OUT.png");
    }
    WaitIdle(session);
    // Writes the picture as shown, whose size can differ from the full one; the state reports
    // both.
    WriteShownPng(Annotate(session).Picture(), args[0]);
    return StateJson(session);
}

Json RunAnnotateSave(Session& session, const Arguments& args) {
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm annotate-save OUT");
    }
    // The first wait lets pending drawing finish so that the save starts from a settled view; the
    // second waits for the save itself.
    WaitIdle(session);
    Annotate(session).SaveAsync(QString::fromStdString(args[0]));
    WaitIdle(session);
    return StateJson(session);
}

Json RunAnnotateCopy(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm annotate-copy");
    }
    WaitIdle(session);
    // The clipboard is the application's; the window only says there is somewhere to paste.
    QWindow window;
    // Filled in by the callback, which holds it and the window by reference, so the wait below has
    // to come before either goes out of scope. It stays empty when nothing was put on the
    // clipboard, and both sizes are then null.
    std::optional<QSize> copied;
    Annotate(session).CopyAsync([&](const QImage& bitmap) {
        copied = app::ClipboardPictures::Put(&window, bitmap);
        return copied;
    });
    WaitIdle(session);
    Json state = StateJson(session);
    state["ClipboardWidth"] = copied ? Json(copied->width()) : Json(nullptr);
    state["ClipboardHeight"] = copied ? Json(copied->height()) : Json(nullptr);
    return state;
}

Json RunAnnotateClear(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm annotate-clear");
    }
    // No wait goes before this, unlike save and copy, so the clear is requested even while the
    // view is working.
    Annotate(session).Clear();
    WaitIdle(session);
    return StateJson(session);
}

Json RunAnnotateLayout(Session& session, const Arguments& args) {
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm annotate-layout");
    }
    WaitIdle(session);
    app::AnnotateViewModel& model = Annotate(session);
    const auto insets = model.InsetsNow();
    const auto full = model.FullPicture();
    // Without insets or a full picture there is nothing to lay out, and the answer is a null
    // Layout, not an error.
    if (!insets || !full) {
        return Json{{"Layout", nullptr}};
    }
    // Laid out for the full picture's size, so the positions do not depend on the size shown.
    return InsetLayoutJson(app::ObjectInsets::Layout(full->width(), full->height(), insets->Marks, insets->Style));
}

} // namespace halvorn::hvvm
