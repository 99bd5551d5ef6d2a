/*
 * Puts the Veldrin controls into small real windows and checks what they draw, measure and do.
 * Most tests build a Scene from a few lines of QML, find items by objectName, drive them with
 * mouse events or property writes, and read back properties or the pixels of a grabbed picture.
 * Every Scene has its own engine, theme and window, so no test depends on what another one left in
 * its items. The order inside a test matters: the pointer is parked away from the items and
 * animations are switched off before colours are read, since hover and half-run transitions would
 * change them.
 */
#include "ClickPoint.h"
#include "services/NightVision.h"
#include "viewmodels/common/IDefaultValues.h"
#include "window/LaterParts.h"
#include "window/Motion.h"
#include "window/PictureItem.h"
#include "window/SliderReset.h"
#include "window/Theme.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace halvorn::app {
namespace {

// A QML window made from a file or a text, with the Veldrin module and a theme of the given night mode.
class Scene {
public:
    // An empty text loads the file at url; otherwise the text is the document and url only names
    // it and serves as the base for relative paths, so the qrc names in the tests need no file
    // behind them. The checks are EXPECT because a constructor cannot use gtest's ASSERT, which
    // returns from the function.
    Scene(bool night, const QUrl& url, const QByteArray& text = {}) : m_night(night) {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        // The theme comes before the component, so it is already in place when the first bindings
        // of the document are evaluated.
        new Theme(m_night, m_engine);
        QQmlComponent component(&m_engine);
        if (text.isEmpty()) {
            component.loadUrl(url);
        } else {
            component.setData(text, url);
        }
        // The cast gives null both when the document fails to compile and when its root is not a
        // window; the component's error text then tells the two apart.
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        if (m_window) {
            // A window that has not been exposed may have drawn nothing yet, so the tests that
            // grab pixels rely on this wait.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        }
    }

    // Needs a document that loaded: the pointer is dereferenced without a check, here and in
    // Grab().
    QQuickWindow& Window() const { return *m_window; }
    QQmlEngine& Engine() { return m_engine; }
    // The fixed format makes every pixel opaque, so it compares equal to a qRgb value. The picture
    // is in device pixels, so the tests' window coordinates match its pixels at a device pixel
    // ratio of 1.
    QImage Grab() const { return m_window->grabWindow().convertToFormat(QImage::Format_RGB32); }

private:
    // Members are destroyed in reverse order: the window goes first, then the engine its bindings
    // run in, and the night mode last. Moving m_window above m_engine would leave live items
    // behind a dead engine.
    NightVision m_night;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

// Three by three squares with white where x + y is even: the corners and the centre are white, the
// other four are black. Neighbours along a row or column always differ, so any blending between
// pixels shows up as grey.
QImage Checker() {
    QImage checker(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            checker.setPixel(x, y, (x + y) % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    return checker;
}

// The distinct colours of a picture. Its size tells a flat area (1) from a blended or drawn one,
// without fixing the exact shades.
std::set<QRgb> Colours(const QImage& picture) {
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            colours.insert(picture.pixel(x, y));
        }
    }
    return colours;
}

TEST(PictureItem, ACheckerFortyTimesLargerIsSharpByNearestPixelAndSoftWhenSmooth) {
    constexpr int Side = 120; // 3 pixels at 40 times
    const Scene scene(false, QUrl(QStringLiteral("qrc:/PictureItemTest.qml")),
                      "import QtQuick\nimport Veldrin\nWindow { width: 240; height: 120; visible: true; color: 'red'\n"
                      "  PictureItem { objectName: 'sharp'; width: 120; height: 120; smooth: false }\n"
                      "  PictureItem { objectName: 'soft'; x: 120; width: 120; height: 120; smooth: true } }");
    auto* sharp = scene.Window().findChild<PictureItem*>(QStringLiteral("sharp"));
    auto* soft = scene.Window().findChild<PictureItem*>(QStringLiteral("soft"));
    ASSERT_NE(sharp, nullptr);
    ASSERT_NE(soft, nullptr);
    sharp->setImage(Checker());
    soft->setImage(Checker());
    // The 3 pixel picture fills the 120 pixel item, so each of its pixels covers a square of 40 by
    // 40.
    EXPECT_EQ(sharp->paintedRect(), QRectF(0, 0, Side, Side));
    QTest::qWait(50); // one frame
    const QImage grab = scene.Grab();
    // The left half of the window is the sharp item and the right half the soft one. Nearest-pixel
    // sampling may give no colour that the picture lacks, so the set has to be exactly black and
    // white.
    const auto sharpColours = Colours(grab.copy(0, 0, Side, Side));
    EXPECT_EQ(sharpColours, (std::set<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}));
    EXPECT_GT(Colours(grab.copy(Side, 0, Side, Side)).size(), 20u) << "linear sampling blends the squares";
    // The centre of each square keeps about its value when smooth.
    EXPECT_GT(qGray(grab.pixel(Side + 20, 20)), 240);
    // The point (60, 20) in the soft item lies in column 60 / 40 = 1 and row 20 / 40 = 0; 1 + 0 is
    // odd, so that square is black. The point (20, 20) above is in square (0, 0), which is white.
    EXPECT_LT(qGray(grab.pixel(Side + 60, 20)), 15);

    // Resizing draws the same texture in another place; a new picture is uploaded once.
    const int uploads = sharp->Uploads();
    // With fit off the picture is painted at its own 3 by 3 size from the item's top left corner,
    // whatever size the item has.
    sharp->setFit(false);
    sharp->setSize(QSizeF(60, 60));
    // The wait and the grab make the window draw again with the new size. Without a redraw the
    // upload count would stay the same whatever the item did.
    QTest::qWait(50);
    (void)scene.Grab();
    EXPECT_EQ(sharp->Uploads(), uploads);
    EXPECT_EQ(sharp->paintedRect(), QRectF(0, 0, 3, 3));
}

// A view model with one slider property, "Strength", whose default the test sets.
class Defaults : public QObject, public IDefaultValues {
public:
    // Any other name has no default, which a reset must take as a reason to do nothing. The class
    // declares no Qt property of its own, so "Strength" is a dynamic one that stays invalid until
    // somebody writes it; the double click test relies on that.
    std::optional<double> DefaultOf(const QString& name) const override {
        return name == QStringLiteral("Strength") ? Default : std::nullopt;
    }
    std::optional<double> Default;
};

// The limits are taken by size and not by role: a slider that runs from 10 down to 0 still has the
// range 0 to 10, so 42 becomes 10 there as well. A missing default stays missing and is not turned
// into an end of the range.
TEST(SliderReset, ADefaultIsBroughtIntoTheSlidersRangeEitherWayRound) {
    struct Case {
        std::optional<double> Default;
        double From;
        double To;
        std::optional<double> Expected;
    };
    const Case cases[] = {{5, 0, 10, 5}, {42, 0, 10, 10}, {-3, 0, 10, 0}, {42, 10, 0, 10}, {std::nullopt, 0, 10, {}}};
    for (const auto& c : cases) {
        EXPECT_EQ(SliderReset::ValueFor(c.Default, c.From, c.To), c.Expected) << c.From << " to " << c.To;
    }
}

TEST(SliderReset, ADoubleClickPutsTheSliderAndItsPropertyBackOnlyWithADefault) {
    const Scene scene(false, QUrl(QStringLiteral("qrc:/SliderResetTest.qml")),
                      "import QtQuick\nimport QtQuick.Controls\nimport Veldrin\n"
                      "Window { width: 320; height: 60; visible: true\n"
                      "  Slider { objectName: 'slider'; x: 10; y: 10; width: 300; from: 0; to: 10; value: 7;"
                      " SliderReset.property: 'Strength' } }");
    auto* slider = scene.Window().findChild<QQuickItem*>(QStringLiteral("slider"));
    ASSERT_NE(slider, nullptr);
    // The context is needed to resolve the attached type name "ToolTip" through the document's
    // imports; the name alone could not be looked up on the slider. Setting SliderReset.property
    // is all the document does to get this tip.
    EXPECT_EQ(QQmlProperty(slider, QStringLiteral("ToolTip.text"), qmlContext(slider)).read().toString(),
              QString::fromLatin1(SliderReset::Tip));
    Defaults values;
    // Returns the attached object that the document's SliderReset.property already created for
    // this slider, so the values set on it below are the ones the double click uses.
    auto* reset = qobject_cast<SliderReset*>(qmlAttachedPropertiesObject<SliderReset>(slider));
    ASSERT_NE(reset, nullptr);
    reset->SetValues(&values);
    const QPoint centre = halvorn::testing::ClickPoint(*slider);

    // This round has to come first: once a later double click has written the dynamic property, it
    // would be valid and could no longer prove that a missing default writes nothing.
    QTest::mouseDClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    // Runs what the click has queued before the result is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(values.property("Strength").isValid()) << "no default: the property is left alone";

    // Beyond the slider's upper end of 10, so the slider and the property must both receive the
    // limited value and not 42.
    values.Default = 42;
    QTest::mouseDClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 10);
    EXPECT_DOUBLE_EQ(values.property("Strength").toDouble(), 10);

