/*
 * Checks how the settings for the sky overlay become a finished look of colours, fonts and
 * strengths. Parse reads one colour text, and From combines font, scale, chosen colours, label
 * strength and night vision, replacing or limiting what it can't use. The tests compare the
 * resulting fields with the defaults listed by Layers, and Day serves those that need no red
 * conversion.
 */
#include "decorations/SkyLook.h"

#include "services/NightVision.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

const NightVision Day(false);

TEST(SkyLook, ReadsSixHexDigitsAndNothingElse) {
    struct Case {
        const char* Text;
        std::optional<QColor> Colour;
    };
    // Spaces around the text and leading # signs are dropped, and exactly six hex digits must
    // remain. "+12345" and "0x1234" do have six characters, so a length check followed by an
    // ordinary number conversion might let them through.
    for (const Case& c : std::vector<Case>{{" #8cf08c ", QColor(140, 240, 140)},
                                           {"##FFFFFF", QColor(255, 255, 255)},
                                           {"F08FA8", QColor(0xF0, 0x8F, 0xA8)},
                                           {"FFF", std::nullopt},
                                           {"FFFFFFF", std::nullopt},
                                           {"GGGGGG", std::nullopt},
                                           {"+12345", std::nullopt},
                                           {"0x1234", std::nullopt},
                                           {"", std::nullopt}}) {
        EXPECT_EQ(SkyLook::Parse(QString::fromLatin1(c.Text)), c.Colour) << c.Text;
    }
}

TEST(SkyLook, LayersAndPaletteAreThePanelsRows) {
    ASSERT_EQ(SkyLook::Layers().size(), 10U);
    EXPECT_EQ(SkyLook::Layers().front(), (SkyLook::Layer{"galaxy", "Galaxies", "E6C27A"}));
    EXPECT_EQ(SkyLook::Layers().back(), (SkyLook::Layer{"detected", "Detected stars", "7FD6A8"}));
    // The size is asserted first, because index 13 must exist for the next check.
    ASSERT_EQ(SkyLook::Palette().size(), 15U);
    EXPECT_EQ(SkyLook::Palette()[13], (SkyLook::NamedColour{"Pink", "F08FA8"}));
}

TEST(SkyLook, UnreadableOrMissingColoursTakeTheLayersDefault) {
    const auto look = SkyLook::From({}, 1, {{"galaxy", "not a colour"}, {"lines", "FF0000"}}, 0.6, Day);
    EXPECT_EQ(look->Galaxy, QColor(0xE6, 0xC2, 0x7A));
    EXPECT_EQ(look->Lines, QColor(255, 0, 0, 199));
    // A chosen line colour also colours the glow, and only the alpha differs: 199 for the line, 41
    // for the glow. With no choice made, the glow has a default of its own, as checked below.
    EXPECT_EQ(look->LinesGlow, QColor(255, 0, 0, 41));
    const auto plain = SkyLook::From({}, 1, {}, 0.6, Day);
    EXPECT_EQ(plain->Lines, QColor(0xC9, 0xD4, 0xFF, 199));
    EXPECT_EQ(plain->LinesGlow, QColor(0x96, 0xAA, 0xFF, 41)); // not the lines' own default
    EXPECT_EQ(plain->Detected, QColor(0x7F, 0xD6, 0xA8, 217));
}

TEST(SkyLook, ScaleAndLabelStrengthAreKeptInRange) {
    struct Case {
        double Scale;
        double Background;
        double KeptScale;
        double Opacity;
        int Alpha;
    };
    // Scale is kept within 0.5 to 3 and strength within 0 to 1. The alpha is the kept strength
    // times 255: 0.6 gives 153, and 0.5 gives 127.5, which becomes 128.
    for (const Case& c : std::vector<Case>{{0.2, -0.5, 0.5, 0, 0},
                                           {4, 1.7, 3, 1, 255},
                                           {1, 0.6, 1, 0.6, 153},
                                           {1, 0.5, 1, 0.5, 128}}) { // halves to even
        const auto look = SkyLook::From({}, c.Scale, {}, c.Background, Day);
        EXPECT_DOUBLE_EQ(look->TextScale, c.KeptScale) << c.Scale;
        EXPECT_DOUBLE_EQ(look->LabelOpacity, c.Opacity) << c.Background;
        EXPECT_EQ(look->LabelBackground.alpha(), c.Alpha) << c.Background;
    }
}

TEST(SkyLook, TheDefaultIsOneLookAndFamiliesOutsideTheListAreOther) {
    EXPECT_EQ(SkyLook::Default(), SkyLook::Default());
    EXPECT_DOUBLE_EQ(SkyLook::Default()->TextScale, 1);
    EXPECT_DOUBLE_EQ(SkyLook::Default()->LabelOpacity, 0.6);
    const auto look = SkyLook::Default();
    EXPECT_EQ(look->Of(ObjectFamily::Planetary), look->Planetary);
    EXPECT_EQ(look->Of(ObjectFamily::Other), look->Other);
    // A value outside the enumeration, such as 42, must still yield a colour.
    EXPECT_EQ(look->Of(static_cast<ObjectFamily>(42)), look->Other);
}

TEST(SkyLook, AFontNamesBothTypefacesAndNamesAreItalic) {
    const auto look = SkyLook::From(QStringLiteral("DejaVu Serif"), 1, {}, 0.6, Day);
    EXPECT_EQ(look->Typeface.family(), "DejaVu Serif");
    EXPECT_EQ(look->ItalicTypeface.family(), "DejaVu Serif");
    EXPECT_TRUE(look->ItalicTypeface.italic());
    EXPECT_FALSE(look->Typeface.italic());
    EXPECT_EQ(look->Typeface.weight(), QFont::Medium);
}

TEST(SkyLook, NightVisionTurnsEveryColourRed) {
    const NightVision night(true);
    // The chosen grid colour has far more green and blue than red, so it shows that user colours
    // are converted as well as the defaults.
    const auto look = SkyLook::From({}, 1, {{"grid", "22D3EE"}}, 0.6, night);
    for (const QColor& colour : {look->Galaxy, look->Grid, look->LinesGlow, look->Detected, look->North,
                                 look->East, look->CardFill, look->CardDetail, look->HorizonGuide,
                                 look->OutlinePen.color()}) {
        EXPECT_EQ(colour.green(), 0) << colour.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(colour.blue(), 0) << colour.name(QColor::HexArgb).toStdString();
    }
    EXPECT_EQ(look->Lines.alpha(), 199); // alpha kept
}

} // namespace
} // namespace halvorn::app
