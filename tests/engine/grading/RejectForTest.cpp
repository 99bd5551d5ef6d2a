/*
 * Checks that ParseRejectFor turns comma-separated names into IssueClass flags, ignoring case,
 * outer spaces, order and repeats, and that it names the offending part when it refuses a text.
 */
#include "grading/RejectFor.h"

#include "support/RecordPrinters.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace halvorn {
namespace {

TEST(RejectFor, ReadsKindNames) {
    EXPECT_EQ(ParseRejectFor("All"), IssueClass::All);
    EXPECT_EQ(ParseRejectFor("none"), IssueClass::None);
    EXPECT_EQ(ParseRejectFor("roundness"), IssueClass::Roundness);
    EXPECT_EQ(ParseRejectFor(" Soft , CLOUDS"), IssueClass::Soft | IssueClass::Clouds);
    EXPECT_EQ(ParseRejectFor("BrightSky,Roundness,brightsky"), IssueClass::BrightSky | IssueClass::Roundness);
    // The text form of a choice reads back as the same choice.
    const IssueClass choice = IssueClass::Roundness | IssueClass::Soft | IssueClass::BrightSky;
    EXPECT_EQ(ParseRejectFor(ToString(choice)), choice);
}

TEST(RejectFor, RefusesUnknownNames) {
    for (const std::string text : {"", "Roundness,", "LowAltitude", "15", "Round ness"}) {
        // The message quotes only the name that failed, not the whole text. "Roundness," fails on
        // the empty part after its comma, while the space inside "Round ness" is kept and makes
        // the name unknown.
        const std::string name = text == "Roundness," ? "" : text;
        try {
            ParseRejectFor(text);
            // Reached only when nothing was thrown; an exception of another type leaves the loop
            // and fails the test.
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Unknown kind of problem to reject frames for: \"" + name +
                          "\" (use Roundness, Soft, Clouds, BrightSky, All or None, several joined by commas)");
        }
    }
}

} // namespace
} // namespace halvorn
