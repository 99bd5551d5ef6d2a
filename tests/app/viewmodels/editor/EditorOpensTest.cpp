/*
 * Checks how an editor comes into being, what it shows for each kind of source, and how it lets go
 * of its layers. Opening is split between a background pool and the UI thread; the manual services
 * let a test run those halves separately or settle both at once. The remaining tests switch, drop
 * and replace layers on an open editor and compare its labels, render count and change
 * announcements, where a missing announcement would leave the screen stale.
 */
#include "EditorFixture.h"

#include "common/ReaderErrors.h"

#include <gmock/gmock.h>

namespace halvorn::app {
namespace {

using ::testing::ElementsAre;

class EditorOpens : public EditorFixture {};

// The two queues are run one at a time so that the state between them can be seen: after the
// pool's half there is no editor yet, and it arrives only with the posted half.
TEST_F(EditorOpens, BuildsOnThePoolAndDeliversOnTheUiThread) {
    std::unique_ptr<EditorViewModel> editor;
    std::string failure;
    EditorViewModel::Open(
        SourceOf(GeneratedPicture(3, 64, 48)), Services(), [&](auto opened) { editor = std::move(opened); },
        [&](const std::string& message) { failure = message; });
    // Open has returned with its work merely queued; neither callback has run.
    EXPECT_EQ(m_services.PendingJobs(), 1u);
    m_services.RunBackground();
    EXPECT_EQ(editor, nullptr); // made on the UI thread, not on the pool
    m_services.RunPosted();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(editor->Title(), "stack");
    EXPECT_EQ(editor->ImageWidth(), 64);
    EXPECT_EQ(editor->ImageHeight(), 48);
    EXPECT_TRUE(editor->IsColour());
    EXPECT_FALSE(editor->HasStars());
    ASSERT_EQ(editor->Steps()->Rows().size(), 1u);
    EXPECT_EQ(editor->Steps()->Rows()[0].Text, "Opened \u00b7 stack");
    EXPECT_EQ(editor->Steps()->StepIndex(), 0);
    EXPECT_EQ(editor->Steps()->OpeningIndex(), 0);
    EXPECT_EQ(editor->Status(), "");
    EXPECT_TRUE(editor->ShowStars());
}

// Freeing large pixel buffers takes time, so closing hands the layers to a pool job instead of
// releasing them where the editor is destroyed.
TEST_F(EditorOpens, AClosedEditorLetsGoOfItsPixelsOnThePoolNotOnTheUiThread) {
    auto editor = Colour();
    // Drains the work left from opening, so that the single pending job counted below can only be
    // the release.
    m_services.Settle();
    // A weak pointer watches the layer without owning it. A shared one would keep the pixels alive
    // and the last check could not pass.
    const std::weak_ptr<EditLayer> layer = editor->ActiveLayerData();
    ASSERT_FALSE(layer.expired());
    editor.reset();
    // The queued job now holds the layer, which is why it outlives the editor.
    EXPECT_FALSE(layer.expired()) << "the model's close frees nothing itself";
    EXPECT_EQ(m_services.PendingJobs(), 1u);
    m_services.RunBackground();
    EXPECT_TRUE(layer.expired()) << "the pool lets go of the layers";
}

// A refused source must end in exactly one way: the failure callback gets the message and the
// opened callback is never called.
TEST_F(EditorOpens, RefusedSourcesEndInTheEnginesMessage) {
    struct Case {
        const char* Name;
        EditorSource Source;
        const char* Message;
    };
    Case cases[] = {
        {"two planes", SourceOf(GeneratedPicture(2, 16, 16)), "A layer has one plane or three."},
        {"stars of another size", SourceOf(GeneratedPicture(3, 32, 16), GeneratedPicture(3, 16, 16)),
         "The stars layer is not the picture's size."},
    };
    // The loop takes each case by non-const reference because Open is given its source by move;
    // the name and message stay usable afterwards.
    for (auto& c : cases) {
        bool opened = false;
        std::string failure;
        EditorViewModel::Open(
            std::move(c.Source), Services(), [&](auto) { opened = true; },
            [&](const std::string& message) { failure = message; });
        m_services.Settle();
        EXPECT_FALSE(opened) << c.Name;
        EXPECT_EQ(failure, c.Message) << c.Name;
    }
}

TEST_F(EditorOpens, AnUnreadableFileEndsInItsReadersMessage) {
    bool opened = false;
    std::string failure;
    // Here Open gets a function that produces the source rather than the source itself. What it
    // throws must come out through the failure callback and not escape to the caller.
    EditorViewModel::Open([]() -> EditorSource { throw InvalidDataException("Truncated FITS data"); }, Services(),
                          [&](auto) { opened = true; }, [&](const std::string& message) { failure = message; });
    m_services.Settle();
    EXPECT_FALSE(opened);
    EXPECT_EQ(failure, "Truncated FITS data");
}

// With one plane there is no colour to balance, so the controls that act between channels stay
// hidden.
TEST_F(EditorOpens, AMonoPictureShowsNoColourControls) {
    const auto editor = Mono();
    EXPECT_FALSE(editor->IsColour());
    EXPECT_FALSE(editor->Look()->ShowLinearColorGrip());
    EXPECT_FALSE(editor->Look()->ShowUnlinkedChannels());
    EXPECT_FALSE(editor->Look()->ShowHaloMagenta());
}

TEST_F(EditorOpens, GivenLooksBecomeTheOpeningAndBaseLooks) {
    // The third argument makes the stars picture differ from the main one; both are 32 by 32, as
    // layers of unequal size are refused.
    EditorSource source = SourceOf(GeneratedPicture(3, 32, 32), GeneratedPicture(3, 32, 32, 0.01f));
    LayerLook look = LayerLook::Default(LayerKind::Sky);
    look.Brightness = 0.3;
    LayerLook starsLook = LayerLook::Default(LayerKind::Stars);
    starsLook.Opacity = 0.5;
    source.InitialLook = look;
    source.InitialStarsLook = starsLook;
    source.FitFullResolution = true;
    const auto editor = Make(std::move(source));
    // The given looks have to land in three places: the looks being edited, the base looks that
    // defaults are taken from, and the pipeline that renders. Only some are checked per layer, but
    // index 0 is the picture and 1 the stars throughout.
    EXPECT_EQ(editor->Looks()[0], look);
    EXPECT_EQ(editor->BaseLooks()[1], starsLook);
    EXPECT_EQ(editor->Pipeline().Look(), look);
    EXPECT_EQ(editor->Pipeline().StarsLook(), starsLook);
    EXPECT_TRUE(editor->Pipeline().FitFullResolution());
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), 0.3);
    EXPECT_EQ(editor->StarsFrom(), "stars");
}

