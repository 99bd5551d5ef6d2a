#include "WindowFixture.h"

#include "ClickPoint.h"
#include "support/GeneratedNight.h"
#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/header/HeaderPanel.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackStatsPanel.h"
#include "window/EditorWindowController.h"

#include <QImageReader>
#include <QQmlProperty>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The HOO picture of three Ha and three OIII frames of NGC 7000, made as the user makes it: a right click on a
// frame of the list and the picture chosen in its menu.
class ColourPictureWindowTest : public WindowFixture {
protected:
    void SetUp() override {
        const fs::path night = m_folders.Root() / "ngc7000";
        fs::create_directories(night);
        int index = 0;
        for (const std::string filter : {"Ha", "OIII"}) {
            for (int i = 0; i < 3; ++i, ++index) {
                halvorn::testing::WriteNightExposure(
                    night / (filter + "_" + std::to_string(i) + ".fits"),
                    {.Index = index, .Cards = {{"FILTER", filter}, {"OBJECT", "NGC 7000"}}});
            }
        }
        m_night = night;
        Click(Item(QStringLiteral("MetricsToggle")));
        ScanByEnter(QString::fromStdString(night.string()));
        WaitForScanEnd();
        ASSERT_EQ(ViewModel().Frames()->FrameCount(), 6);
        ClickRow(0);
        ClickRow(0, Qt::RightButton);
        ASSERT_TRUE(WaitFor([this] { return MenuOpen(); }));
        (void)Grab();
        QQuickItem* entry = Entry(QStringLiteral("HOO (Ha + OIII)\u2026"));
        ASSERT_NE(entry, nullptr);
        Click(entry);
        ASSERT_TRUE(WaitFor([this] { return !ViewModel().Colour()->ColourRunning(); }, 60s));
        ASSERT_TRUE(WaitFor([this] { return ViewModel().Colour()->ShownColour() != nullptr; }));
        QCoreApplication::processEvents();
    }

    void ClickRow(int row, Qt::MouseButton button = Qt::LeftButton) const {
        QQuickItem* cell = RowCell(row);
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(&Window(), button, Qt::NoModifier, halvorn::testing::ClickPoint(*cell));
    }
    bool MenuOpen() const {
        const QQuickItem* menu = Item(QStringLiteral("MenuPopup"));
        return menu != nullptr && menu->property("opened").toBool();
    }
    // The open menu's shown entry with this text.
    QQuickItem* Entry(const QString& text) const {
        for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
            if (entry->isVisible() && Text(entry) == text) {
                return entry;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }
    QQuickItem* Shown(const QString& name) const {
        for (QQuickItem* item : Items(name)) {
            if (item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }
    void TypeInto(QQuickItem& box, const QString& text) const {
        box.forceActiveFocus();
        QTest::keyClick(&Window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text) {
            QTest::keyClick(&Window(), c.toLatin1());
        }
    }
    QString Status() const { return ViewModel().StatusBar()->Status(); }
    // The texts of the visible items of that name.
    QStringList Texts(const QString& name) const {
        QStringList texts;
        for (const QQuickItem* item : Items(name)) {
            if (item->isVisible()) {
                texts << Text(item);
            }
        }
        return texts;
    }
    // The rail line of all of the target's sessions.
    QQuickItem* LineOfTarget() const {
        QQuickItem* widest = nullptr;
        std::size_t most = 0;
        WaitFor([&] {
            for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
                const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
                if (node != nullptr && item->isVisible() && node->Sessions().size() > most) {
                    widest = item;
                    most = node->Sessions().size();
                }
            }
            return most == 2;
        });
        return widest;
    }
    // Right clicks the item and waits for the menu; its shown entries' texts.
    QStringList MenuOn(QQuickItem* item) const {
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
        if (!WaitFor([this] { return MenuOpen(); })) {
            ADD_FAILURE() << "no menu opened";
            return {};
        }
        (void)Grab();
        return Texts(QStringLiteral("MenuEntry"));
    }

    fs::path m_night;
};

// Save → "Save stack…" proposes the picture's own name, and the file the dialog names is the colour picture.
TEST_F(ColourPictureWindowTest, SaveStackProposesAndWritesTheColourPicture) {
    // Clicked in the middle of its rows, where a menu narrower than its rows took the press as one outside it
    // and closed without acting.
    Click(Item(QStringLiteral("SaveMenuButton")));
    ASSERT_TRUE(WaitFor([this] { return Shown(QStringLiteral("SaveStackMenuItem")) != nullptr; }));
    QQuickItem* row = Shown(QStringLiteral("SaveStackMenuItem"));
    ASSERT_TRUE(halvorn::testing::StandsStill(*row));
    Click(row);
    QQuickItem* name = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (name = Shown(QStringLiteral("fileNameTextField"))) != nullptr; }));
    EXPECT_EQ(Text(name), QStringLiteral("NGC_7000_HOO.jpg"));
    const fs::path saved = m_folders.Root() / "NGC_7000_HOO.jpg";
    TypeInto(*name, QString::fromStdString(saved.string()));
    Key(Qt::Key_Return);
    ASSERT_TRUE(WaitFor([this] { return Status() == QStringLiteral("Color picture saved as NGC_7000_HOO.jpg."); }))
        << Status().toStdString();
    QImageReader reader(QString::fromStdString(saved.string()));
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const ColourPicture& picture = *ViewModel().Colour()->ShownColour();
    EXPECT_EQ(reader.size(), QSize(picture.Image.Width, picture.Image.Height)) << "the picture, not a mono stack";
}

