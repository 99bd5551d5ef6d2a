/*
 * Saves a finished picture as JPEG or JPEG XL, with the format chosen by the output's extension,
 * and prints what was written. The cheap checks on the output path come before the picture is
 * read.
 */
#include "Commands.h"
#include "OutputOverInput.h"

#include "export/PictureFile.h"
#include "shared/FinishedPicture.h"

#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <span>
#include <string>

namespace halvorn::hvtool {

int RunExport(Arguments args) {
    if (args.size() != 2) {
        throw std::invalid_argument("usage: hvtool export IN OUT.jpg|OUT.jxl");
    }
    const std::filesystem::path output = args[1];
    RefuseReplacingInputs("exported picture", output, args.first(1));
    const bool jpeg = app::StackImageWriter::IsJpeg(output);
    // Past this check, a path that is not JPEG must be JPEG XL, which the format text below relies
    // on.
    if (!jpeg && !app::StackImageWriter::IsJxl(output)) {
        throw std::invalid_argument(fmt::format(
            "hvtool export writes JPEG (.jpg, .jpeg) or JPEG XL (.jxl) pictures; '{}' is neither.", output.string()));
    }
    const StretchedImage image = tools::FinishedPicture::Read(args[0]);
    app::PictureFile::Save(image, output);
    nlohmann::ordered_json result;
    result["Output"] = output.string();
    result["Format"] = jpeg ? "JPEG" : "JPEG XL";
    result["Width"] = image.Width;
    result["Height"] = image.Height;
    result["Channels"] = image.Channels;
    // The size is asked of the file on disk, so this has to follow the save.
    result["Bytes"] = std::filesystem::file_size(output);
    fmt::print("{}\n", result.dump(2));
    return 0;
}

} // namespace halvorn::hvtool
