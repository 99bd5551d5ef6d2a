#include "ClickPoint.h"
#include "WindowFixture.h"

#include "services/NightVision.h"
#include "services/StarFieldPicture.h"
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/TempDir.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/notices/NoticesPanel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

// The card tests: what each card flag shows, where presses go, the order the cards lie in and their keys.
class cards : public WindowFixture {
public:
    // The window again, from the stored settings as the change leaves them.
    void ReopenWith(const std::function<void(AppSettings&)>& change) {
        CloseWindow();
        AppSettings settings = AppSettings::Load();
        change(settings);
        settings.Save();
        OpenWindow();
    }

    // The card's face is seen: shown, not see-through, of some size and inside the window.
    ::testing::AssertionResult Seen(const QString& name) const {
        const auto found = Items(name);
        if (found.size() != 1) {
            return ::testing::AssertionFailure() << found.size() << " items named " << name.toStdString();
        }
        QQuickItem* card = found.first();
        const QRectF area = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        double opacity = 1;
        for (QQuickItem* item = card; item != nullptr; item = item->parentItem()) {
            opacity *= item->opacity();
        }
        if (!card->isVisible() || opacity < 0.5 || area.width() < 100 || area.height() < 60 ||
            !area.intersects(QRectF(0, 0, Window().width(), Window().height()))) {
            return ::testing::AssertionFailure() << name.toStdString() << " is not seen";
        }
        return ::testing::AssertionSuccess();
    }

    // The card's face comes to be seen within the window fixture's limit: a card made on its first opening is
    // sized and placed only when the window next polishes, which a loaded machine puts off. The last look's verdict.
    ::testing::AssertionResult SeenSoon(const QString& name) const {
        ::testing::AssertionResult seen = Seen(name);
        WaitFor([&] {
            seen = Seen(name);
            return static_cast<bool>(seen);
        });
        return seen;
    }

    // The item a press at that point of the window goes to first: the topmost visible item there that takes
    // mouse buttons.
    QQuickItem* PressTaker(QPointF scenePoint) const { return TakerIn(Window().contentItem(), scenePoint); }

    // The popups' layer while it shows only popups that are not modal (a tooltip the pointer left up, a loaded
    // machine's late one): a press there closes them and goes on to what lies below, so it takes none.
    static bool IsPassingOverlay(const QQuickItem* item) {
        if (!item->inherits("QQuickOverlay")) {
            return false;
        }
        const auto children = item->childItems();
        return std::none_of(children.begin(), children.end(), [](const QQuickItem* popup) {
            return popup->isVisible() && popup->parent() != nullptr &&
                   QQmlProperty::read(popup->parent(), QStringLiteral("modal")).toBool();
        });
    }

    static QQuickItem* TakerIn(QQuickItem* item, QPointF scenePoint) {
        if (!item->isVisible() || !item->isEnabled()) {
            return nullptr;
        }
        auto children = item->childItems();
        std::stable_sort(children.begin(), children.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (IsPassingOverlay(*child)) {
                continue;
            }
            if (QQuickItem* found = TakerIn(*child, scenePoint)) {
                return found;
            }
        }
        const bool inside = item->contains(item->mapFromScene(scenePoint));
        return inside && item->acceptedMouseButtons() != Qt::NoButton ? item : nullptr;
    }

    static bool Within(const QQuickItem* item, const QQuickItem* ancestor) {
        for (; item != nullptr; item = item->parentItem()) {
            if (item == ancestor) {
                return true;
            }
        }
        return false;
    }

    void ClickAt(QPointF scenePoint) const {
        QTest::mouseClick(&Window(), Qt::LeftButton, Qt::NoModifier, scenePoint.toPoint());
    }

    // A point inside the card, near its top left corner, where nothing of its content takes presses.
    QPointF InsideCard(const QString& name) const {
        QQuickItem* card = Item(name);
        return halvorn::testing::ClickPoint(*card, QPointF(4, 4));
    }

    // A point of the dimmed area beside the card (left of it, half way down).
    QPointF BesideCard(const QString& name) const {
        QQuickItem* card = Item(name);
        const QPointF left = halvorn::testing::ClickPoint(*card, QPointF(0, card->height() / 2));
        return QPointF(left.x() / 2, left.y());
    }