// The inspector's STACK section beside the picture measures the picture: its frames and each channel's star SNR;
// the histogram is the picture's.
TEST_F(ColourPictureWindowTest, TheInspectorMeasuresThePicture) {
    ASSERT_TRUE(WaitFor([this] { return Texts(QStringLiteral("StackStatRow")).size() == 4; }))
        << Texts(QStringLiteral("StackStatRow")).join(" | ").toStdString();
    const QStringList rows = Texts(QStringLiteral("StackStatRow"));
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("frames · 6 · "))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("star SNR · red · "))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("star SNR · green · "))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("star SNR · blue · "))) << rows[3].toStdString();
    EXPECT_FALSE(Item(QStringLiteral("StackBars"))->isVisible()) << "no bars beside a colour picture";
    ASSERT_TRUE(ViewModel().Preview()->Histogram().has_value());
    EXPECT_EQ(ViewModel().Preview()->Histogram()->Stretched,
              PreviewPanel::PictureHistogram(ViewModel().ShownStack()->Picture())->Stretched);
}

// Edit… opens the picture in the editor fitted at full resolution, its two stacks as its inputs.
TEST_F(ColourPictureWindowTest, EditOpensThePictureWithItsStacksAsInputs) {
    QQuickItem* edit = Item(QStringLiteral("EditButton"));
    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    Click(edit);
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() != nullptr && Editor().Window()->isVisible(); }, 60s))
        << Status().toStdString();
    const EditorSource& source = Editor().Controller()->Model()->Source();
    EXPECT_EQ(source.Title, "NGC 7000 \u00b7 HOO (Ha + OIII)");
    EXPECT_EQ(source.FileStem, "NGC_7000_HOO");
    EXPECT_TRUE(Editor().Controller()->Model()->IsColour());
    EXPECT_TRUE(source.FitFullResolution);
    EXPECT_EQ(source.Inputs.size(), 2u);
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

