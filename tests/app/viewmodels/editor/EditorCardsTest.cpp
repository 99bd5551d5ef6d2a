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
            text += cards.OpenOf(tab).value_or("-") + " ";
        }
        return text;
    }
};

TEST_F(EditorCards, TheSettingIsReadEntryByEntry) {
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
    m_settings.EditorFolded = "look=tone,tools=,frame=logo";
    const auto editor = Colour();
    EXPECT_TRUE(editor->ToneOpen());
    EXPECT_FALSE(editor->GradientOpen());
    EXPECT_TRUE(editor->LogoOpen());

    Announcements seen(*editor);
    editor->ToggleFold("curves");
    EXPECT_TRUE(editor->CurvesOpen());
    EXPECT_FALSE(editor->ToneOpen());
    EXPECT_EQ(seen.Seen(), (std::set<std::string>{"StretchOpenChanged", "CurvesOpenChanged", "ToneOpenChanged",
                                                  "ContrastOpenChanged", "ByColorOpenChanged"}));
    EXPECT_EQ(m_settings.EditorFolded, "look=curves,tools=,frame=logo");

    editor->ToggleFold("curves");
    EXPECT_FALSE(editor->CurvesOpen());
    EXPECT_EQ(m_settings.EditorFolded.rfind("look=,", 0), 0u);
    editor->ToggleFold("curves");
    EXPECT_TRUE(editor->CurvesOpen());

    // The saver writes the file once the event is handled, through ".part" and a rename.
    m_services.RunPosted();
    std::ifstream file(AppSettings::FilePath());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("\"EditorFolded\": \"look=curves,tools=,frame=logo\""), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(AppSettings::FilePath().string() + ".part"));

    // The next editor opens with the remembered cards.
    EXPECT_TRUE(Colour()->CurvesOpen());
}

TEST_F(EditorCards, AKeyThatIsNoCardStillSaves) {
    const auto editor = Colour();
    Announcements seen(*editor);
    editor->ToggleFold("nothing");
    EXPECT_TRUE(seen.Seen().empty());
    EXPECT_EQ(m_settings.EditorFolded, "look=stretch,tools=gradient,frame=title");
    m_services.RunPosted();
    EXPECT_TRUE(std::filesystem::exists(AppSettings::FilePath()));
}

TEST_F(EditorCards, PropertiesAndTabs) {
    EXPECT_EQ(EditorViewModel::OpenPropertyOf("stars"), "StarsToolOpen");
    EXPECT_EQ(EditorViewModel::OpenPropertyOf("colorcal"), "ColorCalOpen");
    EXPECT_EQ(EditorViewModel::OpenPropertyOf("x"), "AnnotationsOpen");
    EXPECT_EQ(EditorViewModel::OpenPropertyOf(""), "AnnotationsOpen");
    const auto editor = WithStars();
    EXPECT_TRUE(editor->IsLookTab());
    EXPECT_TRUE(editor->ShowLayerBar());
    editor->SetInspectorTab(2);
    EXPECT_TRUE(editor->IsFrameTab());
    EXPECT_FALSE(editor->ShowLayerBar()); // hidden on the Frame tab even with a stars layer
    editor->SetInspectorTab(1);
    EXPECT_TRUE(editor->IsToolsTab());
    EXPECT_TRUE(editor->ShowLayerBar());
}

} // namespace
} // namespace halvorn::app
