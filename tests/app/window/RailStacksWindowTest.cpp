/*
 * Puts four stacks in the store beside a scanned set of frames and checks what the rail makes of
 * them. One stack carries the key of a scanned session, which ties it to that session's line; the
 * other three have keys of their own and belong to nothing scanned. The fixture opens the window,
 * scans, stores the stacks and refreshes the rail's list, in that order, because the session's key
 * does not exist before the scan. The tests then follow the marks in the tree, the ticks up to a
 * finished colour picture, and the showing of a single stack.
 */
#include "WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "support/ColourField.h"
#include "viewmodels/combine/CombineFileRow.h"
#include "viewmodels/combine/CombineStacksViewModel.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QQmlProperty>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ColourField;

// The scanned frames in the rail, a stack of one of their sessions, and three mono stacks of M 94 made elsewhere
// (red, green and blue) in the store: the rail's lines carry their stack marks, and its stacks layout lists every
// stack with a tick, its colour-picture button taking the ticked stacks to the colour-picture window.
class RailStacksWindowTest : public WindowFixture {
protected:
    RailStacksWindowTest() {
        OpenWindow();
        ScanFrames();
        StackStore* store = ViewModel().HandOffs()->Stacks();
        EXPECT_NE(store, nullptr);
        m_session = ViewModel().Rail()->Sessions().front();
        // The same key function as the application's is used, so the stored stack is recognised as
        // this session's. An invented key would leave the session's line without a mark.
        m_sessionKey = StackEntries::StackKey(*m_session, 0);
        // Cut to whole seconds, so the creation times carry no fraction.
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        // Stored with Kept false, which is what the note on the session's line later describes as
        // temporary.
        store->Put({.Key = m_sessionKey, .Path = Stack("session_stack.fits", "", 120, 9), .Kept = false, .Frames = 15,
                    .Caption = "", .Created = now});
        int age = 0;
        // The first pair spells out its type and the two after it take theirs from it.
        for (const auto& [filter, sky] : {std::pair{"Red", 200.0}, {"Green", 150.0}, {"Blue", 100.0}}) {
            const std::string key = std::string("M 94 ") + filter;
            // Initialisers in braces are evaluated from left to right, so ++age in Path has run
            // before Created reads age. Red gets seed 1 and a time 1 second back, Green 2 and Blue
            // 3.
            store->Put({.Key = key, .Path = Stack("m94_" + std::string(filter) + ".fits", filter, sky, ++age),
                        .Kept = true, .Frames = 40, .Caption = "", .Created = now - std::chrono::seconds(age)});
            m_m94.push_back(key);
        }
        RailStacks& stacks = *ViewModel().RailStacksList();
        // The stacks went straight into the store after the window had opened, so the list is told
        // to read it again, and the tests start once that reading has ended.
        stacks.Refresh();
        EXPECT_TRUE(WaitFor([&] { return !stacks.IsListing(); }));
    }

    // Writes one 320 by 240 plane and returns its path for the store. With an empty filter the
    // FILTER card is left out altogether instead of being written blank. OBJECT is "M 94" in each
    // file, the session's stack included.
    std::string Stack(const std::string& name, const std::string& filter, double sky, unsigned seed) {
        const fs::path path = m_stacks / name;
        FitsWriter::Cards cards{{"OBJECT", "M 94"}};
        if (!filter.empty()) {
            cards.emplace_back("FILTER", filter);
        }
        const std::vector<float> plane = m_field.Plane(sky, 1, 1.5, 1, seed);
        const std::span<const float> planes[] = {plane};
        FitsWriter::WritePlanes(path, planes, m_field.Width, m_field.Height, &cards);
        return path.string();
    }

    // The shown lines of the stacks list, by their text (the stack's target).
    QList<QQuickItem*> StackLines() const {
        QList<QQuickItem*> lines;
        for (QQuickItem* item : Items(QStringLiteral("RailStackItem"))) {
            if (item->isVisible()) {
                lines.append(item);
            }
        }
        return lines;
    }
    // Looks for the key in the line's model data, because the text is not unique: three of the
    // lines read "M94". Null when no visible line has the key.
    QQuickItem* LineOf(const std::string& key) const {
        for (QQuickItem* line : StackLines()) {
            if (line->property("modelData").toMap().value(QStringLiteral("Key")).toString().toStdString() == key) {
                return line;
            }
        }
        return nullptr;
    }