    // Inside the range and not a whole number, so it has to arrive unchanged.
    values.Default = 2.5;
    QTest::mouseDClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, centre);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(slider->property("value").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(values.property("Strength").toDouble(), 2.5);
}

// The number 29 stands for the length of Icons.names in both the window's width and the loop. An
// icon added to the list lands right of the window and goes unchecked until both are raised.
TEST(Kit, EveryIconDrawsAndMetricDigitsAreOfEqualWidth) {
    const Scene scene(false, QUrl(QStringLiteral("qrc:/IconsTest.qml")),
                      "import QtQuick\nimport Veldrin\n"
                      "Window { width: 29 * 24; height: 60; visible: true; color: 'black'\n"
                      "  Row { Repeater { model: Icons.names\n"
                      "    Icon { required property string modelData; width: 24; height: 24; path: Icons[modelData];"
                      " colour: 'white'; filled: modelData === 'play' || modelData === 'stop' } } }\n"
                      "  VText { objectName: 'ones'; y: 30; kind: 'metric'; text: '111111' }\n"
                      "  VText { objectName: 'eights'; y: 30; kind: 'metric'; text: '888888' } }");
    QTest::qWait(50); // one frame
    const QImage grab = scene.Grab();
    // The row gives each icon a column of 24 pixels: icon 2 covers x from 48 to 71. The texts
    // start at y 30, below the 24 rows counted here, so they cannot light up an empty icon.
    for (int icon = 0; icon < 29; ++icon) {
        int lit = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = icon * 24; x < (icon + 1) * 24; ++x) {
                // The icons are white on black; the threshold of 64 leaves out faint edge pixels,
                // so an icon needs more than ten clearly lit ones.
                lit += qGray(grab.pixel(x, y)) > 64 ? 1 : 0;
            }
        }
        EXPECT_GT(lit, 10) << "icon " << icon << " of Icons.names draws nothing";
    }
    auto* ones = scene.Window().findChild<QQuickItem*>(QStringLiteral("ones"));
    auto* eights = scene.Window().findChild<QQuickItem*>(QStringLiteral("eights"));
    ASSERT_NE(ones, nullptr);
    ASSERT_NE(eights, nullptr);
    // Six of the narrowest digit must take as much room as six of a wide one, so a changing value
    // does not shift what stands beside it.
    EXPECT_DOUBLE_EQ(ones->implicitWidth(), eights->implicitWidth());
}

