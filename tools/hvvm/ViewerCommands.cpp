/*
 * Drives the picture viewer: drawing and saving the preview, setting the stretch, pinning a
 * reference frame, aligning it for blinking, and fetching frames ahead for playing. The commands
 * change the preview panel or the selected row, wait for the work this starts, and only then read
 * the answer. WaitForViewer is that wait for all but the play command, which waits for its
 * prefetch instead. ViewerJson gives the preview and stretch commands the same full answer.
 */
#include "Commands.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QImage>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

// The whole argument read as a number, or the usage as the error.
template <typename Number> Number NumberOf(const std::string& text, const char* usage) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Both tests are needed: "0.5x" reads as 0.5 without an error but stops at the "x", and a
    // number out of range stops at the end but sets the error.
    if (error != std::errc() || stop != end) {
        throw std::invalid_argument(usage);
    }
    return value;
}

// Waits for the drawing and for the work on the reference, since a command can start either, and
// settles the session afterwards.
void WaitForViewer(Session& session) {
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Preview()->IsRenderingPreview() && !vm.Preview()->IsWorkingOnReference(); })) {
        throw std::runtime_error("hvvm: the picture was not drawn in time");
    }
    session.Settle();
}

// A mark of the histogram, or null where it has none.
Json Mark(double fraction) {
    // JSON has no number for NaN or infinity, so a mark that is not finite is written as null.
    return std::isfinite(fraction) ? Json(fraction) : Json(nullptr);
}

Json OpticsJson(const app::MainViewModel& vm) {
    Json tiles = Json::array();
    for (const auto& tile : vm.Preview()->RegionTiles()) {
        tiles.push_back(Text(tile.Label));
    }
    // Stays null when there is no field map, so the key is present in every answer.
    Json map = nullptr;
    if (const auto& field = vm.Preview()->FieldMap()) {
        map = {{"Cols", field->Cols}, {"Rows", field->Rows}, {"MedianFwhm", field->MedianFwhm}, {"Text", field->Text}};
    }
    return {{"HasOptics", vm.Preview()->HasOptics()},
            {"OpticsCaption", Text(vm.Preview()->OpticsCaption())},
            {"RegionTiles", tiles},
            {"FieldMap", map}};
}

Json ViewerJson(app::MainViewModel& vm) {
    // Copied once, so that the four counters at the end of the answer belong to the same moment.
    const auto counts = vm.Preview()->PreviewCounts();
    Json viewer = {{"PreviewCaption", Text(vm.Preview()->PreviewCaption())},
                   {"SelectedReasons", Text(vm.Frames()->SelectedReasons())},
                   {"StarProfileCaption", Text(vm.Preview()->StarProfileCaption())},
                   {"HasStarProfile", !vm.Preview()->StarProfile().isNull()},
                   {"Width", vm.Preview()->Preview().width()},
                   {"Height", vm.Preview()->Preview().height()},
                   {"Stretch", Text(vm.Preview()->CurrentStretch().ToString())},
                   {"StretchIsAuto", vm.Preview()->StretchIsAuto()},
                   {"StretchStrengthText", Text(vm.Preview()->StretchStrengthText())},
                   {"StretchBlackText", Text(vm.Preview()->StretchBlackText())},
                   {"StretchWhiteText", Text(vm.Preview()->StretchWhiteText())},
                   {"StretchNote", Text(vm.Preview()->StretchNote())},
                   {"HistogramCaption", Text(vm.Preview()->HistogramCaption())},
                   {"HistogramRangeText", Text(vm.Preview()->HistogramRangeText())},
                   {"HistogramBlack", Mark(vm.Preview()->HistogramBlack())},
                   {"HistogramMid", Mark(vm.Preview()->HistogramMid())},
                   {"HistogramWhite", Mark(vm.Preview()->HistogramWhite())},
                   {"HistogramSky", Mark(vm.Preview()->HistogramSky())},
                   {"HistogramHasFile", vm.Preview()->HistogramHasFile()},
                   {"HistogramStretchedLabel", Text(vm.Preview()->HistogramStretchedLabel())},
                   {"Requested", counts.Requested},
                   {"Rendered", counts.Rendered},
                   {"Applied", counts.Applied},
                   {"Restretched", counts.Restretched}};
    // The optics entries are merged in at the same level and are not nested under a key of their
    // own.
    viewer.update(OpticsJson(vm));
    return viewer;
}

// Throws when the path has no row, so callers can use the returned pointer without testing it.
app::FrameRow* RowOf(app::MainViewModel& vm, const std::string& path) {
    app::FrameRow* row = vm.Frames()->RowOf(QString::fromStdString(path));
    if (row == nullptr) {
        throw std::invalid_argument("hvvm: no row for " + path);
    }
    return row;
}

} // namespace