    halvorn::testing::TempDir m_stacks;
    ColourField m_field{.Width = 320, .Height = 240, .StarCount = 70};
    // Points to a session held by the view model; the fixture uses it for comparison and does not
    // delete it.
    SessionGroup* m_session = nullptr;
    std::string m_sessionKey;
    // Keys in the order they were stored, so front() is the red stack.
    std::vector<std::string> m_m94;
};

TEST_F(RailStacksWindowTest, ASessionsLineShowsItsStackMarkWithTheNote) {
    ASSERT_TRUE(WaitFor([&] { return !Items(QStringLiteral("RailNodeItem")).isEmpty(); }));
    int marked = 0;
    for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
        const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
        QQuickItem* mark = FindIn(item, QStringLiteral("RailNodeStackMark"));
        ASSERT_NE(mark, nullptr);
        // An item inside a hidden parent reports itself as not visible, so comparing the mark with
        // HasStack() makes sense on visible lines alone.
        if (node == nullptr || !item->isVisible()) {
            continue;
        }
        // A line above several sessions may carry a mark too, but the exact note is checked on
        // lines that hold just the stacked session.
        const bool own = node->Sessions().size() == 1 && node->Sessions().front() == m_session;
        EXPECT_EQ(mark->isVisible(), node->HasStack()) << node->Key().toStdString();
        if (own) {
            ++marked;
            EXPECT_TRUE(mark->isVisible());
            EXPECT_DOUBLE_EQ(mark->opacity(), 1.0);
            EXPECT_EQ(node->StackNote().toStdString(),
                      "Stacked\nTemporary: kept in the app's own folder; at the next start the newest 12 are "
                      "remembered");
        }
    }
    // Without this count the test would pass even if the loop had met no line of that session.
    // More than one is allowed, as the tree may show the session in several places.
    EXPECT_GE(marked, 1) << "the stacked session's own line is drawn";
}