TEST(Kit, TheLogoFillsItsBoxByDayAndDrawsNothingAtNight) {
    const QByteArray scene = "import QtQuick\nimport Veldrin\n"
                             "Window { width: 200; height: 200; visible: true; color: 'black'\n"
                             "  Logo { anchors.fill: parent } }";
    // Counts the pixels clearly brighter than the black window; a grey of 30 or less counts as
    // dark.
    const auto lit = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                count += qGray(picture.pixel(x, y)) > 30 ? 1 : 0;
            }
        }
        return count;
    };
    const Scene day(false, QUrl(QStringLiteral("qrc:/LogoTest.qml")), scene);
    QTest::qWait(50); // one frame
    // At least a quarter of the 200 by 200 box, more than 10000 pixels, has to be lit, which a
    // logo drawn small in a corner would not reach.
    EXPECT_GT(lit(day.Grab()), 200 * 200 / 4);
    const Scene night(true, QUrl(QStringLiteral("qrc:/LogoTest.qml")), scene);
    QTest::qWait(50);
    EXPECT_EQ(lit(night.Grab()), 0);
}

// Checks the looks that a kind and a tone choose. A disabled link changes its colour and loses its
// underline, while a disabled side button fades as a whole.
TEST(Kit, LinkAndSideButtonsTakeTheirLooks) {
    const Scene scene(false, QUrl(QStringLiteral("qrc:/LooksTest.qml")),
                      "import QtQuick\nimport Veldrin\nWindow { width: 300; height: 200; visible: true\n"
                      "  Column {\n"
                      "    VButton { objectName: 'link'; kind: 'link'; text: 'link' }\n"
                      "    VButton { objectName: 'off'; kind: 'link'; text: 'off'; enabled: false }\n"
                      "    VButton { objectName: 'good'; kind: 'link'; tone: 'good'; text: 'good' }\n"
                      "    VButton { objectName: 'side'; kind: 'side'; text: 'side'; enabled: false }\n"
                      "    SegToggle { objectName: 'rail'; kind: 'side'; text: 'rail' } } }");
    const auto item = [&](const char* name) {
        return scene.Window().findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    const auto colour = [](QQuickItem* button) { return button->property("foreground").value<QColor>(); };
    // Hover has colours of its own, so the pointer waits in the last pixel of the window while the
    // resting colours are read.
    QTest::mouseMove(&scene.Window(), QPoint(299, 199)); // over none of them
    QQuickItem* link = item("link");
    EXPECT_EQ(link->property("leftPadding").toDouble(), 0);
    EXPECT_EQ(link->property("topPadding").toDouble(), 2);
    EXPECT_EQ(link->property("font").value<QFont>().pixelSize(), 11);
    EXPECT_TRUE(link->property("font").value<QFont>().underline());
    EXPECT_EQ(colour(link), QColor(0x7E, 0x8C, 0xA0));
    EXPECT_EQ(colour(item("off")), QColor(0x5A, 0x63, 0x70));
    EXPECT_FALSE(item("off")->property("font").value<QFont>().underline());
    EXPECT_EQ(colour(item("good")), QColor(0x3F, 0xB9, 0x50));
    EXPECT_DOUBLE_EQ(item("side")->opacity(), 0.35);
    QQuickItem* rail = item("rail");
    // The strip that marks a chosen rail button. It exists from the start and is only shown by
    // checking the button, so it can be looked up before.
    QQuickItem* mark = rail->findChild<QQuickItem*>(QStringLiteral("SideMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    rail->setProperty("checked", true);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->width(), 3);
    EXPECT_EQ(mark->height(), rail->height());
    // The strip is 3 pixels wide, so x offsets 0 and 2 are its outer columns. Halfway down it is
    // filled; in the top row the left pixel is filled and the right one is not, which shows that
    // only the right corner is rounded.
    const QPoint corner = rail->mapToScene(QPointF(0, 0)).toPoint();
    const QImage grab = scene.Grab();
    const QRgb accent = qRgb(0x7C, 0x5C, 0xBF);
    EXPECT_EQ(grab.pixel(corner + QPoint(2, static_cast<int>(rail->height() / 2))), accent);
    EXPECT_EQ(grab.pixel(corner), accent) << "square at the rail's edge";
    EXPECT_NE(grab.pixel(corner + QPoint(2, 0)), accent) << "rounded at its right";
}

TEST(Kit, ButtonsThatReadAsLinksOrCardsShowTheHand) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/HandTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 200; height: 40; visible: true\n"
                "  VButton { objectName: 'button'; width: 100; height: 30; text: 'act' } }");
    auto* button = scene.Window().findChild<QQuickItem*>(QStringLiteral("button"));
    ASSERT_NE(button, nullptr);
    // Each kind with the cursor it must give. The empty kind is the plain button, which keeps the
    // arrow as the accent and tool kinds do.
    const std::pair<const char*, Qt::CursorShape> cases[] = {
        {"colhead", Qt::PointingHandCursor}, {"rowmove", Qt::PointingHandCursor}, {"rowlink", Qt::PointingHandCursor},
        {"feature", Qt::PointingHandCursor}, {"link", Qt::PointingHandCursor},    {"nextstep", Qt::PointingHandCursor},
        {"", Qt::ArrowCursor},               {"accent", Qt::ArrowCursor},         {"tool", Qt::ArrowCursor},
    };
    for (const auto& [kind, shape] : cases) {
        button->setProperty("kind", QString::fromLatin1(kind));
        // One button is reused for every kind. Leaving it and coming back gives each kind a fresh
        // hover, so the cursor read is not one left from the kind before.
        QTest::mouseMove(&scene.Window(), QPoint(199, 39)); // off the button
        QTest::mouseMove(&scene.Window(), QPoint(50, 15));
        EXPECT_EQ(scene.Window().cursor().shape(), shape) << "kind \"" << kind << "\"";
    }
}

TEST(Kit, QuietAndViewGlowCardsAndTheTextBoxTakeTheirLooks) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/CardLooksTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 300; height: 200; visible: true; color: 'black'\n"
                "  Card { objectName: 'quiet'; kind: 'quiet'; width: 40; height: 40 }\n"
                "  Card { objectName: 'glow'; kind: 'viewglow'; x: 100; y: 20; width: 80; height: 80 }\n"
                "  VTextField { objectName: 'box'; y: 150; width: 100 } }");
    const auto item = [&](const char* name) {
        return scene.Window().findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    EXPECT_DOUBLE_EQ(item("quiet")->opacity(), 0.55);
    QQuickItem* glow = item("glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->property("radius").toDouble(), 8);
    EXPECT_FALSE(glow->acceptedMouseButtons()) << "the ring lets clicks through to the view";
    // With animations off a property takes its end value at once, so opacity and colour can be
    // read without waiting. It also keeps the pulse at its full strength instead of letting it
    // fade.
    Motion::Of(scene.Engine()).SetEnabled(false);
    // The card covers 100 to 179 across and 20 to 99 down; five pixels more on each side take in
    // the glow that is painted around it.
    const QRect ring(95, 15, 90, 90);
    // Only the black window gives a single colour, so a second one means that something of the
    // ring is drawn.
    const auto lit = [&] { return Colours(scene.Grab().copy(ring)).size() > 1; };
    EXPECT_DOUBLE_EQ(glow->opacity(), 0);
    EXPECT_FALSE(lit()) << "unseen until it pulses";
    glow->setProperty("pulse", true);
    EXPECT_DOUBLE_EQ(glow->opacity(), 0.9);
    EXPECT_TRUE(lit());
    const QColor accent(0xA4, 0x8B, 0xE6);
    // The middle of the ring's top edge. At opacity 0.9 over black the accent's red of 164 becomes
    // about 148 and its blue of 230 about 207; the tolerance of 3 covers rounding.
    const QRgb edge = scene.Grab().pixel(140, 20);
    EXPECT_NEAR(qRed(edge), 0.9 * accent.red(), 3);
    EXPECT_NEAR(qBlue(edge), 0.9 * accent.blue(), 3);
    // Five pixels above the card's own top edge, in a place its bounds do not cover.
    EXPECT_GT(qBlue(scene.Grab().pixel(140, 15)), 0) << "a glow painted outside the ring";
    QQuickItem* box = item("box");
    EXPECT_EQ(box->height(), 34);
    EXPECT_EQ(box->property("leftPadding").toDouble(), 10);
    EXPECT_EQ(box->property("topPadding").toDouble(), 6);
}

TEST(Kit, ACheckBoxShowsHoverCheckAndDisabledInItsBoxAndStartsItsTextWhereAHintLinesUp) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/CheckBoxTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 300; height: 100; visible: true; color: 'black'\n"
                "  VCheckBox { objectName: 'box'; x: 10; y: 10; text: 'Night vision' } }");
    Motion::Of(scene.Engine()).SetEnabled(false);
    auto* box = scene.Window().findChild<QQuickItem*>(QStringLiteral("box"));
    ASSERT_NE(box, nullptr);
    auto* indicator = box->property("indicator").value<QQuickItem*>();
    auto* label = box->property("contentItem").value<QQuickItem*>();
    auto* tick = box->findChild<QQuickItem*>(QStringLiteral("CheckBoxTick"));
    ASSERT_NE(indicator, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(indicator->size(), QSizeF(18, 18));
    EXPECT_EQ(indicator->property("radius").toDouble(), 4);
    // The box is 18 wide and a gap of 10 follows, so the text starts at 28. A hint below a check
    // box has to be indented by the same amount, so changing either number moves them apart.
    EXPECT_EQ(label->x() + label->property("leftPadding").toDouble(), 28);
    const QPoint over = halvorn::testing::ClickPoint(*box);

    // One state of the check box and the colours it must show. Pointed puts the pointer on the
    // box, which matters in the disabled rows: there it must change nothing.
    struct Case {
        const char* Name;
        bool Checked;
        bool Enabled;
        bool Pointed;
        QRgb Fill;
        QRgb Edge;
        QRgb Text;
    };
    const Case cases[] = {
        {"unchecked", false, true, false, 0x0C1017, 0x2A3340, 0xE6EDF3},
        {"unchecked, hovered", false, true, true, 0x151A23, 0x39424F, 0xE6EDF3},
        {"checked", true, true, false, 0x7C5CBF, 0x7C5CBF, 0xE6EDF3},
        {"checked, hovered", true, true, true, 0x8E6FD0, 0x8E6FD0, 0xE6EDF3},
        {"disabled", false, false, false, 0x0C1017, 0x222A36, 0x5A6370},
        {"disabled, under the pointer", false, false, true, 0x0C1017, 0x222A36, 0x5A6370},
        {"disabled, checked", true, false, true, 0x3A3350, 0x3A3350, 0x5A6370},
    };
    // The same check box goes through all rows, so each row sets all three inputs and takes
    // nothing from the one before.
    for (const auto& c : cases) {
        box->setProperty("checked", c.Checked);
        box->setEnabled(c.Enabled);
        QTest::mouseMove(&scene.Window(), c.Pointed ? over : QPoint(299, 99));
        // QColor::rgb() carries an opaque alpha in its top byte; masking it off lets the table
        // hold plain six-digit colours.
        const auto rgb = [](const QVariant& colour) { return colour.value<QColor>().rgb() & 0xFFFFFF; };
        EXPECT_EQ(rgb(indicator->property("color")), c.Fill) << c.Name;
        EXPECT_EQ(rgb(QQmlProperty::read(indicator, QStringLiteral("border.color"))), c.Edge) << c.Name;
        EXPECT_EQ(rgb(label->property("color")), c.Text) << c.Name;
        EXPECT_EQ(tick->isVisible(), c.Checked) << c.Name;
    }

    // The last row leaves the box disabled and checked, and a disabled box would ignore the click.
    box->setEnabled(true);
    box->setProperty("checked", false);
    QTest::mouseClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, over);
    EXPECT_TRUE(box->property("checked").toBool()) << "a click on its text checks it";
}

