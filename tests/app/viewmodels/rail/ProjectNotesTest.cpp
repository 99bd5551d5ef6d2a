/*
 * Tests how saved projects are matched to a sky target by title or name, and how the note listing
 * a target's earlier projects is worded.
 */
#include "viewmodels/rail/ProjectNotes.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvorn::app {
namespace {

// A project saved at 20:00 UTC on the given day of March 2024. A higher day is a newer project,
// which is what the note sorts by.
ProjectListing Project(const QString& name, const QString& title, int day) {
    return {name, title, {}, "Picture", QDateTime(QDate(2024, 3, day), QTime(20, 0), Qt::UTC)};
}

TEST(ProjectNotes, TargetsOfTitlesAndNames) {
    EXPECT_EQ(ProjectNotes::TargetKey("m-31"), "M31");
    EXPECT_EQ(ProjectNotes::TitleTarget("Stack · M 31 (4 panels) · Ha"), "M 31");
    EXPECT_EQ(ProjectNotes::TitleTarget("NGC 7000 (1 panel)"), "NGC 7000");
    EXPECT_EQ(ProjectNotes::TitleTarget("Stack"), "Stack");
    // A title's target counts before the name: "mine" belongs to M31 through its title. A name
    // must begin with the key, and a key may not end inside a number: "M310 test" is not M31,
    // while "NGC7000" is NGC because the digits begin after it.
    const struct {
        ProjectListing Project;
        QString Key;
        bool Belongs;
    } table[] = {
        {Project("mine", "Stack · M 31 (4 panels) · Ha", 1), "M31", true},
        {Project("M31 Andromeda", "", 1), "M31", true},
        {Project("M310 test", "", 1), "M31", false},
        {Project("NGC7000", "", 1), "NGC", true},
        {Project("M3", "", 1), "M31", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(ProjectNotes::Belongs(row.Project, row.Key), row.Belongs) << row.Project.Name.toStdString();
    }
}

TEST(ProjectNotes, ANoteListsFourNewestAndCountsTheRest) {
    std::vector<ProjectListing> projects;
    for (int day = 1; day <= 6; ++day) {
        projects.push_back(Project("M31 v" + QString::number(day), "", day));
    }
    // Newest of them, but of another target. Were it matched by its first letters, it would head
    // the list. Of the six that match, four are listed and 6 - 4 = 2 counted.
    projects.push_back(Project("M310 test", "", 9));
    EXPECT_EQ(ProjectNotes::NoteFor("M 31", projects),
              "Edited before:\nM31 v6, saved 6 Mar 2024\nM31 v5, saved 5 Mar 2024\nM31 v4, saved 4 Mar 2024\n"
              "M31 v3, saved 3 Mar 2024\nand 2 more");
    EXPECT_EQ(ProjectNotes::NoteFor("No target", projects), "");
    EXPECT_EQ(ProjectNotes::NoteFor("M 42", projects), "");
}

} // namespace
} // namespace halvorn::app
