/*
 * Keeps mosaic recipes in one folder, each as "<id>.json" with an optional "<id>.png" preview
 * beside it. Save writes a recipe and then uses List and Forget to drop those beyond the
 * KeptRecipes newest. No index is held in memory: List reads the folder afresh on each call, and
 * the file stem serves as the id. IsValidId guards the names wherever an id is turned into a path
 * to write or delete.
 */
#include "stores/MosaicRecipes.h"

#include "common/JsonFile.h"
#include "stores/AtomicFile.h"
#include "stores/SyncPaths.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <random>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

// Only what this folder holds as a plain file is read or deleted: a link placed there is never followed.
bool IsPlainFile(const fs::path& path) {
    // symlink_status reports on the link itself, where status would report on its target. A
    // missing file is not regular either, so it gives false.
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

void RemovePlainFile(const fs::path& path) {
    if (IsPlainFile(path)) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
}

} // namespace

MosaicRecipes::MosaicRecipes(fs::path folder) : m_folder(std::move(folder)) {}

MosaicRecipes MosaicRecipes::InLocalData() {
    return MosaicRecipes(SyncPaths::LocalDirectory() / "mosaics");
}

// The ending is appended rather than replaced, because an id may hold dots: "m31.v2" gives
// "m31.v2.png", not "m31.png".
fs::path MosaicRecipes::PreviewOf(std::string_view id) const {
    return m_folder / (std::string(id) + ".png");
}

// Without slashes and without a leading dot, an id cannot name another folder, "..", or a hidden
// file.
bool MosaicRecipes::IsValidId(std::string_view id) {
    if (id.empty() || id.front() == '.') {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
    });
}

// Local time to the second plus six hexadecimal digits, as in "20240309-140507-00ab3f". The random
// part keeps two recipes made within the same second apart, and the result passes IsValidId.
std::string MosaicRecipes::NewId(std::chrono::system_clock::time_point now) {
    const std::time_t whole = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&whole, &local);
    std::random_device random;
    const unsigned int suffix = random() & 0xFFFFFFu;
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:06x}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec, suffix);
}

MosaicRecipe MosaicRecipes::Load(const fs::path& path) {
    const std::string text = ReadSettingsFile(path, "mosaic recipe");
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(path, error);
    // The file's own time stands in when the recipe has no readable "saved"; the present time is
    // used only when that cannot be had either.
    const auto fallback = error ? std::chrono::system_clock::now()
                                : std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                                      std::chrono::file_clock::to_sys(written));
    return ParseMosaicRecipe(text, path.stem().string(), fallback);
}

std::vector<MosaicRecipe> MosaicRecipes::List() const {
    std::vector<MosaicRecipe> recipes;
    std::error_code missing;
    if (!fs::is_directory(m_folder, missing)) {
        return recipes;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder)) {
        const fs::path& path = entry.path();
        if (path.extension() != ".json" || !IsValidId(path.stem().string()) || !IsPlainFile(path)) {
            continue;
        }
        try {
            recipes.push_back(Load(path));
        } catch (const std::exception&) {
            // One damaged or foreign file never hides the others.
        }
    }
    // Newest first; Save relies on this order to find the recipes to drop.
    std::stable_sort(recipes.begin(), recipes.end(),
                     [](const MosaicRecipe& a, const MosaicRecipe& b) { return a.Saved > b.Saved; });
    return recipes;
}

void MosaicRecipes::Save(const MosaicRecipe& recipe, const std::optional<std::string>& preview) const {
    if (!IsValidId(recipe.Id)) {
        throw std::invalid_argument("A mosaic recipe's id must be a plain file name: " + recipe.Id);
    }
    fs::create_directories(m_folder);
    AtomicFile::Write(m_folder / (recipe.Id + ".json"), MosaicRecipeText(recipe));
    if (preview) {
        AtomicFile::Write(PreviewOf(recipe.Id), *preview);
    }
    // Listed after the write, so the new recipe counts towards the limit. Files that List passes
    // over are neither counted nor removed.
    const std::vector<MosaicRecipe> kept = List();
    for (std::size_t i = KeptRecipes; i < kept.size(); ++i) {
        Forget(kept[i].Id);
    }
}

void MosaicRecipes::Forget(std::string_view id) const {
    if (!IsValidId(id)) {
        return;
    }
    // The recipe and its preview go together; a missing one is no error, and a failed removal is
    // not reported.
    RemovePlainFile(m_folder / (std::string(id) + ".json"));
    RemovePlainFile(PreviewOf(id));
}

} // namespace halvorn::app