// The same controls serve every layer, so their labels and ranges depend on which is active and
// whether the look is a merged one. The four editors cover a picture alone, a starless picture,
// its stars layer and a merged picture.
TEST_F(EditorOpens, LayerLabelsFollowTheActiveLayer) {
    struct Expected {
        const char* Name;
        bool StarsActive;
        QString Section;
        QString Brightness;
        double BrightnessMax;
        QString Compress;
        QString LayerName;
        bool HaloMagenta;
        bool Unlinked;
    };
    const auto alone = Colour();
    const auto starless = WithStars();
    const auto stars = WithStars();
    stars->SelectLayer(1);
    const auto merged = Colour();
    // Being merged comes from the look and not from the absence of stars: this editor has no stars
    // layer, just like the first one, yet its labels differ.
    merged->ChangeLook([](LayerLook) { return LayerLook::IdentityMerged(); }, std::nullopt, "merge");
    merged->SetLayers(merged->Pipeline().Layer(), nullptr, false, "");
    // The table holds plain pointers; the four locals above own the editors and must outlive the
    // loop.
    const std::pair<EditorViewModel*, Expected> cases[] = {
        {alone.get(), {"picture", false, "PICTURE", "Background", 0.6, "Multiscale", "Picture", false, true}},
        {starless.get(),
         {"starless", false, "PICTURE (STARLESS)", "Background", 0.6, "Multiscale", "Picture", false, true}},
        {stars.get(), {"stars", true, "STARS LAYER", "Star brightness", 0.9, "Star tightness", "Stars", true, false}},
        {merged.get(), {"merged", false, "PICTURE", "Midtones", 0.9, "Multiscale", "Picture", false, false}},
    };
    for (const auto& [editor, e] : cases) {
        EXPECT_EQ(editor->StarsActive(), e.StarsActive) << e.Name;
        EXPECT_EQ(editor->ActiveLayerSectionLabel(), e.Section) << e.Name;
        EXPECT_EQ(editor->Look()->BrightnessLabel(), e.Brightness) << e.Name;
        // The lower end is the same for each case; only the upper end moves, between 0.6 for a
        // picture and 0.9 for stars or a merged look.
        EXPECT_DOUBLE_EQ(editor->Look()->BrightnessMin(), 0.02) << e.Name;
        EXPECT_DOUBLE_EQ(editor->Look()->BrightnessMax(), e.BrightnessMax) << e.Name;
        EXPECT_EQ(editor->Look()->HighlightCompressLabel(), e.Compress) << e.Name;
        EXPECT_EQ(editor->LayerName(), e.LayerName) << e.Name;
        EXPECT_EQ(editor->Look()->ShowHaloMagenta(), e.HaloMagenta) << e.Name;
        EXPECT_EQ(editor->Look()->ShowUnlinkedChannels(), e.Unlinked) << e.Name;
    }
    EXPECT_EQ(merged->Look()->StretchSectionTitle(), "TONE & LEVELS (MERGED)");
    EXPECT_TRUE(merged->IsMergedLayer());
    EXPECT_FALSE(merged->Look()->ShowLinearColorGrip());
    EXPECT_EQ(alone->Look()->StretchSectionTitle(), "STRETCH");
    EXPECT_EQ(stars->Look()->HighlightCompressTip(), "Tucks in faint star halos so stars stay small and sharp");
}