TEST(Kit, AViewToggleIsATallerSegmentToggleWithALargerIcon) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/ViewToggleTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 300; height: 100; visible: true\n"
                "  Segment { views: true\n"
                "    Row { spacing: 2\n"
                "      SegToggle { objectName: 'view'; kind: 'view'; iconPath: Icons.grid; text: 'Grid' }\n"
                "      SegToggle { objectName: 'seg'; kind: 'seg'; iconPath: Icons.grid; text: 'Grid' } } } }");
    Motion::Of(scene.Engine()).SetEnabled(false);
    QTest::mouseMove(&scene.Window(), QPoint(299, 99)); // over neither
    // Sides and TopAndBottom are paddings, and each holds for both opposite edges.
    struct Case {
        const char* Name;
        double Sides;
        double TopAndBottom;
        double Height;
        double IconSide;
    };
    const Case cases[] = {{"view", 11, 7, 34, 19}, {"seg", 10, 5, 28, 16}};
    for (const auto& c : cases) {
        auto* toggle = scene.Window().findChild<QQuickItem*>(QString::fromLatin1(c.Name));
        ASSERT_NE(toggle, nullptr) << c.Name;
        auto* icon = toggle->findChild<QQuickItem*>(QStringLiteral("ButtonIcon"));
        ASSERT_NE(icon, nullptr) << c.Name;
        EXPECT_EQ(toggle->property("leftPadding").toDouble(), c.Sides) << c.Name;
        EXPECT_EQ(toggle->property("rightPadding").toDouble(), c.Sides) << c.Name;
        EXPECT_EQ(toggle->property("topPadding").toDouble(), c.TopAndBottom) << c.Name;
        EXPECT_EQ(toggle->property("bottomPadding").toDouble(), c.TopAndBottom) << c.Name;
        EXPECT_EQ(toggle->height(), c.Height) << c.Name;
        EXPECT_EQ(icon->size(), QSizeF(c.IconSide, c.IconSide)) << c.Name;
        // Taken in the toggle's coordinates, so the position can be compared with the toggle's
        // padding and height: for the view kind the icon starts at x 11 and has its centre at y
        // 17, half of 34.
        const QRectF iconInToggle = icon->mapRectToItem(toggle, icon->boundingRect());
        EXPECT_EQ(iconInToggle.left(), c.Sides) << c.Name << ": the icon leads";
        EXPECT_EQ(iconInToggle.center().y(), c.Height / 2) << c.Name;
        EXPECT_EQ(icon->property("colour").value<QColor>(), QColor(0x8B, 0x94, 0x9E)) << c.Name << ": muted when off";
        // Checking changes the fill and lifts the icon from the muted colour to the bright one.
        // The pointer is over neither toggle, so the change comes from the checked state alone.
        toggle->setProperty("checked", true);
        EXPECT_EQ(toggle->property("fill").value<QColor>(), QColor(0x26, 0x2B, 0x3A)) << c.Name;
        EXPECT_EQ(icon->property("colour").value<QColor>(), QColor(0xE6, 0xED, 0xF3)) << c.Name;
    }
}

