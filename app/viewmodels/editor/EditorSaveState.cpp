/*
 * Holds the names, texts and flags that the save bar and the project dialog read. The stack list,
 * its caption and the suggested project name are settled once in the constructor. The other texts
 * are put together at each read from the file stem, the stars flag and the project. The setters
 * store the new state first and then emit, so a binding that reads again sees the new values.
 */
#include "viewmodels/editor/EditorSaveState.h"

#include "common/FileNameText.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/common/PropertyRule.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/editor/StackCopies.h"

#include <algorithm>
#include <filesystem>

namespace halvorn::app {

namespace {

constexpr auto FallbackStem = "picture";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Empty title parts are dropped before joining, so two separators in a row leave no double blank.
// "M 31 · LRGB" reaches SafeName as "M 31 LRGB".
QString SuggestedName(const std::string& title) {
    QStringList parts;
    for (const QString& part : Q(title).split(QStringLiteral(" \u00b7 "))) {
        if (!part.isEmpty()) {
            parts.push_back(part);
        }
    }
    return Q(ProjectStore::SafeName(parts.join(QLatin1Char(' ')).toStdString()));
}

} // namespace

EditorSaveState::EditorSaveState(const EditorSource& source, QObject* parent)
    : QObject(parent), m_fileStem(source.FileStem), m_suggestedProjectName(SuggestedName(source.Title)) {
    const std::vector<std::filesystem::path> stacks = StackCopies::Distinct(source.Inputs);
    for (const std::filesystem::path& file : stacks) {
        m_stackFiles.push_back(Q(file.string()));
    }
    m_saveStacksText = Q(StackCopies::Caption(stacks.size(), source.Kind == "mosaic"));
}

std::string EditorSaveState::CleanStem(const std::string& stem) {
    std::string clean = FileNameText(stem, FileNameSpaces::Kept);
    const auto kept = [](char c) { return c != ' ' && c != '.'; };
    const auto first = std::find_if(clean.begin(), clean.end(), kept);
    const auto last = std::find_if(clean.rbegin(), clean.rend(), kept).base();
    // A stem of blanks and dots alone gives first at the end and last at the beginning; the
    // comparison keeps that reversed range out of the string constructor. " .M 31. " is cut to "M
    // 31".
    clean = first < last ? std::string(first, last) : std::string();
    return clean.empty() ? FallbackStem : clean;
}

QString EditorSaveState::LayersFileName() const {
    return Q(CleanStem(m_fileStem) + (m_hasStars ? "_starless" : "_linear") + ".fits");
}

void EditorSaveState::SetHasStars(bool hasStars) {
    if (Assign(m_hasStars, hasStars)) {
        emit LayersFileNameChanged();
    }
}

QString EditorSaveState::ProjectFolderText() const {
    return m_projectFolder ? Q(*m_projectFolder) : QString();
}

QString EditorSaveState::SaveProjectText() const {
    return HasProject() ? QStringLiteral("Save project") : QStringLiteral("Save as project\u2026");
}

QString EditorSaveState::SaveProjectTip() const {
    return HasProject() ? QStringLiteral("Saves the layers and settings into the project ") + m_projectName
                        : QStringLiteral("Keeps the picture without its stars, the stars, the stacks it is made from "
                                         "and every setting in Documents/Veldrin, to open again from Projects");
}

QString EditorSaveState::ProjectLine() const {
    return HasProject() ? QStringLiteral("Project: ") + m_projectName : QString();
}

void EditorSaveState::SetProject(const std::optional<std::string>& folder, const QString& name) {
    // Compared before the fields are overwritten, so setting the same folder and name again stays
    // silent.
    const bool changed = m_projectFolder != folder || m_projectName != name;
    m_projectFolder = folder;
    m_projectName = name;
    if (changed) {
        emit ProjectChanged();
    }
}

void EditorSaveState::SetSavedStep(std::uint64_t step) {
    // Emitted at each call, even when the flag stays the same. With step 4 saved, moving to 5
    // makes the flag true and going back to 4 makes it false again.
    m_savedStep = step;
    emit HasUnsavedChangesChanged();
}

void EditorSaveState::SetCurrentStep(std::uint64_t step) {
    m_currentStep = step;
    emit HasUnsavedChangesChanged();
}

} // namespace halvorn::app
