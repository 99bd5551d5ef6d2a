/*
 * Works out where an object's close-ups go around a picture of a given size and reports it as
 * JSON, without drawing anything or touching the session. The marks are read from a JSON file, put
 * in order for the style's side and laid out in that order. Each is then mapped from sensor pixels
 * onto the canvas, using the picture rectangle and unit of the finished layout, so the layout has
 * to come first.
 */
#include "Commands.h"

#include "decorations/ObjectInsets.h"
#include "decorations/PictureFrame.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace halvorn::hvvm {
namespace {

// stoi stops at the first character that does not fit, so the count used is compared with the
// length: "12px" uses 2 of 4 and is refused. Text without a number, or one too large, throws and
// leaves value at 0. For empty text both lengths are 0, and the lower bound of 1 is what refuses
// it.
int WholeNumber(const std::string& text, const char* what) {
    std::size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || value < 1 || value > 1'000'000) {
        throw std::invalid_argument(std::string(what) + " is a whole number from 1 to 1000000, not '" + text + "'.");
    }
    return value;
}

// Fields left out become empty or 0. One of these five that is present with the wrong type throws,
// while the three optional ones below are skipped when null or of another type.
DsoMark MarkOf(const Json& entry) {
    DsoMark mark{.Label = entry.value("Label", std::string()),
                 .X = entry.value("X", 0.0),
                 .Y = entry.value("Y", 0.0),
                 .SizePx = entry.value("SizePx", 0.0),
                 .MajorArcmin = entry.value("MajorArcmin", 0.0)};
    if (entry.contains("Detail") && entry["Detail"].is_string()) {
        mark.Detail = entry["Detail"].get<std::string>();
    }
    if (entry.contains("CommonName") && entry["CommonName"].is_string()) {
        mark.CommonName = entry["CommonName"].get<std::string>();
    }
    if (entry.contains("Magnitude") && entry["Magnitude"].is_number()) {
        mark.Magnitude = entry["Magnitude"].get<double>();
    }
    // Only the outline's count matters to the close-ups.
    mark.Outline.resize(entry.value("OutlinePoints", std::size_t{0}));
    return mark;
}

std::vector<DsoMark> ReadMarks(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("Could not read " + path + ".");
    }
    Json marks;
    // Broken JSON is reported as a bad argument with the path in front, apart from the run-time
    // error of a file that cannot be opened.
    try {
        marks = Json::parse(in);
    } catch (const Json::parse_error& error) {
        throw std::invalid_argument(path + " is not JSON: " + error.what());
    }
    // An empty list is refused as well, so the ordering and layout get at least one mark.
    if (!marks.is_array() || marks.empty()) {
        throw std::invalid_argument(path + " holds no marks: give a list of at least one.");
    }
    std::vector<DsoMark> read;
    for (const Json& entry : marks) {
        if (!entry.is_object()) {
            throw std::invalid_argument(path + ": every mark is an object.");
        }
        read.push_back(MarkOf(entry));
    }
    return read;
}

} // namespace

Json InsetRectJson(const app::InsetRect& rect) {
    // The four numbers are edges in the order left, top, right, bottom, not a corner with a width
    // and height.
    return Json::array({rect.Left, rect.Top, rect.Right, rect.Bottom});
}

Json InsetLayoutJson(const app::InsetLayout& layout) {
    Json tiles = Json::array();
    for (const app::InsetRect& tile : layout.Tiles) {
        tiles.push_back(InsetRectJson(tile));
    }
    return Json{{"Width", layout.Width},         {"Height", layout.Height},
                {"Picture", InsetRectJson(layout.Picture)}, {"Panel", InsetRectJson(layout.Panel)},
                {"Tiles", tiles},                {"Caption", layout.Caption},
                {"Heading", InsetRectJson(layout.Heading)}, {"Unit", layout.Unit}};
}

