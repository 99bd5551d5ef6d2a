/*
 * Checks the panel listing a frame's FITS header: when it reads a file, what it shows and how the
 * filter narrows the cards. Reads go through an AsyncRunner on hand-driven services, so nothing
 * finishes before Settle, and a test can queue several selections first. Small real FITS files are
 * written for the panel to read.
 */
#include "viewmodels/header/HeaderPanel.h"

#include "../ManualServices.h"
#include "pictures/FitsImage.h"
#include "support/SyntheticFits.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// A small frame whose header tells its exposure and its object.
void WriteFrame(const fs::path& path, const std::string& object) {
    FitsImage image;
    image.Width = 8;
    image.Height = 8;
    // 64 values for the 8 x 8 pixels; the count has to follow Width and Height.
    image.Data = FloatBuffer(64, 100.0f);
    image.Header["EXPTIME"] = "300";
    image.Header["OBJECT"] = object;
    testing::WriteSyntheticFits(path, image, testing::FitsSamples::UnsignedShort);
}

// The panel alone, with the runner of its reads; frames are handed in as the selection would.
class HeaderPanelTest : public ::testing::Test {
protected:
    // Writes the file before returning its path and title, so the panel can read it whenever it is
    // opened.
    HeaderPanel::Frame Frame(const std::string& name, const std::string& object = "M31") {
        WriteFrame(m_dir / name, object);
        return {(m_dir / name).string(), QString::fromStdString(name)};
    }
    QStringList ShownKeywords() const {
        QStringList keywords;
        for (const auto& line : m_panel.HeaderShownLines()) {
            keywords << line.Keyword;
        }
        return keywords;
    }

    // The order matters: the runner is built from the services and the panel from the runner.
    // Destruction runs the other way, so the panel goes first and the folder last.
    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    HeaderPanel m_panel{m_runner};
};

TEST_F(HeaderPanelTest, ReadsOnlyWhileOpenAndOnlyForANewFrame) {
    auto& panel = m_panel;
    const auto first = Frame("a.fits");
    panel.ShowFrame(first);
    m_services.Settle();
    // A closed panel takes note of the frame but starts no read; opening it below does.
    EXPECT_EQ(panel.HeaderReadsStarted(), 0);
    EXPECT_FALSE(panel.HasHeader());

    panel.SetHeaderOpen(true);
    m_services.Settle();
    EXPECT_EQ(panel.HeaderReadsStarted(), 1);
    EXPECT_TRUE(ShownKeywords().contains("EXPTIME"));
    EXPECT_EQ(panel.HeaderTitle(), first.Title);

    panel.ShowFrame(std::nullopt);
    EXPECT_FALSE(panel.HasHeader());
    panel.ShowFrame(first);
    m_services.Settle();
    // Clearing the frame dropped its header, so showing the same one again costs a second read.
    // Closing and reopening keeps the header and costs none.
    EXPECT_EQ(panel.HeaderReadsStarted(), 2);
    panel.SetHeaderOpen(false);
    panel.SetHeaderOpen(true);
    EXPECT_EQ(m_services.PendingJobs(), 0u); // the same frame again: nothing is read
    EXPECT_EQ(panel.HeaderReadsStarted(), 2);
}

TEST_F(HeaderPanelTest, TheToggleFlipsTheOpenFlag) {
    auto& panel = m_panel;
    EXPECT_FALSE(panel.HeaderOpen());
    QSignalSpy changed(&panel, &HeaderPanel::HeaderChanged);
    EXPECT_TRUE(panel.ToggleHeaderCommand()->Run());
    EXPECT_TRUE(panel.HeaderOpen());
    EXPECT_TRUE(panel.ToggleHeaderCommand()->Run());
    EXPECT_FALSE(panel.HeaderOpen());
    // The exact number of signals is left open, at least one for each of the two toggles; what
    // counts is that it does not grow afterwards.
    const auto announced = changed.count();
    EXPECT_GE(announced, 2);
    panel.SetHeaderOpen(false);
    EXPECT_EQ(changed.count(), announced) << "setting the same value announces nothing";
}

TEST_F(HeaderPanelTest, QuickSelectionsShowTheLastFramesHeader) {
    auto& panel = m_panel;
    const auto a = Frame("a.fits", "first");
    const auto b = Frame("b.fits", "second");
    const auto c = Frame("c.fits", "third");
    panel.SetHeaderOpen(true);
    panel.ShowFrame(a);
    panel.ShowFrame(b);
    panel.ShowFrame(c);
    // All three selections were made before any result could arrive, so an earlier frame's header
    // landing last would show up here.
    m_services.Settle();
    const auto& lines = panel.HeaderShownLines();
    const auto object = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.Keyword == "OBJECT"; });
    ASSERT_NE(object, lines.end());
    EXPECT_EQ(object->Value, "third");
    EXPECT_EQ(panel.HeaderTitle(), c.Title);
}

TEST_F(HeaderPanelTest, TheFilterIgnoresCaseAndBlanksShowEverything) {
    auto& panel = m_panel;
    panel.ShowFrame(Frame("a.fits"));
    panel.SetHeaderOpen(true);
    m_services.Settle();
    // The unfiltered count depends on what the writer puts into the file, so it is measured and
    // not written down as a number.
    const auto all = panel.HeaderShownLines().size();
    panel.SetHeaderFilter("exptime");
    EXPECT_EQ(ShownKeywords(), QStringList{"EXPTIME"});
    EXPECT_EQ(panel.HeaderCountText(), "1 of " + QString::number(all) + " cards");
    EXPECT_TRUE(panel.HeaderText().endsWith("\r\n"));
    // A filter of blanks counts as no filter, which also takes the "1 of" out of the count text.
    panel.SetHeaderFilter("   ");
    EXPECT_EQ(panel.HeaderShownLines().size(), all);
    EXPECT_EQ(panel.HeaderCountText(), QString::number(all) + " cards");
}

TEST_F(HeaderPanelTest, AnUnreadableFileSaysWhyAndIsReadAgainNextTime) {
    auto& panel = m_panel;
    panel.ShowFrame(HeaderPanel::Frame{(m_dir / "gone.fits").string(), "gone.fits"});
    panel.SetHeaderOpen(true);
    m_services.Settle();
    // The failure is shown as a single line with the reason in its Comment, in place of the cards.
    ASSERT_EQ(panel.HeaderShownLines().size(), 1u);
    EXPECT_TRUE(panel.HeaderShownLines()[0].Comment.startsWith("Could not read the header: "));
    panel.SetHeaderOpen(false);
    panel.SetHeaderOpen(true);
    m_services.Settle();
    // A failed read is not kept as the frame's header, so reopening tries the file again, unlike a
    // frame that was read well.
    EXPECT_EQ(panel.HeaderReadsStarted(), 2);
}

} // namespace
} // namespace halvorn::app
