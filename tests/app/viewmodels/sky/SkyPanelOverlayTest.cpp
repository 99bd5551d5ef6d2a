/*
 * Checks what SkyPanel draws over a frame or a stack, when a frame still needs measuring, and how
 * the label style is clamped. The fixture gives the panel callbacks that read the fixture's own
 * members, so a test assigns a member and the panel sees the new value at its next query. The
 * annotations are a kept result: the tests build them through SetShowSky or UpdateSkyOverlay and
 * then read them. HasSkyData, NeedsMeasuringForSky and the style getters are asked directly, with
 * no update call in between.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "settings/AppSettings.h"
#include "support/SolvableSky.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace halvorn::app {
namespace {

using halvorn::testing::ManualServices;

// A solution of a 3000 × 2000 sensor pointing at M 94, 2″ a pixel.
PlateSolution AtM94() {
    // Degrees per pixel: 2 / 3600 is about 0.000556, which makes the field about 1.67° × 1.11°.
    constexpr double Scale = 2.0 / 3600;
    // The CD terms repeat that scale without rotation. The negative CdXX makes right ascension
    // grow towards smaller x.
    return {.RaDeg = 192.7775,
            .DecDeg = 41.1168,
            .PixelScaleArcsec = 2,
            .FovWidthDeg = 3000 * Scale,
            .FovHeightDeg = 2000 * Scale,
            .Matched = 100,
            .SensorWidth = 3000,
            .SensorHeight = 2000,
            .CdXX = -Scale,
            .CdXY = 0,
            .CdYX = 0,
            .CdYY = Scale};
}

Star At(double x, double y, double flux) {
    Star star;
    star.X = x;
    star.Y = y;
    star.Flux = flux;
    return star;
}

// The panel over a selected frame and a stack the test sets.
class SkyPanelOverlay : public ::testing::Test {
public:
    // This body runs after m_panel has been built, so the panel has to read the frame and the
    // settings when asked and not at construction. The frame starts as a measured light without a
    // plate, and each test adds what it is about.
    SkyPanelOverlay() {
        m_frame.Path = "/night/Light_001.fits";
        m_frame.ImageType = "Light Frame";
        m_frame.Measured = true;
        m_settings.SkyVisibleOnly = false;
    }
    // The destructor body runs before the members go, so the runner stops while the panel and the
    // members its callbacks read still exist.
    ~SkyPanelOverlay() override { m_runner.Shutdown(); }

    ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    PanelState m_state; // nothing runs unless a test says so
    std::shared_ptr<PlateSolving> m_solving = std::make_shared<PlateSolving>();
    SelectedFrameRow m_row{m_state};
    // An alias into m_row, so assigning a whole FrameResult to m_frame replaces the frame the row
    // holds. It must stay below m_row.
    FrameResult& m_frame = m_row.Frame();
    bool m_stackShown = false;
    std::optional<PlateSolution> m_stackSolution;
    bool m_reference = false;
    // Must stay last: Needs() passes on the state, runner, saver and solving service built above.
    // Being last, the panel is also destroyed first.
    SkyPanel m_panel{Needs()};

private:
    // Starts from the quiet defaults and replaces three callbacks. They capture this and not
    // values, so what a test assigns later still reaches the panel.
    SkyPanel::Needs Needs() {
        SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_runner, m_saver, m_solving);
        needs.StackShown = [this] { return m_stackShown; };
        needs.StackSolution = [this] { return m_stackSolution; };
        needs.ShowingReference = [this] { return m_reference; };
        return needs;
    }
};

// The half pixels are needed because whole coordinates name pixel centres: binned pixel 0 covers
// full pixels 0 and 1, whose middle is 0.5. The star at x = 100 becomes 100.5 × 2 − 0.5 = 200.5,
// and comes first because its flux of 50 beats the two of 5.
TEST_F(SkyPanelOverlay, ABinnedFramesDetectedStarsAreDrawnAtFullResolutionBrightestFirst) {
    m_frame.AnalysisBin = 2;
    m_frame.Stars = {At(10, 20, 5), At(100, 200, 50), At(0, 0, 5)};
    m_frame.Plate = AtM94();
    m_panel.SetShowSky(true);
    ASSERT_TRUE(m_panel.Annotations());
    EXPECT_EQ(m_panel.SkyBin(), 2);
    // ((x + 0.5) × 2 − 0.5, (y + 0.5) × 2 − 0.5); equal stars keep their order.
    EXPECT_EQ(m_panel.Annotations()->Detected,
              (std::vector<PixelPoint>{{200.5, 400.5}, {20.5, 40.5}, {0.5, 0.5}}));
    EXPECT_FALSE(m_panel.Annotations()->Objects.empty()); // M 94 itself
}

// The selected frame keeps its bin of 2 and its star, so the test fails if either leaks from the
// frame into the stack's overlay.
TEST_F(SkyPanelOverlay, AStackIsDrawnFromItsOwnSolutionUnbinnedAndWithoutStars) {
    m_frame.AnalysisBin = 2;
    m_frame.Stars = {At(10, 20, 5)};
    m_stackShown = true;
    m_stackSolution = AtM94();
    m_panel.SetShowSky(true);
    ASSERT_TRUE(m_panel.Annotations());
    EXPECT_EQ(m_panel.SkyBin(), 1);
    EXPECT_TRUE(m_panel.Annotations()->Detected.empty());
    EXPECT_TRUE(m_panel.HasSkyData());
}

TEST_F(SkyPanelOverlay, NothingIsDrawnWhenOffOrForTheReference) {
    m_frame.Plate = AtM94();
    m_panel.UpdateSkyOverlay();
    EXPECT_FALSE(m_panel.Annotations()); // switched off
    EXPECT_TRUE(m_panel.HasSkyData());
    m_panel.SetShowSky(true);
    EXPECT_TRUE(m_panel.Annotations());
    // Assigning the flag notifies nobody, so the overlay is rebuilt by the explicit call that
    // follows.
    m_reference = true;
    m_panel.UpdateSkyOverlay();
    EXPECT_FALSE(m_panel.Annotations());
    EXPECT_TRUE(m_panel.HasSkyData()); // the frame still has its solution
    EXPECT_FALSE(m_panel.ShownSkyNotes().has_value());
}

// 1.7 lies above the density range, so both the notes and the stored setting end at 1. The notes
// must hold the same annotations as the panel shows.
TEST_F(SkyPanelOverlay, TheAnnotatedPictureDrawsWhatTheSwitchesShow) {
    m_frame.Plate = AtM94();
    m_panel.SetShowSky(true);
    m_panel.SetSkyGrid(false);
    m_panel.SetSkyDensity(1.7);
    const std::optional<SkyNotes> notes = m_panel.ShownSkyNotes();
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->Sky, *m_panel.Annotations());
    EXPECT_FALSE(notes->Grid);
    EXPECT_TRUE(notes->Objects);
    EXPECT_DOUBLE_EQ(notes->Density, 1);
    EXPECT_DOUBLE_EQ(m_settings.SkyDensity, 1); // kept, clamped
}

// Each row departs in one way from a frame that does need measuring, so a false answer can be
// traced to that one condition.
TEST_F(SkyPanelOverlay, OnlyAnUnsolvedReadableLightFrameNeedsMeasuring) {
    ASSERT_TRUE(m_solving->LoadFile(testing::SolvableSky::Shared().Database()));
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas cannot capture and get the fixture as their
        // argument.
        void (*Set)(SkyPanelOverlay&);
        bool Needs;
    };
    const std::vector<Case> cases = {
        {"unsolved light", [](SkyPanelOverlay&) {}, true},
        {"solved", [](SkyPanelOverlay& t) { t.m_frame.Plate = AtM94(); }, false},
        {"a dark", [](SkyPanelOverlay& t) { t.m_frame.ImageType = "Dark Frame"; }, false},
        {"unreadable", [](SkyPanelOverlay& t) { t.m_frame.Error = "cut short"; }, false},
        {"a stack on screen", [](SkyPanelOverlay& t) { t.m_stackShown = true; }, false},
        {"a stack being made", [](SkyPanelOverlay& t) { t.m_state.SetStackCardRunning(true); }, false},
        {"nothing selected", [](SkyPanelOverlay& t) { t.m_row.Select(false); }, false},
        {"no database", [](SkyPanelOverlay& t) { t.m_solving->Close(); }, false},
    };
    for (const Case& c : cases) {
        // Undoes what the previous row changed, the plate and the error text included. Unlike the
        // constructor it does not set Measured.
        m_frame = FrameResult{};
        m_frame.Path = "/night/Light_001.fits";
        m_frame.ImageType = "Light Frame";
        m_row.Select(true);
        m_stackShown = false;
        m_state.SetStackCardRunning(false);
        // Loads the database again only if a row has closed it, so rows may be added after the one
        // that calls Close().
        ASSERT_TRUE(m_solving->IsAvailable() || m_solving->LoadFile(testing::SolvableSky::Shared().Database()));
        c.Set(*this);
        EXPECT_EQ(m_panel.NeedsMeasuringForSky(), c.Needs) << c.Name;
        // Annotate is on offer when measuring could give a solution or when one is there already.
        // The solved row shows the difference: it needs no measuring, yet HasSkyData keeps
        // CanAnnotate true.
        EXPECT_EQ(m_panel.CanAnnotate(), c.Needs || m_panel.HasSkyData()) << c.Name;
    }
}

TEST_F(SkyPanelOverlay, TheStyleLoadsClampedAndGoesBackToItsDefaults) {
    struct Case {
        double StoredScale;
        double StoredBackground;
        double Scale;
        double Background;
    };
    // The values go straight into the settings, past the setters, so the getters must clamp: 4
    // reads as 2.5 and 0.2 as 0.6 for the scale, 1.5 as 1 and −1 as 0 for the background. The
    // third row is in range and passes unchanged.
    for (const Case& c : std::vector<Case>{{4, 1.5, 2.5, 1}, {0.2, -1, 0.6, 0}, {1.3, 0.4, 1.3, 0.4}}) {
        m_settings.SkyTextScale = c.StoredScale;
        m_settings.SkyLabelBackground = c.StoredBackground;
        EXPECT_DOUBLE_EQ(m_panel.SkyTextScale(), c.Scale) << c.StoredScale;
        EXPECT_DOUBLE_EQ(m_panel.SkyLabelBackground(), c.Background) << c.StoredBackground;
    }
    EXPECT_EQ(m_panel.SkyFontChoices().front(), "Default");
    m_settings.SkyFont = "No Such Typeface";
    EXPECT_EQ(m_panel.SkyFont(), "Default"); // not installed
    // The setter clamps before it stores, so 9 is kept as 2.5 and not merely read back as that.
    m_panel.SetSkyTextScale(9);
    EXPECT_DOUBLE_EQ(m_settings.SkyTextScale, 2.5);
    m_settings.SkyColours["nebula"] = "FFC0CB";

    m_panel.ResetSkyStyle();
    EXPECT_EQ(m_settings.SkyFont, "");
    EXPECT_DOUBLE_EQ(m_settings.SkyTextScale, 1);
    EXPECT_DOUBLE_EQ(m_settings.SkyLabelBackground, 0.6);
    EXPECT_TRUE(m_settings.SkyColours.empty());
}

} // namespace
} // namespace halvorn::app
