/*
 * Drives the guide page through the real window: F1 opens it, the page's items are looked up by
 * name, and their properties are compared with the wording and pictures the guide must carry.
 * Lookups come only after a wait for the page to be visible, since the key press need not show it
 * at once. The second test reads just one sentence that two paragraphs share.
 */
#include "WindowFixture.h"

#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <set>
#include <string>

namespace halvorn::app::testing {
namespace {

// The guide page inside the guide card: its sections and the program's own screenshots.
class guide : public WindowFixture {
protected:
    // Opened here so that each test body starts with a window that can take keys.
    guide() { OpenWindow(); }
    // True when at least one item of that name is visible. An empty list gives false, so this can
    // be polled before the page exists and also serves to check that an item is absent or hidden.
    bool Shown(const char* name) const {
        const QList<QQuickItem*> found = Items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](const QQuickItem* item) { return item->isVisible(); });
    }
};

TEST_F(guide, F1ShowsThePageWithItsSectionsAndEveryPictureLoaded) {
    QTest::keyClick(&Window(), Qt::Key_F1);
    ASSERT_TRUE(WaitFor([&] { return Shown("GuideView"); }));
    std::set<std::string> headings;
    for (QQuickItem* heading : Items(QStringLiteral("GuideHeading"))) {
        // Hidden headings are left out, so a section that exists but is not visible fails the
        // check below.
        if (heading->isVisible()) {
            headings.insert(heading->property("text").toString().toStdString());
        }
    }
    for (const char* expected : {"A night in four steps", "How a frame is judged", "What the tags mean", "The views",
                                 "Starting from files on the disk", "Stacking", "Color pictures", "Editing a picture",
                                 "Workflows", "Keys", "Opening a single file", "Annotating a picture",
                                 "Close-ups: a legend of objects", "Files and safety"}) {
        EXPECT_TRUE(headings.contains(expected)) << expected;
    }
    EXPECT_FALSE(headings.contains("Contact")) << "the build names no contact address";
    EXPECT_FALSE(Shown("GuideContact"));

    const QList<QQuickItem*> pictures = Items(QStringLiteral("GuideImage"));
    ASSERT_EQ(pictures.size(), 9);
    std::set<std::string> paths;
    for (QQuickItem* picture : pictures) {
        const std::string path = picture->property("path").toString().toStdString();
        paths.insert(path);
        EXPECT_TRUE(picture->property("asynchronous").toBool()) << path << " is decoded on the UI thread";
        // Loading may still be under way, so each picture gets its own wait, and its height is
        // read only afterwards.
        EXPECT_TRUE(WaitFor([&] { return picture->property("ready").toBool(); })) << path;
        EXPECT_GT(picture->height(), 0) << path;
    }
    // A repeated path would collapse in the set and leave fewer than nine.
    EXPECT_EQ(paths.size(), 9u) << "nine different pictures";
    EXPECT_TRUE(paths.contains("assets/guide/top-bar-folder.png"));
    // The guide names the controls the window has: the rail's Settings button, not a gear.
    int naming = 0;
    for (QQuickItem* paragraph : Items(QStringLiteral("GuideParagraph"))) {
        const QString text = paragraph->property("text").toString();
        EXPECT_FALSE(text.contains(QStringLiteral("gear"))) << text.toStdString();
        // Counts paragraphs, not occurrences: exactly one must name the button this way.
        naming += text.contains(QStringLiteral("Settings (the button at the foot of the left bar")) ? 1 : 0;
    }
    EXPECT_EQ(naming, 1);

    QTest::keyClick(&Window(), Qt::Key_F1);
    EXPECT_TRUE(WaitFor([&] { return !Shown("GuideView"); }));
}

// The AI steps follow one rule in the editor and the workflows, and the guide says it the same way for both.
TEST_F(guide, TheEditorAndTheWorkflowsSayTheOneRuleOfTheAiSteps) {
    QTest::keyClick(&Window(), Qt::Key_F1);
    ASSERT_TRUE(WaitFor([&] { return Shown("GuideView"); }));
    const QString rule = QStringLiteral(
        "Sharpen and Reduce the noise use RC-Astro's BlurXTerminator and NoiseXTerminator (or DeepSNR, as chosen in "
        "Settings) when they are set up, and Veldrin's own deconvolution and wavelet noise reduction when not; Remove "
        "the stars needs StarXTerminator or StarNet2 and is left out without them.");
    // The sentence may stand among other text, but must match word for word in both places.
    for (const char* name : {"GuideEditorToolsRule", "GuideWorkflowToolsRule"}) {
        EXPECT_TRUE(Item(QString::fromLatin1(name))->property("text").toString().contains(rule)) << name;
    }
}

} // namespace
} // namespace halvorn::app::testing
