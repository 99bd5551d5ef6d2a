/*
 * Checks which colour pictures the panel offers for a set of scanned frames; no test here starts a
 * run. Each test hands made-up frame results to Scan, and some then select a frame. The options
 * are read for the selection's target, for a named target or for all targets together. Filter
 * names, stored filter types and nights decide the roles, and the roles decide the palettes.
 */
#include "viewmodels/colour/ColourPanel.h"

#include "../ScannedFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

class ColourPanelTest : public ScannedFixture {
protected:
    ColourPanel& Colour() { return *m_viewModel.Colour(); }
};

// Pelican Field has two frames each of Ha and OIII, enough for one HOO option. Squid Field has
// only Red, so it gives none.
TEST_F(ColourPanelTest, OffersFollowTheSelectedFramesTarget) {
    Scan({ScannedLight("/d/n/h1.fits", "Pelican Field", "Ha"), ScannedLight("/d/n/h2.fits", "Pelican Field", "Ha"),
          ScannedLight("/d/n/o1.fits", "Pelican Field", "OIII"), ScannedLight("/d/n/o2.fits", "Pelican Field", "OIII"),
          ScannedLight("/d/m/r1.fits", "Squid Field", "Red"), ScannedLight("/d/m/r2.fits", "Squid Field", "Red")});
    // The spy is connected before the first selection and its count runs on: 1 when the options
    // appear, 2 when they go.
    QSignalSpy changed(&Colour(), &ColourPanel::HasColourOptionsChanged);
    EXPECT_FALSE(Colour().HasColourOptions());
    Select("/d/n/h1.fits");
    EXPECT_TRUE(Colour().HasColourOptions());
    EXPECT_EQ(changed.count(), 1);
    const auto options = Colour().ColourOptionsForSelected();
    ASSERT_EQ(options.size(), 1U);
    EXPECT_EQ(options.front().Palette, ColourPalette::Hoo);
    EXPECT_EQ(options.front().Target, "Pelican Field");
    EXPECT_EQ(options.front().Detail(), "Ha 2 \u00b7 OIII 2");
    Select("/d/m/r1.fits");
    EXPECT_FALSE(Colour().HasColourOptions());
    EXPECT_EQ(changed.count(), 2);
    // Lookup by name ignores case and the trailing space, and does not follow the selection, which
    // is on Squid Field by now.
    EXPECT_EQ(Colour().ColourOptions(QString("pelican field ")).size(), 1U);
    EXPECT_EQ(Colour().ColourOptions().size(), 1U);
}

TEST_F(ColourPanelTest, AStoredTypeTakesAColourCamerasRoleAway) {
    Scan({ScannedLight("/d/n/h1.fits", "Eagle Field", "Red", true),
          ScannedLight("/d/n/h2.fits", "Eagle Field", "Red", true),
          ScannedLight("/d/n/g1.fits", "Eagle Field", "Green"), ScannedLight("/d/n/g2.fits", "Eagle Field", "Green"),
          ScannedLight("/d/n/b1.fits", "Eagle Field", "Blue"), ScannedLight("/d/n/b2.fits", "Eagle Field", "Blue")});
    Select("/d/n/g1.fits");
    // A colour camera's frames behind a filter named Red keep that role until the user says otherwise.
    EXPECT_TRUE(Colour().HasColourOptions());
    // Nothing is selected or scanned again after this, so the stored type must count at once.
    // Without Red the target has only Green and Blue, too few for a picture.
    m_viewModel.HandOffs()->StoreFilterType("Eagle Field", "Red", CameraFilterType::Broadband);
    EXPECT_FALSE(Colour().HasColourOptions());
}

// The two OIII frames lie three nights apart, yet they count together as "OIII 2"; only the nights
// text tells them apart from a single session.
TEST_F(ColourPanelTest, TwoNightsOfAFilterMakeOneAllNightsRole) {
    Scan({ScannedLight("/d/n/h1.fits", "Eagle Field", "Ha"), ScannedLight("/d/n/h2.fits", "Eagle Field", "Ha"),
          ScannedLight("/d/n/o1.fits", "Eagle Field", "OIII", false, "300", "2024-03-09T23:30:00"),
          ScannedLight("/d/n/o2.fits", "Eagle Field", "OIII", false, "300", "2024-03-12T23:30:00")});
    const auto options = Colour().ColourOptions(QString("Eagle Field"));
    ASSERT_EQ(options.size(), 1U);
    EXPECT_EQ(options.front().NightsOf('O'), " (2 nights)");
    EXPECT_EQ(options.front().Detail(), "Ha 2 \u00b7 OIII 2");
}

// Menu texts name the target only when the options are of two targets; side buttons come with what they change.
TEST_F(ColourPanelTest, MenuTextsNameTheTargetOnlyForTwoTargets) {
    std::vector<FrameResult> frames;
    for (const auto& [target, filters] : {std::pair("Pelican Field", "Ha OIII"), std::pair("Squid Field", "Red Green Blue")}) {
        for (const QString& filter : QString(filters).split(' ')) {
            for (int i = 0; i < 2; ++i) {
                // Filter, index and target all go into the path, so the ten frames (2 x 2 and 3 x
                // 2) stay distinct.
                frames.push_back(ScannedLight("/d/" + filter.toStdString() + std::to_string(i) + target + ".fits",
                                              target, filter.toStdString()));
            }
        }
    }
    Scan(frames);
    const auto texts = [](const QVariantList& entries) {
        QStringList list;
        for (const QVariant& entry : entries) {
            list.append(entry.toMap().value("Text").toString());
        }
        return list;
    };
    EXPECT_EQ(texts(ColourPanel::MenuEntries(Colour().ColourOptions(), true)),
              (QStringList{"Pelican Field: HOO (Ha + OIII)\u2026", "Squid Field: RGB\u2026"}));
    // The same Squid Field option loses its prefix here, because the list now holds one target.
    EXPECT_EQ(texts(ColourPanel::MenuEntries(Colour().ColourOptions(QString("Squid Field")), true)),
              (QStringList{"RGB\u2026"}));
}

} // namespace
} // namespace halvorn::app
