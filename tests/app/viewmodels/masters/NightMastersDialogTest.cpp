/*
 * Checks the texts of the dialog for choosing masters night by night: its title, heading and
 * introduction, and the note shown when a kind is fixed for all nights elsewhere.
 */
#include "viewmodels/masters/NightMastersDialog.h"

#include <gtest/gtest.h>

#include <memory>

namespace halvorn::app {
namespace {

TEST(NightMastersDialog, TheFixedNoteNamesTheKindsWithIsOrAre) {
    struct Case {
        QStringList Kinds;
        const char* Note;
    };
    // No kinds give no note, one kind takes "is", and several are joined with "and" and take
    // "are".
    for (const Case& c :
         {Case{{}, ""},
          Case{{"flat"}, "The filter's flat is set to one file for all nights in the masters window: set it back to "
                         "Automatic there for the choices here to count."},
          Case{{"flat", "dark", "bias"}, "The filter's flat and dark and bias are set to one file for all nights in "
                                         "the masters window: set it back to Automatic there for the choices here to "
                                         "count."}}) {
        EXPECT_EQ(NightMastersDialog::FixedNoteFor(c.Kinds).toStdString(), c.Note);
    }
}

TEST(NightMastersDialog, TheHeadingAndIntroNameTheStackAndItsNights) {
    auto rows = std::make_shared<NightMastersDialog::Rows>();
    // The null first argument is enough here because only texts and the number of rows are read.
    rows->push_back(std::make_unique<NightMastersRow>(nullptr, LightProfile{}, "3 Mar 2025", 10, false));
    rows->push_back(std::make_unique<NightMastersRow>(nullptr, LightProfile{}, "4 Mar 2025", 12, true));
    const NightMastersDialog dialog("Ha", rows, {});
    EXPECT_EQ(dialog.Title(), "Masters per night");
    EXPECT_EQ(dialog.Heading(), "Ha: masters per night");
    // The 2 in the text is the number of rows. Only the beginning is compared, which leaves the
    // rest of the introduction free to change.
    EXPECT_TRUE(dialog.Intro().startsWith("The 2 nights are stacked together, each calibrated with its own masters. "
                                          "Automatic is the one recommended for the night's lights"));
    // The dialog was given no fixed kinds.
    EXPECT_FALSE(dialog.HasFixedNote());
    EXPECT_EQ(dialog.NightObjects().size(), 2);
}

} // namespace
} // namespace halvorn::app