    MainViewModel& Vm() const { return ViewModel(); }
    PromptsPanel& Prompts() const { return *ViewModel().Prompts(); }
    ScreeningPanel& Screening() const { return *ViewModel().Screening(); }

    // A crash report of some text, shown in the crash card.
    std::filesystem::path ShowCrashReport(const std::string& text) {
        const auto path = m_reports.Path() / "report.txt";
        std::ofstream(path) << text;
        Prompts().ShowCrash(QString::fromStdString(path.string()), "Something went wrong", "It kept running.");
        return path;
    }

    halvorn::testing::TempDir m_reports;
};

struct CardCase {
    const char* Flag; // the key map's card flag this case sets
    std::function<void(cards&, MainViewModel&)> Open;
    const char* Face;
};

// No card flag the key map reads may leave the window without a face that takes the keys.
TEST_F(cards, EachCardFlagOfTheKeyMapShowsItsCard) {
    const std::vector<CardCase> cases{
        {"AboutVisible", [](cards&, MainViewModel& vm) { vm.Prompts()->OpenAbout(); }, "AboutCard"},
        {"GuideVisible", [](cards&, MainViewModel& vm) { vm.Prompts()->OpenGuide(); }, "GuideCard"},
        {"CrashVisible", [](cards& test, MainViewModel&) { test.ShowCrashReport("report"); }, "CrashCard"},
        {"AccountVisible", [](cards&, MainViewModel& vm) { vm.Publish()->OpenAccount(); }, "AccountCard"},
        {"IsScreeningVisible", [](cards&, MainViewModel& vm) { vm.Screening()->OpenScreening(); }, "ScreeningCard"},
        {"IsProfileNameVisible", [](cards&, MainViewModel& vm) { vm.Screening()->SaveProfile(); },
         "ProfileNameCard"},
        {"IsMoveVisible",
         [](cards& test, MainViewModel& vm) {
             vm.Move()->OpenMove({(test.m_reports / "light.fits").string()}, "rejected");
         },
         "MoveCard"},
        {"FolderPickerVisible",
         [](cards& test, MainViewModel& vm) {
             vm.FolderPicker()->Open();
             vm.FolderPicker()->SetRoot(QString::fromStdString(test.m_reports.Path().string()));
         },
         "FolderPickerCard"},
        {"IsConfirmVisible",
         [](cards&, MainViewModel& vm) { vm.Prompts()->RequestConfirm("Forget?", "Sure?", [] {}); }, "ConfirmCard"},
        {"WelcomeFeatureShown",
         [](cards&, MainViewModel& vm) {
             vm.Prompts()->ShowWelcomeFeatureCommand()->Run(vm.Prompts()->WelcomeFeatures().front());
         },
         "WelcomeFeatureCard"},
    };
    for (const auto& card : cases) {
        SCOPED_TRACE(card.Flag);
        ReopenWith([](AppSettings& settings) { settings.ShowWelcome = true; });
        EXPECT_TRUE(SeenSoon("WelcomeCard")) << "the first start's welcome card";
        Prompts().DismissWelcome();
        if (std::string(card.Flag) == "WelcomeFeatureShown") {
            ReopenWith([](AppSettings& settings) { settings.ShowWelcome = true; });
        }
        card.Open(*this, ViewModel());
        EXPECT_TRUE(SeenSoon(card.Face));
    }
}

struct PressCase {
    const char* Face;
    std::function<void(cards&)> Open;
    std::function<bool(cards&)> Shown;
    bool ClosesBeside;
};