TEST_F(EditorOpens, SelectingTheStarsLayerNeedsOne) {
    const auto editor = Colour();
    // Without a stars layer the request is ignored and the picture stays active.
    editor->SelectLayer(1);
    EXPECT_EQ(editor->ActiveLayer(), 0);
    const auto split = WithStars();
    split->SelectLayer(1);
    EXPECT_EQ(split->ActiveLayer(), 1);
    // Selecting a layer also loads its look into the controls, so the brightness shown is now the
    // stars' default.
    EXPECT_DOUBLE_EQ(split->Look()->Brightness(), LayerLook::Default(LayerKind::Stars).Brightness);
    EXPECT_EQ(split->ActiveLayerData(), split->Pipeline().Stars());
}

// The active index must not be left pointing at a layer that is gone. It falls back to 0, and the
// picture's look is loaded again so that the controls do not go on showing the stars' values.
TEST_F(EditorOpens, DroppingTheStarsWhileTheyAreActiveGoesBackToThePicture) {
    const auto editor = WithStars();
    editor->SelectLayer(1);
    editor->SetLayers(editor->Pipeline().Layer(), nullptr, false, "");
    EXPECT_EQ(editor->ActiveLayer(), 0);
    EXPECT_FALSE(editor->HasStars());
    EXPECT_DOUBLE_EQ(editor->Look()->Brightness(), LayerLook::Default(LayerKind::Sky).Brightness);
    EXPECT_EQ(editor->Pipeline().Stars(), nullptr);
}

TEST_F(EditorOpens, ShowStarsHidesTheStarsLayerAndRenders) {
    const auto editor = WithStars();
    Announcements seen(*editor);
    const int requests = editor->Counters().RenderRequests;
    // Stars are shown from the start, so this sets the value already held: no announcement and no
    // render may follow.
    editor->SetShowStars(true);
    EXPECT_TRUE(seen.Seen().empty());
    EXPECT_EQ(editor->Counters().RenderRequests, requests);
    editor->SetShowStars(false);
    EXPECT_TRUE(editor->Pipeline().HideStars());
    // A real change asks for exactly one render.
    EXPECT_EQ(editor->Counters().RenderRequests, requests + 1);
    EXPECT_EQ(seen.Count("ShowStarsChanged"), 1);
}