// The header panel beside the picture lists the selected frame's cards and says so in its title.
TEST_F(ColourPictureWindowTest, TheHeaderPanelSaysItListsTheSelectedFrame) {
    Click(Item(QStringLiteral("HeaderToggle")));
    ASSERT_TRUE(WaitFor([this] { return Shown(QStringLiteral("HeaderPanel")) != nullptr; }));
    const QString frame = ViewModel().Frames()->SelectedRow()->ShortName();
    ASSERT_TRUE(WaitFor([&] {
        return ViewModel().Header()->HeaderTitle() == frame + QStringLiteral(" - the selected frame (a stack is on screen)");
    })) << ViewModel().Header()->HeaderTitle().toStdString();
    EXPECT_TRUE(Texts(QStringLiteral("HeaderTitle")).contains(ViewModel().Header()->HeaderTitle()))
        << Texts(QStringLiteral("HeaderTitle")).join(" | ").toStdString();
    ViewModel().ShownStack()->ShowFrame();
    EXPECT_TRUE(WaitFor([&] { return ViewModel().Header()->HeaderTitle() == frame; }));
}

// The Stacks pop-up lists the picture its stored stacks make under "COLOR PICTURES" and makes it again without
// stacking.
TEST_F(ColourPictureWindowTest, TheStacksPopUpMakesThePictureFromItsStoredStacks) {
    ClickRow(1); // back to a frame
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().ShownStack()->StackShown(); }));
    Click(Item(QStringLiteral("StacksButton")));
    ASSERT_TRUE(WaitFor([this] { return Shown(QStringLiteral("StacksMenuColour")) != nullptr; }));
    EXPECT_EQ(Texts(QStringLiteral("StacksMenuColourHeading")), QStringList{QStringLiteral("COLOR PICTURES")});
    EXPECT_EQ(Texts(QStringLiteral("StacksMenuColour")), QStringList{QStringLiteral("HOO (Ha + OIII)")});
    const int runs = ViewModel().Colour()->RunsStarted();
    Click(Shown(QStringLiteral("StacksMenuColour")));
    ASSERT_TRUE(WaitFor(
        [&] { return ViewModel().Colour()->RunsStarted() == runs + 1 && !ViewModel().Colour()->ColourRunning(); }, 60s));
    EXPECT_TRUE(ViewModel().ShownStack()->ShowingColour()) << Status().toStdString();
    EXPECT_EQ(ViewModel().Colour()->LastRun()->StacksMade, 0);
}

// The rail's right click on the target's line offers its colour picture under "Color picture", and makes it.
TEST_F(ColourPictureWindowTest, TheRailLinesMenuMakesThePicture) {
    ClickRow(1); // back to a frame
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().ShownStack()->StackShown(); }));
    QQuickItem* line = LineOfTarget();
    ASSERT_NE(line, nullptr);
    const QStringList texts = MenuOn(line);
    // The menu the pop-up draws: its headings are no entries.
    const auto* model = qobject_cast<MenuModel*>(Item(QStringLiteral("MenuPopup"))->property("menu").value<QObject*>());
    ASSERT_NE(model, nullptr);
    const auto heading = std::ranges::find_if(model->Items(), [](const MenuItem& item) {
        return item.What == MenuItem::Kind::Heading && item.Text == QStringLiteral("Color picture");
    });
    ASSERT_NE(heading, model->Items().end());
    EXPECT_EQ(std::next(heading)->Text, QStringLiteral("HOO (Ha + OIII)\u2026"));
    ASSERT_TRUE(texts.contains(QStringLiteral("HOO (Ha + OIII)\u2026"))) << texts.join(" | ").toStdString();
    EXPECT_LT(texts.indexOf(QStringLiteral("HOO (Ha + OIII)\u2026")), texts.indexOf(QString::fromUtf8(RailMenu::WorkflowsText)))
        << "the colour section comes before the workflows";
    const int runs = ViewModel().Colour()->RunsStarted();
    Click(Entry(QStringLiteral("HOO (Ha + OIII)\u2026")));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Colour()->RunsStarted() == runs + 1 && !ViewModel().Colour()->ColourRunning(); }, 60s));
    EXPECT_TRUE(ViewModel().ShownStack()->ShowingColour()) << Status().toStdString();
}

} // namespace
} // namespace halvorn::app::testing