// A press inside a card never closes it; a press on the dimmed area closes the about, guide, welcome and
// screening cards and no other.
TEST_F(cards, PressesBesideACardCloseOnlyThoseThatCloseSo) {
    const std::vector<PressCase> cases{
        {"AboutCard", [](cards& t) { t.Prompts().OpenAbout(); }, [](cards& t) { return t.Prompts().AboutVisible(); },
         true},
        {"GuideCard", [](cards& t) { t.Prompts().OpenGuide(); }, [](cards& t) { return t.Prompts().GuideVisible(); },
         true},
        {"ScreeningCard", [](cards& t) { t.Screening().OpenScreening(); },
         [](cards& t) { return t.Screening().IsScreeningVisible(); }, true},
        {"WelcomeCard", [](cards& t) { t.ReopenWith([](AppSettings& s) { s.ShowWelcome = true; }); },
         [](cards& t) { return t.Prompts().WelcomeVisible(); }, true},
        {"ProfileNameCard", [](cards& t) { t.Screening().SaveProfile(); },
         [](cards& t) { return t.Screening().IsProfileNameVisible(); }, false},
        {"MoveCard", [](cards& t) { t.Vm().Move()->OpenMove({(t.m_reports / "light.fits").string()}, "rejected"); },
         [](cards& t) { return t.Vm().Move()->IsMoveVisible(); }, false},
        {"ConfirmCard", [](cards& t) { t.Prompts().RequestConfirm("Forget?", "Sure?", [] {}); },
         [](cards& t) { return t.Prompts().IsConfirmVisible(); }, false},
        {"FolderPickerCard", [](cards& t) { t.Vm().FolderPicker()->Open(); },
         [](cards& t) { return t.Vm().FolderPicker()->IsVisible(); }, false},
        {"CrashCard", [](cards& t) { t.ShowCrashReport("report"); },
         [](cards& t) { return t.Prompts().CrashVisible(); }, false},
        {"AccountCard", [](cards& t) { t.Vm().Publish()->OpenAccount(); },
         [](cards& t) { return t.Vm().Publish()->AccountCardOpen(); }, false},
    };
    for (const auto& card : cases) {
        SCOPED_TRACE(card.Face);
        card.Open(*this);
        ASSERT_TRUE(SeenSoon(card.Face));
        ClickAt(InsideCard(card.Face));
        EXPECT_TRUE(card.Shown(*this)) << "a press inside keeps it open";
        ClickAt(BesideCard(card.Face));
        EXPECT_EQ(card.Shown(*this), !card.ClosesBeside);
        // What stays open is closed for the next case.
        Key(Qt::Key_Escape);
        Prompts().CancelConfirm();
        EXPECT_FALSE(card.Shown(*this));
    }
}

// The notices strip and the status bar lie above the working cards and the welcome card, below the guide, the
// about card, the account card and the crash card.
TEST_F(cards, TheStatusBarTakesPressesOverTheWorkingCardsOnly) {
    const std::vector<std::tuple<const char*, std::function<void(cards&)>, bool>> cases{
        {"ScreeningCard", [](cards& t) { t.Screening().OpenScreening(); }, true},
        {"WelcomeCard", [](cards& t) { t.ReopenWith([](AppSettings& s) { s.ShowWelcome = true; }); }, true},
        {"GuideCard", [](cards& t) { t.Prompts().OpenGuide(); }, false},
        {"AboutCard", [](cards& t) { t.Prompts().OpenAbout(); }, false},
        {"CrashCard", [](cards& t) { t.ShowCrashReport("report"); }, false},
        {"AccountCard", [](cards& t) { t.Vm().Publish()->OpenAccount(); }, false},
    };
    for (const auto& [face, open, reached] : cases) {
        SCOPED_TRACE(face);
        open(*this);
        ASSERT_TRUE(SeenSoon(face));
        QQuickItem* status = Item("StatusText");
        const QPointF point = halvorn::testing::ClickPoint(*status);
        QQuickItem* backdrop = Item(face)->parentItem();
        QQuickItem* taker = PressTaker(point);
        EXPECT_EQ(!Within(taker, backdrop), reached)
            << "taken by " << (taker != nullptr ? taker->metaObject()->className() : "nothing");
        Key(Qt::Key_Escape);
        EXPECT_FALSE(Seen(face).operator bool());
    }
}

