/*
 * Paints one of the display panel's two histograms into a PNG and reports where its marks fall.
 * The arguments are read first, then the command waits until the preview is drawn, because the
 * bins are taken from that panel. The same plot and width go to the painting and to LinesOf, so
 * the reported positions belong to the picture written.
 */
#include "Commands.h"

#include "services/HistogramPicture.h"
#include "viewmodels/owner/MainViewModel.h"

#include <QImage>
#include <QPainter>

#include <charconv>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace halvorn::hvvm {
namespace {

constexpr int DefaultWidth = 280; // the display panel's plots: 300 less the panel's padding
constexpr int DefaultHeight = 76;
constexpr int LargestSide = 8192;

// from_chars takes no leading space or plus sign and stops at the first character that is no
// digit, so "280px" is refused because stop is not the end. A number too large for int comes back
// as an error. The message spells out 8192 and has to change along with LargestSide.
int SideOf(const std::string& text, const std::string& usage) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > LargestSide) {
        throw std::invalid_argument(usage + " (W and H: whole numbers from 1 to 8192)");
    }
    return value;
}

std::vector<int> Bins(const QVariantList& values) {
    std::vector<int> bins;
    for (const QVariant& value : values) {
        // A value that cannot be read as a number counts as 0, which keeps the other bins in their
        // places.
        bins.push_back(value.toInt());
    }
    return bins;
}

// A mark that is not drawn is written as null, not as position 0, which is a real place on the
// plot.
Json Line(std::optional<double> x) {
    return x ? Json(*x) : Json(nullptr);
}

} // namespace

Json RunHistogramPlot(Session& session, const Arguments& args) {
    const std::string usage = "usage: hvvm histogram-plot OUT.png [--width W] [--height H] [--stretched]";
    // The output path must come first, so a flag in its place is not taken for a file name.
    if (args.empty() || args[0].starts_with("--")) {
        throw std::invalid_argument(usage);
    }
    const std::filesystem::path out = args[0];
    int width = DefaultWidth;
    int height = DefaultHeight;
    bool stretched = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--width" && i + 1 < args.size()) {
            width = SideOf(args[++i], usage);
        } else if (args[i] == "--height" && i + 1 < args.size()) {
            height = SideOf(args[++i], usage);
        } else if (args[i] == "--stretched") {
            stretched = true;
        } else {
            throw std::invalid_argument(usage);
        }
    }
    auto& vm = session.ViewModel;
    if (!session.WaitUntil([&] { return !vm.Preview()->IsRenderingPreview(); })) {
        throw std::runtime_error("hvvm: the picture was not drawn in time");
    }
    session.Settle();
    const app::PreviewPanel& preview = *vm.Preview();
    // The two plots of the display panel: the file's values with the stretch's marks, or the stretched picture.
    app::HistogramPicture::Plot plot;
    // Only the file's values carry marks; the stretched plot leaves them at the Plot's defaults
    // and adds the channels instead.
    if (stretched) {
        plot.Counts = Bins(preview.HistogramStretched());
        for (const QVariant& channel : preview.HistogramChannels()) {
            plot.Channels.push_back(Bins(channel.toList()));
        }
    } else {
        plot = {.Counts = Bins(preview.HistogramRaw()),
                .Black = preview.HistogramBlack(),
                .Mid = preview.HistogramMid(),
                .White = preview.HistogramWhite(),
                .Sky = preview.HistogramSky()};
    }
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is cleared before anything is painted over it.
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved, so that all painting is finished
        // by then.
        QPainter painter(&image);
        app::HistogramPicture::Paint(painter, QSizeF(width, height), plot, session.Night);
    }
    SavePng(image, out.string());
    const auto lines = app::HistogramPicture::LinesOf(plot, width);
    // With three channels Bins is the length of the first one, otherwise that of the combined
    // counts.
    return {{"Path", out.string()},
            {"Width", width},
            {"Height", height},
            {"Bins", plot.Channels.size() == 3 ? plot.Channels.front().size() : plot.Counts.size()},
            {"Channels", plot.Channels.size()},
            {"BlackX", Line(lines.Black)},
            {"MidX", Line(lines.Mid)},
            {"WhiteX", Line(lines.White)},
            {"SkyX", Line(lines.Sky)}};
}

} // namespace halvorn::hvvm