// Each list of what a change announces besides itself, checked once; the Look tab's labels and rows announce
// themselves where the layer shown changes them.
TEST_F(EditorOpens, ChangesAnnounceTheirDependents) {
    const auto editor = WithStars();
    // The listeners are attached once the editor is ready, so nothing from opening it is recorded.
    // Clearing them between steps ties each expected set to a single change.
    Announcements seen(*editor);
    Announcements look(*editor->Look());
    const std::set<std::string> layerLabels{"BrightnessLabelChanged",        "BrightnessMaxChanged",
                                            "HighlightCompressLabelChanged", "HighlightCompressTipChanged",
                                            "ShowHaloMagentaChanged",        "ShowUnlinkedChannelsChanged"};
    editor->SetActiveLayer(1);
    // Comparing whole sets catches an announcement too many as well as one too few.
    EXPECT_EQ(seen.Seen(),
              (std::set<std::string>{"ActiveLayerChanged", "StarsActiveChanged", "ActiveLayerSectionLabelChanged"}));
    // The labels belong to the Look tab's own object, so a change made on the editor has to be
    // passed on to it.
    EXPECT_EQ(look.Seen(), layerLabels);
    EXPECT_EQ(editor->Look()->BrightnessLabel(), "Star brightness");
    seen.Clear();
    look.Clear();
    // Without a stars layer the picture's labels are back, though the stars were the layer edited.
    editor->SetHasStars(false);
    // The layer bar's visibility depends on there being stars, so it is announced too, although
    // the active index itself was not set.
    EXPECT_EQ(seen.Seen(),
              (std::set<std::string>{"HasStarsChanged", "ActiveLayerSectionLabelChanged", "ShowLayerBarChanged"}));
    EXPECT_EQ(look.Seen(), layerLabels);
    EXPECT_EQ(editor->Look()->BrightnessLabel(), "Background");
    seen.Clear();
    look.Clear();
    Announcements sidebar(*editor->Inspector());
    editor->Inspector()->SetInspectorTab(2);
    EXPECT_EQ(sidebar.Seen(), (std::set<std::string>{"InspectorTabChanged", "IsLookTabChanged", "IsToolsTabChanged",
                                                     "IsFrameTabChanged"}));
    // The layer bar also depends on the open tab. It is the one value of the editor that a tab
    // change touches; the rest belong to the inspector.
    EXPECT_EQ(seen.Seen(), (std::set<std::string>{"ShowLayerBarChanged"}));
    seen.Clear();
    editor->Look()->SetCurveChannel(2);
    EXPECT_EQ(look.Seen(), (std::set<std::string>{"CurveChannelChanged", "CurveColorChanged"}));
    look.Clear();
    editor->Look()->SetByColorPage(1);
    EXPECT_EQ(look.Seen(), (std::set<std::string>{"ByColorPageChanged", "HueShowsSaturationChanged",
                                                  "HueShowsBrightnessChanged", "HueShowsHueChanged"}));
    EXPECT_TRUE(seen.Seen().empty()) << "the Look tab's own values are not the editor's";
    look.Clear();
    // The same layers again: SetLayers' own list, a look load and a render; nothing of the history.
    const int requests = editor->Counters().RenderRequests;
    Announcements view(*editor->View());
    Announcements column(*editor->Steps());
    // Passing the same layers still counts as setting them: the stars flag dropped above is
    // restored, the look is loaded again and one render is requested.
    editor->SetLayers(editor->Pipeline().Layer(), editor->Pipeline().Stars(), false, "stars");
    const auto layers = seen.Seen();
    for (const char* name : {"StarsActiveChanged", "IsMergedLayerChanged", "IsColourChanged"}) {
        // SetLayers announces more than these names, so this looks for each of them instead of
        // comparing the whole set.
        EXPECT_TRUE(layers.contains(name)) << name;
    }
    const auto shown = look.Seen();
    for (const std::string& name : layerLabels) {
        EXPECT_TRUE(shown.contains(name)) << name << ": the stars layer is the one edited again";
    }
    EXPECT_TRUE(shown.contains("BrightnessChanged")) << "its look is loaded";
    EXPECT_EQ(view.Count("CanCompareChanged"), 1) << "the canvas learns whether the opening picture still fits";
    EXPECT_EQ(editor->Counters().RenderRequests, requests + 1);
    // Setting layers is not itself a history step, so the step column must stay silent.
    EXPECT_TRUE(column.Seen().empty());
}

} // namespace
} // namespace halvorn::app