// Esc closes the card on top: about before guide, the profile name before screening, the open feature before the
// welcome card, the crash card before everything.
TEST_F(cards, EscapeClosesTheTopCardFirst) {
    ReopenWith([](AppSettings& settings) { settings.ShowWelcome = true; });
    Prompts().ShowWelcomeFeatureCommand()->Run(Prompts().WelcomeFeatures().front());
    ASSERT_TRUE(Seen("WelcomeFeatureCard"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Prompts().HasWelcomeFeature());
    EXPECT_TRUE(Seen("WelcomeCard"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Prompts().WelcomeVisible());

    using Shown = std::function<bool()>;
    const Shown guide = [&] { return Prompts().GuideVisible(); };
    const Shown about = [&] { return Prompts().AboutVisible(); };
    const Shown crash = [&] { return Prompts().CrashVisible(); };
    const Shown screening = [&] { return Screening().IsScreeningVisible(); };
    const Shown naming = [&] { return Screening().IsProfileNameVisible(); };
    const std::vector<std::pair<std::function<void()>, std::vector<Shown>>> stacks{
        {[&] { Prompts().OpenGuide(); Prompts().OpenAbout(); }, {about, guide}},
        {[&] { Screening().OpenScreening(); Screening().SaveProfile(); }, {naming, screening}},
        {[&] { Screening().OpenScreening(); Prompts().OpenAbout(); ShowCrashReport("r"); }, {crash, about, screening}},
    };
    for (const auto& [open, order] : stacks) {
        open();
        for (std::size_t top = 0; top < order.size(); ++top) {
            SCOPED_TRACE(top);
            for (std::size_t below = top; below < order.size(); ++below) {
                EXPECT_TRUE(order[below]()) << "still open before Esc " << top + 1;
            }
            Key(Qt::Key_Escape);
            EXPECT_FALSE(order[top]());
        }
    }
}

// A tooltip under the pointer lies on the window's overlay like a flyout, but it is none: Escape still cancels
// the card that is open.
TEST_F(cards, EscapeCancelsTheMoveCardWhileATooltipShows) {
    QQuickItem* button = Item(QStringLiteral("MetricsToggle"));
    ASSERT_NE(button, nullptr);
    QTest::mouseMove(&Window(), halvorn::testing::ClickPoint(*button));
    const auto tooltipShown = [this] {
        for (const QQuickItem* layer : Window().contentItem()->childItems()) {
            for (const QQuickItem* popup : layer->inherits("QQuickOverlay") ? layer->childItems() : QList<QQuickItem*>()) {
                if (popup->isVisible() && popup->parent() != nullptr && popup->parent()->inherits("QQuickToolTip")) {
                    return true;
                }
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitFor(tooltipShown));
    Vm().Move()->OpenMove({(m_reports / "light.fits").string()}, "rejected");
    ASSERT_TRUE(Vm().Move()->IsMoveVisible());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Vm().Move()->IsMoveVisible());
}

// The about card is seen and keeps every key but Esc from the window; F1 toggles the guide.
TEST_F(cards, TheAboutCardSwallowsKeysAndF1TogglesTheGuide) {
    Key(Qt::Key_F1);
    EXPECT_TRUE(Seen("GuideCard"));
    Key(Qt::Key_F1);
    EXPECT_FALSE(Prompts().GuideVisible());

    Prompts().OpenAbout();
    ASSERT_TRUE(Seen("AboutCard"));
    EXPECT_EQ(QQmlProperty::read(Item("AboutVersion"), "text").toString(), Prompts().AboutVersion());
    const bool inspector = ViewModel().Inspector()->IsInspectorVisible();
    Key(Qt::Key_BracketRight);
    Key(Qt::Key_F1);
    EXPECT_EQ(ViewModel().Inspector()->IsInspectorVisible(), inspector);
    EXPECT_FALSE(Prompts().GuideVisible());
    Click(Item("AboutCloseButton"));
    EXPECT_FALSE(Prompts().AboutVisible());
}

// The about card's heading is centred on the card, and its star field ends above the credits.
TEST_F(cards, TheAboutHeadingIsCentredAndNoStarLiesOverTheCredits) {
    Prompts().OpenAbout();
    ASSERT_TRUE(Seen("AboutCard"));
    QQuickItem* card = Item("AboutCard");
    const double middle = card->mapToScene(QPointF(card->width() / 2, 0)).x();
    // Each one draws its text centred in its own width.
    for (const char* name : {"AboutTitle", "AboutTagline", "AboutVersion"}) {
        QQuickItem* item = Item(name);
        ASSERT_NE(item, nullptr) << name;
        EXPECT_NEAR(item->mapToScene(QPointF(item->width() / 2, 0)).x(), middle, 2.0) << name;
    }
    QQuickItem* stars = Item("AboutStarField");
    QQuickItem* credits = Item("AboutCredits");
    EXPECT_LE(stars->mapToScene(QPointF(0, stars->height())).y(), credits->mapToScene(QPointF(0, 0)).y() + 1)
        << "the stars end where the credits begin";
    Click(Item("AboutCloseButton"));
}

// Each press of "Copy report" puts the report on the clipboard and shows "Copied" until its own return; a report
// that cannot be read copies its path.
TEST_F(cards, CopyReportFillsTheClipboardAndComesBackAfterEachPress) {
    const auto path = ShowCrashReport("the report's text\n");
    QQuickItem* copy = Item("CopyCrashButton");
    ASSERT_TRUE(Seen("CrashCard"));
    EXPECT_EQ(QQmlProperty::read(copy, "copiedFor").toInt(), 1500);
    const auto text = [&] { return QQmlProperty::read(copy, "text").toString(); };

    Click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the report's text\n");
    EXPECT_EQ(text(), "Copied");
    Click(copy);
    // Each press's return is a timer of its own on the button, found by its interval.
    QList<QObject*> pending;
    for (QObject* child : copy->children()) {
        if (child->property("interval").toInt() == 1500 && child->property("running").toBool()) {
            pending << child;
        }
    }
    ASSERT_EQ(pending.size(), 2) << "a second press does not cancel the first one's return";
    QMetaObject::invokeMethod(pending.first(), "triggered");
    EXPECT_EQ(text(), "Copy report");

    std::filesystem::remove(path);
    Click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(path.string()));
}

// The name card opens with the caret in the box and its text selected; Enter saves; a refused name says why in
// place.
TEST_F(cards, TheProfileNameCardTakesTheNameAndSaysWhyOneIsRefused) {
    Screening().OpenScreening();
    Click(Item("ScreeningSaveButton"));
    ASSERT_TRUE(Seen("ProfileNameCard"));
    QQuickItem* box = Item("ProfileNameBox");
    EXPECT_TRUE(box->hasActiveFocus());
    Key(Qt::Key_Return);
    EXPECT_TRUE(Screening().IsProfileNameVisible());
    EXPECT_TRUE(Item("ProfileNameError")->isVisible());
    EXPECT_EQ(QQmlProperty::read(Item("ProfileNameError"), "text").toString(), "Give the profile a name.");
    for (const QChar c : QStringLiteral("Dark site")) {
        QTest::keyClick(&Window(), c.toLatin1());
    }
    Key(Qt::Key_Return);
    EXPECT_FALSE(Screening().IsProfileNameVisible());
    EXPECT_TRUE(Screening().IsScreeningVisible());
    EXPECT_EQ(Screening().ProfileName(), "Dark site");
    // The button names the profile where the bar has room for it (the first 1280 window shows its icon alone).
    Window().resize(1600, 800);
    EXPECT_TRUE(WaitFor([this] {
        return QQmlProperty::read(Item("ScreeningButton"), "text").toString() == QStringLiteral("Dark site");
    })) << QQmlProperty::read(Item("ScreeningButton"), "text").toString().toStdString();
    EXPECT_TRUE(QQmlProperty::read(Item("ScreeningDeleteButton"), "enabled").toBool());

    Screening().SaveProfile();
    EXPECT_EQ(QQmlProperty::read(box, "selectedText").toString(), "Dark site") << "the name is offered selected";
}

// The screening card's sliders take no focus and go back to the default on a double click; the last kind of
// problem stays ticked.
TEST_F(cards, TheScreeningCardsSlidersResetAndTheLastProblemStaysTicked) {
    Screening().OpenScreening();
    ASSERT_TRUE(Seen("ScreeningCard"));
    const std::vector<std::tuple<const char*, double, double>> sliders{
        {"HaloRatio", 1.6, 1.2}, {"MinAltitude", 35, 20}, {"MaxFwhm", 4, 0}, {"TrailPercentLimit", 30, 16}};
    for (const auto& [member, moved, reset] : sliders) {
        SCOPED_TRACE(member);
        Screening().setProperty(member, moved);
        QQuickItem* slider = Item(QString(member) + "Slider");
        EXPECT_EQ(slider->activeFocusOnTab(), false);
        const QPoint centre = halvorn::testing::ClickPoint(*slider);
        QTest::mouseDClick(&Window(), Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_NEAR(Screening().property(member).toDouble(), reset, 1e-9);
        EXPECT_FALSE(slider->hasActiveFocus());
    }
    EXPECT_EQ(QQmlProperty::read(Item("MaxFwhmValue"), "text").toString(), "off");
    EXPECT_EQ(QQmlProperty::read(Item("ScreeningProfileBox"), "currentText").toString(), "Custom (unsaved)");

    for (const char* other : {"RejectCloudsCheck", "RejectBrightSkyCheck", "RejectSoftCheck"}) {
        Click(Item(other));
    }
    QQuickItem* trailing = Item("RejectRoundnessCheck");
    ASSERT_TRUE(Screening().RejectRoundness());
    Click(trailing);
    EXPECT_TRUE(Screening().RejectRoundness());
    EXPECT_TRUE(QQmlProperty::read(trailing, "checked").toBool()) << "the refused untick springs back";
    EXPECT_EQ(ViewModel().StatusBar()->Status(), "At least one kind of problem has to stay ticked.");
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());

    Click(Item("ScreeningResetButton"));
    EXPECT_EQ(QQmlProperty::read(Item("ScreeningProfileBox"), "currentText").toString(), "Balanced (default)");
    Click(Item("ScreeningDoneButton"));
    EXPECT_FALSE(Screening().IsScreeningVisible());
}

// At night the about card draws in red alone: no green or blue anywhere in it (the logo is not drawn at night).
TEST_F(cards, TheAboutCardAtNightIsRedOnly) {
    ReopenWith([](AppSettings& settings) { settings.NightVision = true; });
    Prompts().OpenAbout();
    ASSERT_TRUE(Seen("AboutCard"));
    const QImage part = Part(Grab(), *Item("AboutCard")).convertToFormat(QImage::Format_RGB32);
    int coloured = 0;
    for (int y = 0; y < part.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            coloured += std::max(qGreen(line[x]), qBlue(line[x])) > 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0);
}

// After a scan the notices strip names the copies left out and the frames not fully checked, each with its cross,
// and Details gives each in full; the next-steps bar says how it went and closes.
TEST_F(cards, TheNoticesStripAndTheNextStepsFollowTheScan) {
    const halvorn::testing::TempDir night;
    std::filesystem::create_directories(night / "copies");
    for (const char* name : {"light_100.fits", "light_101.fits", "light_102.fits"}) {
        std::filesystem::copy_file(WindowFrames::Folder() / name, night / name);
    }
    for (const char* name : {"light_100.fits", "light_102.fits"}) {
        std::filesystem::copy_file(WindowFrames::Folder() / name, night / "copies" / name);
    }
    EXPECT_FALSE(Item("NoticesStrip")->isVisible()) << "nothing to tell before a scan";
    ViewModel().Scan()->SetCalculateMetrics(true);
    ViewModel().Scan()->SetScanSubfolders(true);
    ViewModel().Scan()->SetFolderPath(QString::fromStdString(night.Path().string()));
    ViewModel().Scan()->Analyse();
    WaitForScanEnd();

    const auto text = [&](const char* name) { return QQmlProperty::read(Item(name), "text").toString(); };
    ASSERT_TRUE(Item("NoticesStrip")->isVisible());
    EXPECT_TRUE(Item("CopiesNotice")->isVisible());
    EXPECT_EQ(text("CopiesNotice"), ViewModel().Notices()->CopiesBrief());
    EXPECT_TRUE(text("CopiesNotice").startsWith("2 duplicate frames left out"));
    EXPECT_TRUE(Item("CheckGapNotice")->isVisible()) << "a run of three frames cannot be checked";
    EXPECT_FALSE(Item("MixedRigNotice")->isVisible());
    EXPECT_FALSE(Item("StarDbPrompt")->isVisible());

    Click(Item("DismissCopiesButton"));
    EXPECT_FALSE(Item("CopiesNotice")->isVisible());
    Click(Item("NoticesDetailsButton"));
    ASSERT_TRUE(WaitFor([&] { return Item("NoticesDetailsFlyout")->isVisible(); }));
    QStringList sections;
    for (QQuickItem* section : Items("NoticeSection")) {
        if (section->isVisible()) {
            sections << QQmlProperty::read(section, "text").toString();
        }
    }
    EXPECT_EQ(sections, QStringList{"Not fully checked"}) << "a dismissed notice leaves Details too";
    Key(Qt::Key_Escape);

    ASSERT_TRUE(Item("NextStepsBar")->isVisible());
    EXPECT_TRUE(text("NextStepsText").contains(ViewModel().Notices()->NextStepsText()));
    // "See how it went:" is followed by its three buttons, each opening its view and hiding the bar.
    const QList<QQuickItem*> buttons = Items("NextStepButton");
    ASSERT_EQ(buttons.size(), 3);
    QQuickItem* bandText = Item("NextStepsText");
    struct Step {
        const char* View;
        const char* Label;
        std::function<bool()> Shown;
    };
    const Step steps[] = {{"report", "Night report", [&] { return ViewModel().Frames()->IsReportView(); }},
                          {"summary", "Summary", [&] { return ViewModel().Frames()->IsSummaryView(); }},
                          {"grid", "Contact sheet", [&] { return ViewModel().Frames()->IsGridView(); }}};
    for (int i = 0; i < 3; ++i) {
        QQuickItem* button = buttons.at(i);
        EXPECT_EQ(QQmlProperty::read(button, "view").toString(), steps[i].View);
        EXPECT_EQ(QQmlProperty::read(button, "text").toString(), steps[i].Label);
        ASSERT_TRUE(button->isVisible()) << steps[i].View;
        EXPECT_GT(button->mapToScene({0, 0}).x(), bandText->mapToScene({bandText->width(), 0}).x()) << steps[i].View;
    }
    for (int i = 0; i < 3; ++i) {
        ViewModel().Notices()->SetNextSteps(true, false);
        ASSERT_TRUE(WaitFor([&] { return buttons.at(i)->isVisible(); }));
        Click(buttons.at(i));
        EXPECT_TRUE(WaitFor(steps[i].Shown)) << steps[i].View;
        EXPECT_FALSE(Item("NextStepsBar")->isVisible()) << steps[i].View;
    }
    ViewModel().Frames()->SetViewMode(FramesPanel::ViewMode::Single);
    ViewModel().Notices()->SetNextSteps(true, false);
    Click(Item("NextStepsCloseButton"));
    EXPECT_FALSE(Item("NextStepsBar")->isVisible());
    Click(Item("DismissGapButton"));
    EXPECT_FALSE(Item("NoticesStrip")->isVisible()) << "the last notice dismissed hides the strip";
}

// Without a star database the strip offers a file (the download only with a listing address); an install shows
// its busy line and Cancel in place of the offer, and a finished one takes the prompt away.
TEST_F(cards, TheStarDatabasePromptOffersAFileAndFollowsTheInstall) {
    CloseWindow();
    OpenWindow(false);
    const auto text = [&](const char* name) { return QQmlProperty::read(Item(name), "text").toString(); };
    ASSERT_TRUE(Item("NoticesStrip")->isVisible());
    ASSERT_TRUE(Item("StarDbPrompt")->isVisible());
    EXPECT_EQ(text("StarDbText"), QString::fromLatin1(StarDatabasePanel::FilePrompt));
    EXPECT_TRUE(Item("StarDbChooseButton")->isVisible());
    EXPECT_FALSE(Item("StarDbDownloadButton")->isVisible()) << "no listing address, no download";
    EXPECT_FALSE(Item("StarDbCancelButton")->isVisible());

    const halvorn::testing::TempDir folder;
    const std::filesystem::path file = folder / "picked.vddb";
    StarDatabaseBuilder::Build(
        halvorn::testing::RandomSkyRegion({.RaDeg = 80, .DecDeg = -10, .RadiusDeg = 3, .Count = 300, .Seed = 11}), {},
        file);
    StarDatabasePanel& starDb = *ViewModel().StarDatabase();
    starDb.InstallFromFile(QString::fromStdString(file.string()));
    EXPECT_TRUE(Item("StarDbBusyText")->isVisible());
    EXPECT_TRUE(Item("StarDbCancelButton")->isVisible());
    EXPECT_TRUE(Item("StarDbProgressBar")->isVisible());
    EXPECT_FALSE(Item("StarDbChooseButton")->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !starDb.IsStarDbBusy(); }));
    EXPECT_FALSE(starDb.StarDbMissing());
    EXPECT_FALSE(Item("StarDbPrompt")->isVisible());
    EXPECT_FALSE(Item("NoticesStrip")->isVisible()) << "nothing else to tell";
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Star database installed."));
}