// The toggle keeps its natural height and the button is stretched to 90, so the same expectations
// show that extra height goes around the icon and caption and not into them.
TEST(Kit, ARailButtonStacksA20PixelIconOverItsCentredCaption) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/RailTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 200; height: 200; visible: true\n"
                "  Column {\n"
                "    SegToggle { objectName: 'toggle'; kind: 'side'; iconPath: Icons.table; text: 'Frames' }\n"
                "    VButton { objectName: 'button'; kind: 'side'; iconPath: Icons.settings; text: 'Settings';"
                " height: 90 } } }");
    Motion::Of(scene.Engine()).SetEnabled(false);
    for (const char* name : {"toggle", "button"}) {
        // Repeated in each round, because the round before ends with the pointer on a button.
        QTest::mouseMove(&scene.Window(), QPoint(199, 199)); // over neither
        auto* button = scene.Window().findChild<QQuickItem*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        auto* icon = button->findChild<QQuickItem*>(QStringLiteral("ButtonIcon"));
        auto* caption = button->findChild<QQuickItem*>(QStringLiteral("SideLabel"));
        ASSERT_NE(icon, nullptr) << name;
        ASSERT_NE(caption, nullptr) << name;
        EXPECT_EQ(button->width(), 60) << name;
        EXPECT_GE(button->height(), 54) << name;
        EXPECT_EQ(icon->size(), QSizeF(20, 20)) << name << ": fixed, however tall the button";
        const QRectF iconInButton = icon->mapRectToItem(button, QRectF(QPointF(), icon->size()));
        const QRectF captionInButton = caption->mapRectToItem(button, QRectF(QPointF(), caption->size()));
        EXPECT_EQ(iconInButton.center().x(), 30) << name;
        // The caption touches the icon, and the visible gap is the caption's own top padding of 4.
        // The centring check below therefore counts that gap as part of the pair.
        EXPECT_EQ(captionInButton.top(), iconInButton.bottom()) << name;
        EXPECT_EQ(caption->property("topPadding").toDouble(), 4) << name;
        EXPECT_EQ(captionInButton.width(), 60) << name;
        EXPECT_EQ(caption->property("horizontalAlignment").toInt(), Qt::AlignHCenter) << name;
        EXPECT_DOUBLE_EQ(caption->property("font").value<QFont>().pointSizeF(), 0.75 * 10.5) << name;
        // The space above the icon must equal the space below the caption; the tolerance allows
        // for positions rounded to whole pixels.
        EXPECT_NEAR(iconInButton.top(), button->height() - captionInButton.bottom(), 1.5)
            << name << ": the pair is centred top to bottom";
        const auto colours = [&] {
            return std::pair(icon->property("colour").value<QColor>(), caption->property("color").value<QColor>());
        };
        EXPECT_EQ(colours(), std::pair(QColor(0x8B, 0x94, 0x9E), QColor(0x8B, 0x94, 0x9E))) << name;
        // The point is given in the button's own coordinates, and both icon and caption must
        // change although the pointer is over just one spot.
        QTest::mouseMove(&scene.Window(), halvorn::testing::ClickPoint(*button, QPointF(30, 20)));
        EXPECT_EQ(colours(), std::pair(QColor(0xE6, 0xED, 0xF3), QColor(0xE6, 0xED, 0xF3)))
            << name << ": the icon and caption take the button's hover colour";
    }
}

