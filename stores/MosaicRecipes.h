#pragma once

#include "stores/LocalTimeText.h"
#include "stores/MosaicRecipe.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The mosaic recipes of the folder "mosaics" in the local data folder: "<id>.json" (format "veldrin-mosaic") with
// "<id>.png" beside it, the newest 200 kept. Nothing is held in memory: every List reads the files again. A recipe
// file is only ever replaced whole, through "<id>.json.part", so a listing on a worker thread never sees half of
// one.
class MosaicRecipes {
public:
    static constexpr std::size_t KeptRecipes = 200;
    static constexpr std::string_view Format = "veldrin-mosaic";

    explicit MosaicRecipes(std::filesystem::path folder);
    // The store in the program's local data folder.
    static MosaicRecipes InLocalData();

    const std::filesystem::path& Folder() const { return m_folder; }
    // Where the recipe's preview is (or would be); whether it exists is not checked.
    std::filesystem::path PreviewOf(std::string_view id) const;
    // Every readable recipe, newest first; files that cannot be read are skipped.
    std::vector<MosaicRecipe> List() const;
    // Writes the recipe and, when given, its PNG preview (both through "<path>.part"), then keeps only the newest
    // 200 recipes. Throws std::system_error when a file cannot be written (the earlier files stay) and
    // std::invalid_argument for an id that is not a plain file stem.
    void Save(const MosaicRecipe& recipe, const std::optional<std::string>& preview) const;
    // Deletes the recipe's JSON file and preview when they are plain files of the folder; failures are ignored.
    void Forget(std::string_view id) const;
    // Reads one recipe file. Throws InvalidData "Not a mosaic recipe." or "Not a Veldrin mosaic recipe.", and the
    // reader's error for a file that cannot be read or a text member of the wrong JSON type.
    static MosaicRecipe Load(const std::filesystem::path& path);

    // Letters, digits, ".", "_" and "-" only, not starting with "." (so an id never leaves the folder).
    static bool IsValidId(std::string_view id);
    // A fresh id: the local time as "yyyyMMdd-HHmmss", "-" and six lower-case hexadecimal digits.
    static std::string NewId(std::chrono::system_clock::time_point now);

private:
    std::filesystem::path m_folder;
};

// The recipe's JSON text as stored (two-space indent, members in the file's order), and the reading of one.
std::string MosaicRecipeText(const MosaicRecipe& recipe);
MosaicRecipe ParseMosaicRecipe(std::string_view text, std::string id,
                               std::chrono::system_clock::time_point fallbackSaved);

} // namespace halvorn::app