// A control's tip gives way to the flyout or menu it opens, and a menu entry shows its key's hint whole.
TEST_F(cards, TipsGiveWayToTheirMenusAndHintsShowWhole) {
    // Each control and the button that opens its flyout or menu.
    const std::vector<std::pair<const char*, Qt::MouseButton>> openers{{"StarMarksButton", Qt::LeftButton},
                                                                       {"ScanButton", Qt::RightButton}};
    for (const auto& [control, button] : openers) {
        SCOPED_TRACE(control);
        QQuickItem* item = Item(control);
        const QPoint centre = halvorn::testing::ClickPoint(*item);
        QTest::mouseMove(&Window(), centre);
        QTest::mouseClick(&Window(), button, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
        EXPECT_FALSE(QQmlProperty::read(item, "ToolTip.visible", qmlContext(item)).toBool());
        if (std::string(control) == "ScanButton") {
            // The rescan menu's hint, read while the menu is open (Escape closes it).
            QQuickItem* rescan = Items("RescanMenuItem").value(0);
            ASSERT_NE(rescan, nullptr);
            QQuickItem* hint = nullptr;
            for (QQuickItem* text : rescan->findChildren<QQuickItem*>()) {
                if (QQmlProperty::read(text, "text").toString() == "Shift+F5") {
                    hint = text;
                }
            }
            ASSERT_NE(hint, nullptr);
            EXPECT_GE(hint->width(), hint->implicitWidth());
            EXPECT_LE(hint->mapToItem(rescan, QPointF(hint->width(), 0)).x(), rescan->width());
        }
        Key(Qt::Key_Escape);
    }
}

struct StarCountCase {
    QSizeF Size;
    std::size_t Stars;
};

TEST(cardsStarField, CountsFollowTheAreaWithinTheirBoundsAndRepeat) {
    const NightVision day(false);
    for (const auto& [size, count] : std::vector<StarCountCase>{
             {{100, 100}, 40}, {{2000, 1200}, 400}, {{800, 600}, 92}, {{9, 600}, 0}, {{600, 9}, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(size.width()) + "x" + ::testing::PrintToString(size.height()));
        const auto stars = StarFieldPicture::Stars(size, day);
        EXPECT_EQ(stars.size(), count);
        for (const auto& star : stars) {
            // A halo only round the brightest (brightness over 0.55: radius over 0.55 × 1.2 + 0.5).
            EXPECT_EQ(star.Halo.has_value(), star.Radius > 0.55 * 1.2 + 0.5);
            EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(star.Centre));
            EXPECT_GE(star.Colour.alpha(), 25);
            EXPECT_LE(star.Colour.alpha(), 174);
        }
    }
}

TEST(cardsStarField, TwoPaintsOfOneSizeAreTheSameAndNightIsRed) {
    const auto paint = [](QSize size, bool night) {
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        StarFieldPicture::Paint(painter, QSizeF(size), NightVision(night));
        return picture;
    };
    const QImage first = paint({800, 600}, false);
    EXPECT_EQ(first, paint({800, 600}, false));
    EXPECT_NE(first, paint({800, 601}, false));
    const QImage night = paint({800, 600}, true);
    for (int y = 0; y < night.height(); ++y) {
        for (int x = 0; x < night.width(); ++x) {
            const QRgb pixel = night.pixel(x, y);
            ASSERT_EQ(qGreen(pixel) + qBlue(pixel), 0) << x << "," << y;
        }
    }
    const QImage narrow = paint({9, 600}, false);
    QImage black(narrow.size(), narrow.format());
    black.fill(Qt::black);
    EXPECT_EQ(narrow, black);
}

} // namespace
} // namespace halvorn::app::testing
