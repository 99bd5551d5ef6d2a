#pragma once

#include "Commands.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {
class FitsImage;
class PlateSolving;
} // namespace halvorn

namespace halvorn::hvtool {

// What the solving commands share: the star database they name and the planes of a picture.

// "--db FILE" (any database file) or "--folder DIR" (an installed database; by default the "stardb" folder of the
// local data folder).
class SolvingDatabase {
public:
    // Takes the option at args[i] and its value, moving i onto the value; false when args[i] is not one of them.
    // Throws the usage line for a missing value or a second choice.
    bool Parse(Arguments args, std::size_t& i, std::string_view usage);

    // Opens the chosen database in the service and returns its path; throws the reason when it cannot be opened.
    std::string LoadInto(PlateSolving& solving) const;

private:
    std::optional<std::filesystem::path> m_file;
    std::optional<std::filesystem::path> m_folder;
};

// The planes of a picture at its full size: the colour planes, the whole mosaic of a Bayer frame, else its data.
struct PicturePlanes {
    std::vector<std::span<const float>> Planes;
    int Width = 0;
    int Height = 0;

    static PicturePlanes Of(const FitsImage& image);
};

} // namespace halvorn::hvtool