Json RunInsetsLayout(Session& /*session*/, const Arguments& args) {
    Arguments sides;
    std::string marksPath;
    app::InsetStyle style;
    // Put in before the arguments are read, so it is only a starting value and does not overwrite
    // what a --set changes.
    style.Font = app::PictureFrame::FirstFound(app::PictureFrame::SansFonts()).toStdString();
    std::optional<std::pair<int, int>> sensor;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--marks" && i + 1 < args.size()) {
            marksPath = args[++i];
        } else if (args[i] == "--set" && i + 1 < args.size()) {
            const std::string& pair = args[++i];
            const auto equals = pair.find('=');
            // Splits at the first equals sign, so "A=b=c" sets A to "b=c". Set answers false for a
            // field or value it does not take.
            if (equals == std::string::npos || !style.Set(pair.substr(0, equals), pair.substr(equals + 1))) {
                throw std::invalid_argument("'" + pair + "' is no InsetStyle field set to a value it takes.");
            }
        } else if (args[i] == "--sensor" && i + 2 < args.size()) {
            // Both values are read ahead from i and then stepped over together, so they are not
            // mistaken for the picture's sides.
            sensor = std::pair(WholeNumber(args[i + 1], "A sensor width"), WholeNumber(args[i + 2], "A sensor height"));
            i += 2;
        } else {
            // Whatever matched no flag lands here, a misspelt or incomplete flag included; the
            // count of exactly two below then refuses it.
            sides.push_back(args[i]);
        }
    }
    if (sides.size() != 2 || marksPath.empty()) {
        throw std::invalid_argument("usage: hvvm insets-layout W H --marks FILE.json [--set FIELD=VALUE...] [--sensor "
                                    "W H]");
    }
    const int width = WholeNumber(sides[0], "A picture width");
    const int height = WholeNumber(sides[1], "A picture height");
    const std::vector<DsoMark> marks = ReadMarks(marksPath);
    // A second list, as the file's order is still needed to give each mark its Index.
    const std::vector<DsoMark> ordered = app::ObjectInsets::InOrder(marks, style.Side);
    const app::InsetLayout layout = app::ObjectInsets::Layout(width, height, ordered, style);
    // Where each mark lands on the canvas and the radius its link starts at, with the sensor the marks count in.
    const auto [sensorWidth, sensorHeight] = sensor.value_or(std::pair(width, height));
    // Without --sensor the marks count in picture pixels and both scales are 1. A sensor 6000 wide
    // on a picture 1500 wide gives 0.25.
    const float scaleX = static_cast<float>(width) / static_cast<float>(sensorWidth);
    const float scaleY = static_cast<float>(height) / static_cast<float>(sensorHeight);
    Json order = Json::array();
    for (const DsoMark& mark : ordered) {
        std::size_t index = 0;
        // Finds the mark's place in the file by comparing values, so two equal marks both report
        // the index of the first.
        while (index < marks.size() && !(marks[index] == mark)) {
            ++index;
        }
        // The half pixel moves to the pixel's centre, and Y is turned over because marks count it
        // from the bottom. With a sensor height of 100, a scale of 1 and the picture's top at 0, Y
        // 0 lands at 99.5 and Y 99 at 0.5.
        order.push_back(Json{{"Index", index},
                             {"Label", mark.Label},
                             {"Name", app::ObjectInsets::NameOf(mark)},
                             {"Detail", app::ObjectInsets::DetailOf(mark)},
                             {"At", Json::array({layout.Picture.Left + (static_cast<float>(mark.X) + 0.5F) * scaleX,
                                                 layout.Picture.Top +
                                                     (static_cast<float>(sensorHeight - mark.Y) - 0.5F) * scaleY})},
                             {"MarkRadius", app::ObjectInsets::MarkHalf(mark, scaleX, layout.Unit)}});
    }
    return Json{{"Style", style.ToString()}, {"Layout", InsetLayoutJson(layout)}, {"InOrder", Json{{"Order", order}}}};
}

} // namespace halvorn::hvvm
