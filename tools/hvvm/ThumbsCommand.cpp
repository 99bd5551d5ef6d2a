/*
 * Measures thumbnail loading: it asks for the pictures of the first N shown rows in the way
 * scrolling would, waits until the loader has no work left, and reports the loader's counts. With
 * a directory given it also saves the pictures as PNG files.
 */
#include "Commands.h"

#include "viewmodels/common/FrameImages.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QImage>

#include <filesystem>
#include <stdexcept>

namespace halvorn::hvvm {

namespace {

// The rows a list shows at once while it scrolls.
constexpr std::size_t VisibleRows = 20;

} // namespace

Json RunThumbs(Session& session, const Arguments& args) {
    auto& vm = session.ViewModel;
    // Zero also stands for "not given", so "--rows 0" and a missing option both end in the usage
    // error.
    std::size_t count = 0;
    std::string png;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rows" && i + 1 < args.size()) {
            count = std::stoul(args[++i]);
        } else if (args[i] == "--png" && i + 1 < args.size()) {
            png = args[++i];
        } else {
            throw std::invalid_argument("usage: hvvm thumbs --rows N [--png DIR]");
        }
    }
    app::FrameImages* loader = vm.Frames()->Thumbnails();
    if (count == 0 || loader == nullptr) {
        throw std::invalid_argument("usage: hvvm thumbs --rows N [--png DIR]");
    }
    const auto& shown = vm.Frames()->ShownRows().Items();
    // Asking for 50 rows when 30 are shown gives 30, which is also the "Rows" value answered.
    const std::size_t rows = std::min(count, shown.size());
    // Scrolled top to bottom a screenful at a time: each row drawn asks for its pictures.
    for (std::size_t first = 0; first < rows; first += VisibleRows) {
        // With 50 rows the blocks are 0 to 19, 20 to 39 and 40 to 49; the inner limit keeps the
        // last block from running past the end.
        for (std::size_t i = first; i < std::min(rows, first + VisibleRows); ++i) {
            // The returned image is dropped here, since the call is made for the request it
            // causes.
            shown[i]->Thumbnail();
        }
        session.Settle();
    }
    const auto idle = [&] {
        const auto counts = loader->Counted();
        // Both counts must be zero, because an empty queue can still leave pictures in flight.
        return counts.Queued == 0 && counts.InFlight == 0;
    };
    if (!session.WaitUntil(idle, std::chrono::minutes(10))) {
        throw std::runtime_error("hvvm: the thumbnails were not drawn in time");
    }
    loader->ApplyFinished();
    session.Settle();
    int written = 0;
    if (!png.empty()) {
        std::filesystem::create_directories(png);
        for (std::size_t i = 0; i < rows; ++i) {
            const QImage thumbnail = shown[i]->Thumbnail();
            // Only the file's name without its last extension is kept: "night/M31_001.fits"
            // becomes "M31_001.png".
            const auto name = std::filesystem::path(shown[i]->Result().Path).stem().string() + ".png";
            // Rows without a picture and failed saves are passed over, so "Written" can be lower
            // than "Rows".
            if (!thumbnail.isNull() &&
                thumbnail.save(QString::fromStdString((std::filesystem::path(png) / name).string()))) {
                ++written;
            }
        }
    }
    // Counted again, as the values seen by the idle check date from before ApplyFinished.
    const auto counts = loader->Counted();
    return {{"Rows", rows},
            {"Loaded", counts.Loaded},
            {"Queued", counts.Queued},
            {"HeldThumbnails", counts.HeldThumbnails},
            {"HeldProfiles", counts.HeldProfiles},
            {"Dropped", counts.Dropped},
            {"Released", counts.Released},
            {"Written", written}};
}

} // namespace halvorn::hvvm