TEST(Kit, AFlyoutTakesTheScaleItOpensFromAndCoversAtMost1600By1200) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/FlyoutTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 400; height: 300; visible: true\n"
                "  Item { objectName: 'scaled'; scale: 1.5; transformOrigin: Item.TopLeft; width: 100; height: 100\n"
                "    Flyout { objectName: 'small'; x: 10; y: 20; padding: 0\n"
                "      contentItem: Item { implicitWidth: 100; implicitHeight: 50 } }\n"
                "    Flyout { objectName: 'large'; padding: 0\n"
                "      contentItem: Item { implicitWidth: 3000; implicitHeight: 3000 } } } }");
    // The rectangle a part of the flyout covers in the window, with every scale above it applied.
    // It returns a value, so it cannot use ASSERT; a missing flyout or part is reported and gives
    // an empty rectangle.
    const auto onScreen = [&](const char* name, const char* part) {
        QObject* flyout = scene.Window().findChild<QObject*>(QString::fromLatin1(name));
        EXPECT_NE(flyout, nullptr) << name;
        auto* item = flyout ? flyout->property(part).value<QQuickItem*>() : nullptr;
        EXPECT_NE(item, nullptr) << name << " " << part;
        return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
    };
    const auto open = [&](const char* name) {
        QMetaObject::invokeMethod(scene.Window().findChild<QObject*>(QString::fromLatin1(name)), "open");
    };
    open("small");
    open("large");
    // The scale of 1.5 applies to place and size alike: (10, 20) becomes (15, 30), and 100 by 50
    // becomes 150 by 75.
    EXPECT_EQ(onScreen("small", "contentItem"), QRectF(15, 30, 150, 75)) << "at its place, at the scale around it";
    // Unlimited it would be 3000 * 1.5 = 4500 each way. The limit holds for the size after
    // scaling, which is why the same numbers must come out at scale 2 below.
    EXPECT_EQ(onScreen("large", "background").size(), QSizeF(1600, 1200));

    // Both flyouts are still open here, so they have to follow the change without being opened
    // again.
    scene.Window().findChild<QQuickItem*>(QStringLiteral("scaled"))->setScale(2);
    EXPECT_EQ(onScreen("small", "contentItem").size(), QSizeF(200, 100)) << "a new scale reaches an open flyout";
    EXPECT_EQ(onScreen("large", "background").size(), QSizeF(1600, 1200));
}