Json RunPreview(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    std::string png;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else if (args[i] == "--full") {
            // Takes effect while the arguments are still being read, ahead of the wait below, so
            // that the wait covers the drawing this causes.
            vm.Preview()->SetFullResolution(true);
        } else {
            throw std::invalid_argument("usage: hvvm preview [--png OUT] [--full]");
        }
    }
    WaitForViewer(session);
    // The tests run from left to right, and saving is tried only with a file name and a picture
    // present. Having no picture is not an error: the answer then comes back without a file
    // written.
    if (!png.empty() && !vm.Preview()->Preview().isNull() && !vm.Preview()->Preview().save(QString::fromStdString(png), "PNG")) {
        throw std::runtime_error("hvvm: could not write " + png);
    }
    return ViewerJson(vm);
}

Json RunStretch(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm stretch auto|WHITE (the white slider, 0 to 1)");
    }
    if (args[0] == "auto") {
        vm.Preview()->ResetStretch();
    } else {
        const double slider =
            NumberOf<double>(args[0], "usage: hvvm stretch auto|WHITE (the white slider, a number from 0 to 1)");
        // Written as a negated "inside the range" because from_chars also reads "nan". Both
        // comparisons are false for it, so it is refused here; a test for below 0 or above 1 would
        // let it through.
        if (!(slider >= 0 && slider <= 1)) {
            throw std::invalid_argument("hvvm: the white slider goes from 0 to 1");
        }
        vm.Preview()->SetStretchWhite(slider);
    }
    WaitForViewer(session); // through the redraw's 40 ms wait
    return ViewerJson(vm);
}

Json RunReference(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 1) {
        throw std::invalid_argument("usage: hvvm reference PATH|best|clear");
    }
    // Lets drawing that is already under way finish before the reference is changed.
    WaitForViewer(session);
    if (args[0] == "clear") {
        vm.Preview()->ClearReference();
    } else if (args[0] == "best") {
        vm.Preview()->PinBest();
    } else {
        // The frame is shown and pinned, then the selection goes back to where it was.
        app::FrameRow* selected = vm.Frames()->SelectedRow();
        // RowOf throws for an unknown path before SetSelectedRow is called, so the selection is
        // then left as it was.
        vm.Frames()->SetSelectedRow(RowOf(vm, args[0]));
        // SetReference is called only after the newly selected frame has been drawn; without this
        // wait the earlier picture could still be in the viewer.
        WaitForViewer(session);
        vm.Preview()->SetReference();
        vm.Frames()->SetSelectedRow(selected);
    }
    // Covers the work on the reference and, after a path was given, the redraw of the row that was
    // selected before.
    WaitForViewer(session);
    return {{"ReferencePath", Text(vm.Preview()->ReferencePathText())},
            {"ReferenceLabel", Text(vm.Preview()->ReferenceLabel())},
            {"ReferenceWidth", vm.Preview()->ReferencePreview().width()},
            {"Status", Text(vm.StatusBar()->Status())}};
}

Json RunBlink(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (!args.empty()) {
        throw std::invalid_argument("usage: hvvm blink");
    }
    WaitForViewer(session);
    vm.Preview()->AlignReference();
    // The alignment text and the matrix are read only after the work on the reference has ended.
    WaitForViewer(session);
    Json result{{"BlinkAlignText", Text(vm.Preview()->BlinkAlignText())}, {"ReferenceLabel", Text(vm.Preview()->ReferenceLabel())}};
    // Without an alignment the "Matrix" key is left out altogether and is not set to null.
    if (const auto& matrix = vm.Preview()->ReferenceAlign()) {
        // In Qt's order a point maps to x' = m11*x + m21*y + dx and y' = m12*x + m22*y + dy. No
        // movement at all would read 1, 0, 0, 1, 0, 0.
        result["Matrix"] = {matrix->m11(), matrix->m12(), matrix->m21(), matrix->m22(), matrix->dx(), matrix->dy()};
    }
    return result;
}

Json RunPlay(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    if (args.size() != 3 || args[1] != "--count") {
        throw std::invalid_argument("usage: hvvm play PATH --count N");
    }
    app::FrameRow* row = RowOf(vm, args[0]);
    // The count is read as an int, so "2.5" stops at the point and gives the usage error.
    vm.Preview()->PrefetchAround(row, NumberOf<int>(args[2], "usage: hvvm play PATH --count N (a whole number)"));
    if (!session.WaitUntil([&] { return !vm.Preview()->IsPrefetching(); })) {
        throw std::runtime_error("hvvm: the frames were not fetched in time");
    }
    session.Settle();
    Json cached = Json::array();
    // Read from the picture store itself after the fetch, in the store's order, so the list shows
    // what is held and not merely what was asked for.
    for (const auto& path : vm.Preview()->PlayPictures().Order()) {
        cached.push_back(path);
    }
    return {{"Cached", cached}, {"Signature", Text(vm.Preview()->RenderSignature())}};
}

} // namespace halvorn::hvvm
