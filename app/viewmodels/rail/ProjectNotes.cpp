/*
 * Finds the saved projects that belong to a target label and writes them up as a short note.
 * NoteFor turns the label into a key and has Belongs test the projects against it; Belongs reduces
 * titles and names with the same TargetKey, so spaces, punctuation and case do not affect a match.
 */
#include "viewmodels/rail/ProjectNotes.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace halvorn::app {
namespace {

constexpr std::size_t ListedProjects = 4;

} // namespace

QString ProjectNotes::TargetKey(const QString& name) {
    QString key;
    for (const QChar c : name) {
        if (c.isLetterOrNumber()) {
            key += c;
        }
    }
    return key.toUpper();
}

QString ProjectNotes::TitleTarget(const QString& title) {
    static const QRegularExpression PanelCount(R"(\s*\(\d+ panels?\)\s*$)");
    const QStringList parts = title.split(" · ");
    // Splitting gives at least one part even for an empty title, so parts[0] exists. A title that
    // is just "Stack" has no second part and names "Stack" itself.
    QString target = parts.size() >= 2 && parts[0] == "Stack" ? parts[1] : parts[0];
    return target.remove(PanelCount);
}

// The key must come from TargetKey and must not be empty, since its last character is read below;
// NoteFor returns early for an empty one.
bool ProjectNotes::Belongs(const ProjectListing& project, const QString& key) {
    if (TargetKey(TitleTarget(project.Title)) == key) {
        return true;
    }
    const QString name = TargetKey(project.Name);
    if (!name.startsWith(key)) {
        return false;
    }
    // The size test comes first because name[key.size()] exists only in a longer name. For the key
    // "M31", "M310" goes on with the digit 0 and is refused; the key "NGC" ends in a letter, so
    // "NGC7000" is taken.
    return name.size() == key.size() || !name[key.size()].isDigit() || !key.back().isDigit();
}

QString ProjectNotes::NoteFor(const QString& label, const std::vector<ProjectListing>& projects) {
    const QString key = TargetKey(label);
    if (key.isEmpty() || label == "No target") {
        return {};
    }
    // These point into the caller's vector, so sorting them copies no listing and leaves the
    // caller's order alone.
    std::vector<const ProjectListing*> matching;
    for (const auto& project : projects) {
        if (Belongs(project, key)) {
            matching.push_back(&project);
        }
    }
    if (matching.empty()) {
        return {};
    }
    // Projects with the same date keep the order they were listed in.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const ProjectListing* a, const ProjectListing* b) { return a->Saved > b->Saved; });
    const QLocale invariant = QLocale::c();
    QStringList lines;
    for (std::size_t i = 0; i < std::min(matching.size(), ListedProjects); ++i) {
        lines.push_back(matching[i]->Name + ", saved " + invariant.toString(matching[i]->Saved, "d MMM yyyy"));
    }
    QString note = "Edited before:\n" + lines.join("\n");
    // Six matches give four lines and "and 2 more".
    if (matching.size() > ListedProjects) {
        note += "\nand " + QString::number(matching.size() - ListedProjects) + " more";
    }
    return note;
}

} // namespace halvorn::app