TEST(Kit, ListItemsArePaddedRoundedAndApartInAListBoxThatShowsItsPanel) {
    // The window's colour is unlike anything the list should paint, so finding it in the grab
    // proves that nothing was drawn there.
    Scene scene(false, QUrl(QStringLiteral("qrc:/ListBoxTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 200; height: 200; visible: true; color: '#102030'\n"
                "  VListBox { objectName: 'list'; anchors.fill: parent; model: 3; currentIndex: 1\n"
                "    delegate: VListItem { required property int index; text: 'Entry ' + index } } }");
    Motion::Of(scene.Engine()).SetEnabled(false);
    QTest::mouseMove(&scene.Window(), QPoint(199, 199)); // over no item
    QQuickItem* list = scene.Window().findChild<QQuickItem*>(QStringLiteral("list"));
    ASSERT_NE(list, nullptr);
    // Asks the view for the item of a row; it stays null when the view has made none for that
    // index, which the checks below catch.
    const auto entry = [list](int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    };
    QQuickItem* first = entry(0);
    QQuickItem* second = entry(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* content = first->property("contentItem").value<QQuickItem*>();
    auto* background = first->property("background").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(content->x(), 8);
    // Measured from the background and not from the item, since the background is itself set in by
    // 1 at the top and bottom.
    EXPECT_EQ(content->y() - background->y(), 4);
    EXPECT_EQ(first->width() - content->x() - content->width(), 8);
    EXPECT_EQ(background->y(), 1);
    EXPECT_EQ(first->height() - background->y() - background->height(), 1);
    EXPECT_EQ(background->property("radius").toDouble(), 6);
    // The items touch each other, so the gap comes from their backgrounds: 1 below the first and 1
    // above the second.
    EXPECT_EQ(second->y(), first->y() + first->height()) << "2 between two items' backgrounds";

    QQuickItem* selected = second->property("background").value<QQuickItem*>();
    EXPECT_TRUE(QTest::qWaitFor([&] { return selected->property("color").value<QColor>() == QColor(0x2A, 0x21, 0x40); }))
        << "the current item is drawn selected";
    // The first point is near the foot of the list and the second to the right of the first
    // entry's short text, so neither can hit a letter.
    const QImage grab = scene.Grab();
    EXPECT_EQ(grab.pixel(100, 190), qRgb(0x10, 0x20, 0x30)) << "the list box draws no background";
    EXPECT_EQ(grab.pixel(180, static_cast<int>(first->height() / 2)), qRgb(0x10, 0x20, 0x30))
        << "nor does an item that is neither selected nor hovered";
}

TEST(Kit, AnExpanderShowsAndHidesItsContentOnAClickOnItsHeading) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/ExpanderTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 200; height: 200; visible: true; color: '#102030'\n"
                "  VExpander { objectName: 'expander'; width: 200; title: 'More'\n"
                "    Rectangle { objectName: 'inside'; width: 100; height: 40; color: 'white' } } }");
    const auto item = [&](const char* name) {
        return scene.Window().findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    QQuickItem* expander = item("expander");
    QQuickItem* heading = item("ExpanderHeading");
    QQuickItem* inside = item("inside");
    ASSERT_NE(expander, nullptr);
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(inside, nullptr);
    EXPECT_FALSE(inside->isVisible());
    // Folded, the content takes no room, so the expander is as tall as its heading.
    EXPECT_EQ(expander->height(), heading->height());
    const QPoint onHeading = halvorn::testing::ClickPoint(*heading, QPointF(20, heading->height() / 2));

    QTest::mouseClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, onHeading);
    EXPECT_TRUE(expander->property("expanded").toBool());
    EXPECT_TRUE(inside->isVisible());
    // The heading, a gap of 4 and the 40 of the rectangle inside.
    EXPECT_EQ(expander->height(), heading->height() + 4 + 40);
    // The click left the pointer on the heading, where a hover look could cover the window's
    // colour that is checked next.
    QTest::mouseMove(&scene.Window(), QPoint(199, 199)); // off the heading
    const QImage grab = scene.Grab();
    EXPECT_EQ(grab.pixel(190, static_cast<int>(heading->height() / 2)), qRgb(0x10, 0x20, 0x30))
        << "no background of its own";
    // Beside the content at half its height: 4 of gap and 20 of the 40 give 24 below the heading,
    // and x 150 is right of the rectangle's 100.
    EXPECT_EQ(grab.pixel(150, static_cast<int>(heading->height()) + 24), qRgb(0x10, 0x20, 0x30));

    QTest::mouseClick(&scene.Window(), Qt::LeftButton, Qt::NoModifier, onHeading);
    EXPECT_FALSE(inside->isVisible());
    EXPECT_EQ(expander->height(), heading->height());
}

// The animation that pulses a working text; none if it has none.
QObject* PulseOf(QQuickItem& text) {
    QObject* pulse = nullptr;
    for (QObject* child : text.findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The type is matched by its class name, which needs no private Qt header. Only direct
        // children are searched, so an animation deeper in the text does not count; with several,
        // the last one is taken.
        pulse = child->inherits("QQuickAbstractAnimation") ? child : pulse;
    }
    return pulse;
}

TEST(Kit, AWorkingTextPulsesUntilTheSwitchOfAnimationsIsOff) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/WorkingTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 100; height: 40; visible: true\n"
                "  VText { objectName: 'status'; text: 'Scanning'; working: true }\n"
                "  VText { objectName: 'idle'; y: 20; text: 'Ready' } }");
    auto* status = scene.Window().findChild<QQuickItem*>(QStringLiteral("status"));
    auto* idle = scene.Window().findChild<QQuickItem*>(QStringLiteral("idle"));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(idle, nullptr);
    // A text that has not worked carries no animation; it gets its pulse when it starts.
    EXPECT_EQ(PulseOf(*idle), nullptr);
    // Starting to work has to create the animation and set it running in one go, as no events are
    // run before it is looked up.
    idle->setProperty("working", true);
    ASSERT_NE(PulseOf(*idle), nullptr);
    EXPECT_TRUE(PulseOf(*idle)->property("running").toBool());
    QObject* pulse = PulseOf(*status);
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->property("running").toBool());
    // The switch reaches an animation that is already running. Stopping in mid-pulse could leave
    // the text half faded, so the opacity must return to 1.
    Motion::Of(scene.Engine()).SetEnabled(false);
    EXPECT_FALSE(pulse->property("running").toBool());
    EXPECT_DOUBLE_EQ(status->opacity(), 1) << "a stopped pulse leaves the text whole";
    // Animations are allowed again first, so that the stop checked below can come only from the
    // text no longer working.
    Motion::Of(scene.Engine()).SetEnabled(true);
    status->setProperty("working", false);
    EXPECT_FALSE(pulse->property("running").toBool());
}

