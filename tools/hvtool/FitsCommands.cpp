/*
 * Inspects and copies FITS pictures: one command prints the size and header, one the statistics,
 * and one writes a copy with cards added or changed. Each checks its arguments, reads the whole
 * picture and ends with a JSON report. A picture may hold its samples as a raw mosaic, as several
 * planes or as a single data block, and the code here has to tell these apart.
 */
#include "Commands.h"
#include "FitsOutput.h"

#include "common/PartFile.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "shared/PictureJson.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

void RequireArguments(Arguments args, std::size_t count, std::string_view usage) {
    // Only the minimum count is tested here; a command that takes options walks through the rest
    // itself.
    if (args.size() < count) {
        throw std::invalid_argument(fmt::format("usage: hvtool {}", usage));
    }
}

std::pair<std::string, std::string> ParseCard(std::string_view text) {
    // The split is at the first equals sign, so A=B=C gives the keyword A and the value B=C. An
    // empty value is allowed, an empty keyword is not.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) {
        throw std::invalid_argument(fmt::format("--card needs KEY=VALUE, not '{}'", text));
    }
    return {std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}


} // namespace

int RunFitsInfo(Arguments args) {
    RequireArguments(args, 1, "fits-info FILE");
    const FitsImage picture = FitsReader::Read(args[0]);
    Json info;
    info["Width"] = picture.Width;
    info["Height"] = picture.Height;
    // An empty plane list means the picture has its one plane in the data block, so it counts as
    // 1.
    info["Planes"] = picture.Planes.empty() ? 1 : picture.Planes.size();
    info["Bayer"] = !picture.Raw.empty();
    info["RawWidth"] = picture.RawWidth;
    info["AnalysisBin"] = FitsReader::AnalysisBin(picture);
    info["Header"] = tools::PictureJson::Header(picture.Header);
    fmt::print("{}\n", info.dump(2));
    return 0;
}

int RunFitsStats(Arguments args) {
    RequireArguments(args, 1, "fits-stats FILE");
    const FitsImage picture = FitsReader::Read(args[0]);
    const Json stats = tools::PictureJson::Statistics(picture);
    fmt::print("{}\n", stats.dump(2));
    return 0;
}

int RunFitsCopy(Arguments args) {
    constexpr std::string_view usage = "fits-copy IN OUT [--card KEY=VALUE ...]";
    RequireArguments(args, 2, usage);
    std::vector<std::pair<std::string, std::string>> given;
    for (std::size_t at = 2; at < args.size(); at += 2) {
        // Options come in pairs, hence the step of two. In IN OUT --card A=1 --card the last
        // option stands at index 4 of 5 and has no value, so the usage is shown before any file is
        // read.
        if (args[at] != "--card" || at + 1 >= args.size()) {
            throw std::invalid_argument(fmt::format("usage: hvtool {}", usage));
        }
        given.push_back(ParseCard(args[at + 1]));
    }
    const std::filesystem::path output = args[1];
    const FitsImage picture = FitsReader::Read(args[0]);

    // The input's cards first, then the given ones: the writer puts a given card's value in the place of an input
    // card of the same keyword.
    FitsWriter::Cards cards = HeaderCards(args[0], picture.Header);
    cards.insert(cards.end(), given.begin(), given.end());

    // A Bayer frame is written as its full mosaic, so that it stays a Bayer frame.
    std::vector<std::span<const float>> planes;
    // The reported size must belong to the samples being written, so the mosaic branch replaces
    // both numbers: 24 raw samples at a raw width of 6 make 4 rows.
    int width = picture.Width;
    int height = picture.Height;
    if (!picture.Raw.empty()) {
        planes.emplace_back(picture.Raw);
        width = picture.RawWidth;
        height = static_cast<int>(picture.Raw.size() / static_cast<std::size_t>(picture.RawWidth));
    } else if (!picture.Planes.empty()) {
        // The planes are viewed, not copied, so the picture has to outlive the write below.
        planes.assign(picture.Planes.begin(), picture.Planes.end());
    } else {
        planes.emplace_back(picture.Data);
    }

    WriteThroughPart(output, [&](const std::filesystem::path& part) {
        FitsWriter::WritePlanes(part, planes, width, height, &cards);
    });
    Json result;
    result["Output"] = output.string();
    result["Width"] = width;
    result["Height"] = height;
    result["Planes"] = planes.size();
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
