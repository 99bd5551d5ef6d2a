/*
 * Checks which card is open on each of the inspector's three tabs and how that choice moves
 * between the inspector, the EditorFolded setting and the settings file. The first test parses
 * setting text with no editor at all; the others drive an editor made by the fixture. A toggle
 * changes the setting at once, while the file is looked at only after m_services.RunPosted() has
 * run the posted save.
 */
#include "EditorFixture.h"

#include <fstream>
#include <sstream>

namespace halvorn::app {
namespace {

class EditorCards : public EditorFixture {
protected:
    // The open card of each tab, "-" for none.
    static std::string OpenOf(const OpenCardsByTab& cards) {
        std::string text;
        for (const auto tab : OpenCardsByTab::Tabs) {
            // Every tab adds its card and one blank, so the expected strings end in a blank and
            // keep the order look, tools, frame.
            text += cards.OpenOf(tab).value_or("-") + " ";
        }
        return text;
    }
};

TEST_F(EditorCards, TheSettingIsReadEntryByEntry) {
    // A tab that no valid entry names keeps its default (stretch, gradient, title), while an entry
    // with an empty or foreign card leaves its tab with none open. "look=gradient" therefore folds
    // Look, and Tools still shows its default gradient.
    const std::pair<const char*, const char*> cases[] = {
        {"", "stretch gradient title "},
        {"look=tone, tools=, frame=logo", "tone - logo "},
        {"look = tone", "stretch gradient title "},                          // blanks around "=": skipped
        {"look=gradient", "- gradient title "},                              // a Tools card folds the Look tab
        {"Look=tone,look=curves,look=contrast", "contrast gradient title "}, // exact tab keys; later wins
        {"look=tone=x,,frame", "stretch gradient title "},                   // not two parts
        {"  tools=denoise  ,frame=Title", "stretch denoise - "},             // card keys are exact
    };
    for (const auto& [setting, expected] : cases) {
        EXPECT_EQ(OpenOf(OpenCardsByTab::FromSetting(setting)), expected) << setting;
    }
}

TEST_F(EditorCards, TogglingOpensOneCardATabAndStoresIt) {
    // Set before the editor is made, because the inspector takes its open cards from the setting
    // when it opens.
    m_settings.EditorFolded = "look=tone,tools=,frame=logo";
    const auto editor = Colour();
    EXPECT_TRUE(editor->Inspector()->ToneOpen());
    EXPECT_FALSE(editor->Inspector()->GradientOpen());
    EXPECT_TRUE(editor->Inspector()->LogoOpen());

    Announcements seen(*editor->Inspector());
    editor->Inspector()->ToggleFold("curves");
    EXPECT_TRUE(editor->Inspector()->CurvesOpen());
    EXPECT_FALSE(editor->Inspector()->ToneOpen());
    // The whole Look tab announces, even Stretch, which was closed before and after; the Tools and
    // Frame cards stay silent.
    EXPECT_EQ(seen.Seen(), (std::set<std::string>{"StretchOpenChanged", "CurvesOpenChanged", "ToneOpenChanged",
                                                  "ContrastOpenChanged", "ByColorOpenChanged"}));
    EXPECT_EQ(m_settings.EditorFolded, "look=curves,tools=,frame=logo");

    editor->Inspector()->ToggleFold("curves");
    EXPECT_FALSE(editor->Inspector()->CurvesOpen());
    // rfind from position 0 can match only at the start, so this tests for a prefix: the emptied
    // tab is written as "look=" and not left out.
    EXPECT_EQ(m_settings.EditorFolded.rfind("look=,", 0), 0u);
    editor->Inspector()->ToggleFold("curves");
    EXPECT_TRUE(editor->Inspector()->CurvesOpen());

    // The saver writes the file once the event is handled, through ".part" and a rename.
    m_services.RunPosted();
    std::ifstream file(AppSettings::FilePath());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"EditorFolded\": \"look=curves,tools=,frame=logo\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(AppSettings::FilePath().string() + ".part"));

    // The next editor opens with the remembered cards.
    EXPECT_TRUE(Colour()->Inspector()->CurvesOpen());
}

TEST_F(EditorCards, AKeyThatIsNoCardStillSaves) {
    const auto editor = Colour();
    Announcements seen(*editor->Inspector());
    editor->Inspector()->ToggleFold("nothing");
    EXPECT_TRUE(seen.Seen().empty());
    // The setting is written out in full with the default cards although nothing was folded or
    // opened.
    EXPECT_EQ(m_settings.EditorFolded, "look=stretch,tools=gradient,frame=title");
    m_services.RunPosted();
    EXPECT_TRUE(std::filesystem::exists(AppSettings::FilePath()));
}

TEST_F(EditorCards, PropertiesAndTabs) {
    EXPECT_EQ(EditorSidebar::OpenPropertyOf("stars"), "StarsToolOpen");
    EXPECT_EQ(EditorSidebar::OpenPropertyOf("colorcal"), "ColorCalOpen");
    // Keys without a card of their own, the empty one included, fall through to the annotations
    // property.
    EXPECT_EQ(EditorSidebar::OpenPropertyOf("x"), "AnnotationsOpen");
    EXPECT_EQ(EditorSidebar::OpenPropertyOf(""), "AnnotationsOpen");
    const auto editor = WithStars();
    EXPECT_TRUE(editor->Inspector()->IsLookTab());
    EXPECT_TRUE(editor->ShowLayerBar());
    // Tabs go by index: 0 is Look, where a new editor starts, 1 is Tools and 2 is Frame.
    editor->Inspector()->SetInspectorTab(2);
    EXPECT_TRUE(editor->Inspector()->IsFrameTab());
    EXPECT_FALSE(editor->ShowLayerBar()); // hidden on the Frame tab even with a stars layer
    editor->Inspector()->SetInspectorTab(1);
    EXPECT_TRUE(editor->Inspector()->IsToolsTab());
    EXPECT_TRUE(editor->ShowLayerBar());
}

} // namespace
} // namespace halvorn::app