// A hidden panel's working text must not keep its window drawing a frame at each step of the pulse.
TEST(Kit, AWorkingTextPulsesOnlyWhileItIsShown) {
    Scene scene(false, QUrl(QStringLiteral("qrc:/WorkingHiddenTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 100; height: 40; visible: true\n"
                "  Item { objectName: 'panel'; anchors.fill: parent\n"
                "    VText { objectName: 'status'; text: 'Scanning'; working: true } } }");
    auto* panel = scene.Window().findChild<QQuickItem*>(QStringLiteral("panel"));
    auto* status = scene.Window().findChild<QQuickItem*>(QStringLiteral("status"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(status, nullptr);
    QObject* pulse = PulseOf(*status);
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->property("running").toBool());
    // An item's visible property also turns false when a parent is hidden, so the text stops
    // although nobody touched the text itself.
    panel->setVisible(false);
    EXPECT_FALSE(pulse->property("running").toBool()) << "a text hidden with its panel";
    EXPECT_DOUBLE_EQ(status->opacity(), 1);
    // Showing the panel again must resume the pulse, since the text has been working all the
    // while.
    panel->setVisible(true);
    EXPECT_TRUE(pulse->property("running").toBool());
    status->setVisible(false);
    EXPECT_FALSE(pulse->property("running").toBool()) << "a text hidden itself";
}

// A part the start does not show waits for the window's first frame, unless it is shown or asked for before: then
// it is there at once, also while its making between frames is under way.
TEST(Kit, ALaterPartIsMadeAfterTheFirstFrameOrAtOnceWhenShownOrAskedForBefore) {
    // The window was exposed when the scene was built, yet the parts wait for its firstFrameShown
    // property. The test declares and sets that itself, so it decides when the first frame counts
    // as shown.
    Scene scene(false, QUrl(QStringLiteral("qrc:/LaterPartTest.qml")),
                "import QtQuick\nimport Veldrin\nWindow { width: 100; height: 40; visible: true\n"
                "  property bool firstFrameShown: false\n"
                "  LaterPart { objectName: 'later'; visible: false; sourceComponent: Item {} }\n"
                "  LaterPart { objectName: 'asked'; visible: false; sourceComponent: Item {} }\n"
                "  LaterPart { objectName: 'shown'; visible: false; sourceComponent: Item {} }\n"
                "  LaterPart { objectName: 'askedWhileDue'; visible: false; sourceComponent: Item {} } }");
    // As the program's engine: built between the window's frames.
    scene.Engine().setIncubationController(scene.Window().incubationController());
    const auto part = [&](const char* name) {
        return scene.Window().findChild<QObject*>(QString::fromLatin1(name));
    };
    const auto made = [&](const char* name) { return part(name)->property("made").toBool(); };
    for (const char* name : {"later", "asked", "shown", "askedWhileDue"}) {
        ASSERT_NE(part(name), nullptr) << name;
        EXPECT_FALSE(made(name)) << name << ": nothing is made before the first frame";
    }
    // Holds as long as a single part is unmade, so it turns true only after the last of the four.
    EXPECT_FALSE(LaterParts::AllMade(scene.Window()));

    // A function written in QML without types returns a QVariant, so the call has to ask for
    // exactly that; the object is unwrapped from it afterwards.
    QVariant item;
    ASSERT_TRUE(QMetaObject::invokeMethod(part("asked"), "now", Q_RETURN_ARG(QVariant, item)));
    EXPECT_NE(item.value<QObject*>(), nullptr) << "asked for, it is made at once";
    part("shown")->setProperty("visible", true);
    EXPECT_TRUE(made("shown")) << "shown, it is made at once";
    // Making two parts early must not pull the others along.
    EXPECT_FALSE(made("later"));

    // No events are run between this line and the call for askedWhileDue. That keeps its making
    // under way and unfinished, which is the case to be tested; a wait put in between would let it
    // finish first.
    scene.Window().setProperty("firstFrameShown", true);
    EXPECT_FALSE(made("later")) << "made between frames, not in one go";
    ASSERT_TRUE(QMetaObject::invokeMethod(part("askedWhileDue"), "now", Q_RETURN_ARG(QVariant, item)));
    EXPECT_NE(item.value<QObject*>(), nullptr) << "asked for while it is being made between frames";
    // Waiting runs the event loop, which gives the window's incubation controller its time between
    // frames. The limit is wide for slow machines, and the wait ends as soon as the part is made.
    EXPECT_TRUE(QTest::qWaitFor([&] { return made("later"); }, 30000)) << "made between frames after the first one";
    EXPECT_TRUE(LaterParts::AllMade(scene.Window()));
}

TEST(KitGallery, NightVisionLeavesNoGreenOrBluePixel) {
    // The gallery is read from the source folder and passed without a text, so the scene loads it
    // as a file.
    const QUrl gallery = QUrl::fromLocalFile(QStringLiteral(UI_TEST_SOURCE_DIR "/KitGallery.qml"));
    const auto coloured = [](const QImage& picture) {
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                // A single step of green or blue is enough to count, so at night even the blended
                // edges of text and icons must be pure red or black.
                count += qGreen(pixel) > 0 || qBlue(pixel) > 0 ? 1 : 0;
            }
        }
        return count;
    };
    const Scene day(false, gallery);
    // Shows that the gallery has plenty of colour to lose; without it a gallery that failed to
    // draw would pass the night check.
    EXPECT_GT(coloured(day.Grab()), 1000) << "the gallery draws in colour by day";
    const Scene night(true, gallery);
    // Grabbed once, so that both checks look at the same frame.
    const QImage picture = night.Grab();
    EXPECT_EQ(coloured(picture), 0);
    // A black window has no green or blue either, so the night picture must also hold more than
    // ten different shades.
    EXPECT_GT(Colours(picture).size(), 10u) << "shades of red, not a blank";
}

} // namespace
} // namespace halvorn::app
