#include "viewmodels/editor/EditorRecovery.h"

#include "common/PartFile.h"
#include "edit/EditLayer.h"
#include "stores/SyncPaths.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/editor/ProjectOpener.h"

#include <span>
#include <system_error>
#include <utility>
#include <vector>

namespace halvorn::app {

namespace fs = std::filesystem;

namespace {

void WriteLayer(const fs::path& path, const EditLayer& layer, const FitsWriter::Cards* cards) {
    std::vector<std::span<const float>> planes;
    for (const std::vector<float>& plane : layer.Planes()) {
        planes.emplace_back(plane);
    }
    WriteThroughPart(path, [&](const fs::path& part) {
        FitsWriter::WritePlanes(part, planes, layer.Width(), layer.Height(), cards);
    });
}

void RemoveAll(const fs::path& folder) noexcept {
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

void EditorRecovery::Write(std::uint64_t serial, const ProjectData& data, const EditLayer& picture,
                           const EditLayer* stars, const FitsWriter::Cards* wcs) {
    const std::scoped_lock lock(m_lock);
    if (m_closed || serial < m_taken) {
        return;
    }
    m_taken = serial;
    fs::create_directories(m_folder);
    // The description goes first and comes back last: a kill between the two leaves no description, so no
    // recovery is offered of layers that do not match it.
    std::error_code gone;
    fs::remove(m_folder / "project.json", gone);
    WriteLayer(m_folder / data.PictureFile(), picture, wcs);
    if (stars != nullptr) {
        WriteLayer(m_folder / "stars.fits", *stars, nullptr);
    }
    for (const fs::path& stale : stars != nullptr ? std::vector<fs::path>{m_folder / "picture.fits"}
                                                  : std::vector<fs::path>{m_folder / "starless.fits",
                                                                          m_folder / "stars.fits"}) {
        fs::remove(stale, gone);
    }
    ProjectStore::SaveJson(m_folder, data);
}

void EditorRecovery::Clear(std::uint64_t serial) noexcept {
    const std::scoped_lock lock(m_lock);
    if (serial < m_taken) {
        return;
    }
    m_taken = serial;
    RemoveAll(m_folder);
}

void EditorRecovery::Close() noexcept {
    const std::scoped_lock lock(m_lock);
    m_closed = true;
    RemoveAll(m_folder);
}

fs::path EditorRecovery::DefaultFolder(std::string_view editor) {
    return SyncPaths::LocalDirectory() / "recovery" / std::string(editor);
}

std::optional<EditorRecovery::Left> EditorRecovery::Find(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_regular_file(folder / "project.json", error)) {
        return std::nullopt;
    }
    try {
        const ProjectData data = ProjectStore::Load(folder);
        return Left{.Title = data.Title, .Steps = data.Steps.size(), .Saved = data.Saved};
    } catch (const std::exception&) {
        // A recovery that cannot be read is nothing to offer; the next one replaces it.
        return std::nullopt;
    }
}

EditorSource EditorRecovery::Restore(const fs::path& folder, const std::string& temporaryDirectory) {
    EditorSource source = ProjectOpener::Open(folder, temporaryDirectory);
    // New unsaved work, not a project: a save makes a project of it, and the recovery folder is the editor's own.
    source.ProjectFolder.reset();
    source.Recovered = true;
    // The stacks it was made from stay where they were (a recovery copies none); those still there are kept.
    source.Inputs.clear();
    for (const std::string& input : source.Project->Inputs) {
        std::error_code error;
        if (fs::path(input).is_absolute() && fs::is_regular_file(input, error)) {
            source.Inputs.push_back(input);
        }
    }
    return source;
}

void EditorRecovery::Discard(const fs::path& folder) noexcept {
    RemoveAll(folder);
}

} // namespace halvorn::app
