#pragma once

#include "viewmodels/rail/ProjectCard.h"

#include <QString>

#include <vector>

namespace halvorn::app {

// The projects already edited for a target, as the note on the rail's target nodes tells them.
struct ProjectNotes {
    // The letters and digits of a name, upper-cased: "M 31" and "m-31" are both "M31".
    static QString TargetKey(const QString& name);
    // The target a project's title names: the part before " · " (after "Stack · " when it starts so), without a
    // trailing panel count: "Stack · M31 (4 panels) · Ha" names M31.
    static QString TitleTarget(const QString& title);
    // Whether a project belongs to the target key: its title names the target, or its name starts with the key and
    // does not go on with a digit where the key ends in one (M31 takes "M31 Andromeda", not "M310").
    static bool Belongs(const ProjectListing& project, const QString& key);
    // "Edited before:" and up to four projects of the target label, newest first, then how many more; "" for none
    // and for "No target".
    static QString NoteFor(const QString& label, const std::vector<ProjectListing>& projects);
};

} // namespace halvorn::app