TEST_F(RailStacksWindowTest, TheStacksLayoutListsTicksAndCombinesTheTickedStacks) {
    EXPECT_TRUE(Item(QStringLiteral("RailStacksToggle"))->isEnabled());
    Click(Item(QStringLiteral("RailStacksToggle")));
    ASSERT_TRUE(ViewModel().Rail()->RailShowsStacks());
    EXPECT_TRUE(Item(QStringLiteral("RailStacksToggle"))->property("checked").toBool());
    EXPECT_FALSE(Item(QStringLiteral("RailTree"))->isVisible());
    EXPECT_EQ(Item(QStringLiteral("RailSearchBox"))->property("placeholderText").toString(),
              QStringLiteral("Search stacks"));
    ASSERT_TRUE(WaitFor([&] { return StackLines().size() == 4; })) << StackLines().size();
    // Each named as the targets list names it: the session's stack by its session's target (the test folder's
    // name, when it gives one), the others by their OBJECT "M 94".
    QStringList names;
    for (QQuickItem* line : StackLines()) {
        names.push_back(line->property("text").toString());
        EXPECT_FALSE(line->property("checked").toBool());
    }
    // A session without a target falls back to the file's OBJECT, "M 94", which the list shows
    // without the space.
    const QString session = m_session->Target().isEmpty() ? QStringLiteral("M94") : m_session->Target();
    QStringList expected{session, QStringLiteral("M94"), QStringLiteral("M94"), QStringLiteral("M94")};
    // Both lists are sorted before comparing, so the order of the lines is not part of this check.
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected) << names.join(", ").toStdString();
    QQuickItem* button = Item(QStringLiteral("RailColourPictureButton"));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Color picture from stacks…"));
    EXPECT_EQ(button->property("kind").toString(), QString());

    // A click toggles the tick, so this must run while all three lines are unticked; a second run
    // straight after the first would clear them. The assertion inside leaves the lambda, not the
    // test.
    const auto tickAll = [&] {
        for (const std::string& key : m_m94) {
            QQuickItem* line = LineOf(key);
            ASSERT_NE(line, nullptr) << key;
            Click(FindIn(line, QStringLiteral("RailStackTick")));
            EXPECT_TRUE(line->property("checked").toBool()) << key;
        }
    };
    tickAll();
    // Ticks cleared by the model (as a combination handed on clears them) clear on the lines drawn.
    QQuickItem* first = LineOf(m_m94.front());
    // Cleared through the model, not by a click, to show that the drawn line follows the model.
    ViewModel().RailStacksList()->ClearTickedStacks();
    EXPECT_FALSE(first->property("checked").toBool());
    Click(FindIn(first, QStringLiteral("RailStackTick")));
    EXPECT_TRUE(first->property("checked").toBool()) << "a line ticks again after its tick was cleared";
    // This second click takes the tick off again, which leaves the model with none and ready for
    // the next tickAll.
    Click(FindIn(first, QStringLiteral("RailStackTick")));
    EXPECT_FALSE(ViewModel().RailStacksList()->HasTickedStacks());
    tickAll();
    EXPECT_EQ(StackLines().size(), 4) << "ticking keeps the list as it is";
    // Three of the four stacks are ticked, as the session's own is left out; the button then
    // counts them and takes on its accent look.
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Color picture from 3 stacks…"));
    EXPECT_EQ(button->property("kind").toString(), QStringLiteral("accent"));

    Click(button);
    ASSERT_TRUE(WaitFor([&] { return Combine().IsOpen(); }));
    CombineStacksViewModel& model = *Combine().Model();
    // The window opens before its files have been described, so both conditions are needed before
    // the rows are read.
    ASSERT_TRUE(WaitFor([&] { return !model.Describing() && model.Rows().size() == 3; }));
    std::vector<std::string> paths;
    for (const CombineFileRow* row : model.Rows()) {
        paths.push_back(row->Path().toStdString());
    }
    // Sorted by path, which puts Blue before Green before Red whatever order the rows came in.
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{(m_stacks / "m94_Blue.fits").string(),
                                               (m_stacks / "m94_Green.fits").string(),
                                               (m_stacks / "m94_Red.fits").string()}));
    ASSERT_TRUE(model.CanCombine()) << model.PaletteNote().toStdString();
    model.Combine();
    // Combining runs in the background and ends with the window closing itself. It gets up to 120
    // seconds, and the editor with the result another 60.
    ASSERT_TRUE(WaitFor([&] { return !Combine().IsOpen(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() != nullptr; }, std::chrono::seconds(60)));
    EXPECT_FALSE(ViewModel().RailStacksList()->HasTickedStacks()) << "the ticks go with the combination handed on";
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Color picture from stacks…"));
    for (QQuickItem* line : StackLines()) {
        EXPECT_FALSE(line->property("checked").toBool());
    }
}

TEST_F(RailStacksWindowTest, ALinesClickShowsItsStackWithTheSessionsRowSelected) {
    Click(Item(QStringLiteral("RailStacksToggle")));
    ASSERT_TRUE(WaitFor([&] { return LineOf(m_sessionKey) != nullptr; }));
    Click(FindIn(LineOf(m_sessionKey), QStringLiteral("RailStackShowButton")));
    // Waits for the reading to end and for the key to match: the key tells which stack is shown,
    // and the reading flag that its file is no longer being loaded.
    ASSERT_TRUE(WaitFor([&] {
        return !ViewModel().Stored()->IsReading() &&
               ViewModel().ShownStack()->ShownStackKey().toStdString() == m_sessionKey;
    })) << ViewModel().StatusBar()->Status().toStdString();
    ASSERT_NE(ViewModel().Frames()->SelectedRow(), nullptr);
    // Showing the session's stack must also select one of that session's frames in the list.
    EXPECT_EQ(ViewModel().Frames()->SelectedRow()->Session(), m_session);

    Click(FindIn(LineOf(m_m94.front()), QStringLiteral("RailStackShowButton")));
    EXPECT_TRUE(WaitFor([&] {
        // The red stack replaces the one shown before, although there is no scanned session to
        // select for it.
        return !ViewModel().Stored()->IsReading() &&
               ViewModel().ShownStack()->ShownStackKey().toStdString() == m_m94.front();
    })) << "a stack nothing scanned belongs to is shown on its own";
}

} // namespace
} // namespace halvorn::app::testing
