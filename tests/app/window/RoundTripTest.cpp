#include "ClickPoint.h"
#include "WindowFixture.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "stores/projects/ProjectStore.h"
#include "support/ColourField.h"
#include "support/GeneratedNight.h"
#include "support/PictureMeasures.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/projects/ProjectListings.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/stack/StoredStacks.h"
#include "viewmodels/workflow/StackFilesSetup.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "window/EditorWindowController.h"
#include "window/WorkflowOpener.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The window's round trips a user relies on, with the real parts behind them: frames scanned, stacked from the rail
// or the frame menu to a file, the stack shown and measured; a picture edited, kept as a project and opened again
// from the Projects view and from the start page after a restart.
class RoundTripTest : public WindowFixture {
protected:
    RoundTripTest() : m_home("HOME", m_homeFolder.Path().string()) { Reopen(); }

    // The program again over the same folders, listing the projects of the test's home.
    void Reopen() {
        CloseWindow();
        OpenWindow(MainViewModel::Startup{
            .ListProjects = ProjectListings::Lister(ProjectStore::DefaultRoot()),
            .ProjectsFolder = QString::fromStdString(ProjectStore::DefaultRoot().string())});
    }

    // A night of one field, dithered, two of its exposures trailed, scanned with Metrics on.
    static constexpr int NightExposures = 8;
    static constexpr int NightTrailed = 2;
    void ScanNight() const {
        for (int i = 0; i < NightExposures; ++i) {
            halvorn::testing::WriteNightExposure(m_night / ("light_" + std::to_string(10 + i) + ".fits"),
                                                 {.Index = i, .Elongation = i % 4 == 2 ? 2.5 : 1.0});
        }
        Click(Item(QStringLiteral("MetricsToggle")));
        ASSERT_TRUE(ViewModel().Scan()->CalculateMetrics());
        ScanByEnter(QString::fromStdString(m_night.Path().string()));
        WaitForScanEnd();
        ASSERT_EQ(ViewModel().Frames()->FrameCount(), NightExposures) << ViewModel().StatusBar()->Status().toStdString();
    }

    void RightClick(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item));
    }
    // The drawn rail line of the scanned night's one session.
    QQuickItem* SessionLine() const {
        QQuickItem* line = nullptr;
        WaitFor([&] {
            for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
                const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
                if (node != nullptr && item->isVisible() && node->IsLeaf()) {
                    line = item;
                }
            }
            return line != nullptr;
        });
        return line;
    }
    // Runs the open stack card to the end by its Stack button.
    void RunTheCard() const {
        StackPanel& stack = *ViewModel().Stack();
        ASSERT_TRUE(WaitFor([&] { return stack.StackVisible() && !ShownItems("StackRunButton").isEmpty(); }));
        Click(ShownItems("StackRunButton").front());
        ASSERT_TRUE(WaitFor([&] { return stack.IsStacking() || stack.LastStack().has_value(); }));
        ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }, std::chrono::seconds(120)));
        ASSERT_TRUE(stack.LastStack().has_value()) << stack.StackProblem().toStdString();
    }

    // Scans, stacks the good frames from the rail's session line and opens the stack in the editor by Edit….
    EditorViewModel* EditAStack() {
        ScanNight();
        RightClick(SessionLine());
        QQuickItem* entry = MenuEntry(QStringLiteral("Stack the "), QStringLiteral(" good frames…"));
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr) {
            return nullptr;
        }
        Click(entry);
        RunTheCard();
        QQuickItem* edit = Item(QStringLiteral("EditButton"));
        EXPECT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown() && edit->isVisible() && edit->isEnabled(); }));
        Click(edit);
        return OpenedEditor();
    }
    EditorViewModel* OpenedEditor() const { return OpenedEditor(Editor()); }
    EditorViewModel* OpenedEditor(EditorOpener& opener) const {
        const bool open = WaitFor([&] { return opener.Window() != nullptr && opener.Window()->isVisible(); },
                                  std::chrono::seconds(60));
        EXPECT_TRUE(open) << ViewModel().StatusBar()->Status().toStdString();
        if (!open) {
            return nullptr;
        }
        EditorViewModel* model = opener.Controller()->Model();
        EXPECT_TRUE(WaitFor([&] { return model->Idle() && model->RenderSettled(); }, std::chrono::seconds(60)));
        return model;
    }
    QQuickItem* InEditor(const char* name) const {
        QQuickItem* found = FindIn(Editor().Window()->contentItem(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Clicks the editor's item (at `local` in it, its centre by default).
    void ClickInEditor(const char* name, std::optional<QPointF> local = std::nullopt) const {
        QQuickItem* item = InEditor(name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(WaitFor([&] { return item->isVisible() && item->isEnabled(); })) << name;
        QTest::mouseClick(Editor().Window(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item, local));
    }
    void CloseEditor() const {
        Editor().Window()->close();
        ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }, std::chrono::seconds(60)));
    }
    // The save-project dialog, when one shows.
    static QQuickWindow* ProjectDialog() {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
                return qobject_cast<QQuickWindow*>(window);
            }
        }
        return nullptr;
    }

    halvorn::testing::TempDir m_homeFolder;
    halvorn::testing::ScopedVariable m_home;
    halvorn::testing::TempDir m_night;
};

// What a picture holds, to compare an edited picture with the project opened again.
struct Kept {
    std::vector<std::vector<float>> Planes;
    std::array<LayerLook, 2> Looks;
    std::array<LayerLook, 2> BaseLooks;
    std::vector<std::string> Steps;

    static Kept Of(const EditorViewModel& model) {
        Kept kept{.Planes = {}, .Looks = model.Looks(), .BaseLooks = model.BaseLooks(), .Steps = {}};
        for (const auto& plane : model.Pipeline().Layer()->Planes()) {
            kept.Planes.emplace_back(plane.begin(), plane.end());
        }
        for (const EditState& step : model.HistorySteps()) {
            kept.Steps.push_back(step.Text);
        }
        return kept;
    }
};

void ExpectTheSame(const Kept& saved, const EditorViewModel& reopened) {
    const Kept again = Kept::Of(reopened);
    ASSERT_EQ(again.Planes.size(), saved.Planes.size());
    for (std::size_t p = 0; p < saved.Planes.size(); ++p) {
        EXPECT_TRUE(again.Planes[p] == saved.Planes[p]) << "plane " << p << " sample for sample";
    }
    EXPECT_EQ(again.Looks, saved.Looks);
    EXPECT_EQ(again.BaseLooks, saved.BaseLooks);
    // The steps saved, then the opening of the project.
    ASSERT_EQ(again.Steps.size(), saved.Steps.size() + 1);
    EXPECT_EQ(std::vector<std::string>(again.Steps.begin(), again.Steps.end() - 1), saved.Steps);
    EXPECT_TRUE(again.Steps.back().starts_with("Opened the project")) << again.Steps.back();
    EXPECT_FALSE(reopened.Saving()->HasUnsavedChanges());
}

enum class StackWay { Rail, FrameMenu };

class StackRoundTrip : public RoundTripTest, public ::testing::WithParamInterface<StackWay> {};

// Stacking from the rail's session line (its good frames) or from the frame menu (the frames selected) runs to the
// end: the stack file holds the frames' sky with less noise, the stack is on screen with its badge and measured
// statistics, and the rail's stacks list has its new line.
TEST_P(StackRoundTrip, RunsToAStackFileShownMeasuredAndListed) {
    ScanNight();
    FramesPanel& frames = *ViewModel().Frames();
    StackPanel& stack = *ViewModel().Stack();
    int expected = 0;
    if (GetParam() == StackWay::Rail) {
        RightClick(SessionLine());
        QQuickItem* entry = MenuEntry(QStringLiteral("Stack the "), QStringLiteral(" good frames…"));
        ASSERT_NE(entry, nullptr);
        Click(entry);
        ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
        EXPECT_EQ(stack.StackFrameSet(), StackFrameSets::Good);
        expected = static_cast<int>(std::count_if(frames.AllRows().begin(), frames.AllRows().end(), [](const FrameRow* row) {
            return row->VerdictMark() == QStringLiteral("●");
        }));
        EXPECT_EQ(expected, NightExposures - NightTrailed) << "the trailed exposures are rejected";
    } else {
        // Ctrl+clicks on four good rows, then the menu on one of them.
        std::vector<int> rows;
        const auto& shown = frames.ShownRows().Items();
        for (int i = 0; i < static_cast<int>(shown.size()) && rows.size() < 4; ++i) {
            if (shown[static_cast<std::size_t>(i)]->VerdictMark() == QStringLiteral("●")) {
                rows.push_back(i);
            }
        }
        ASSERT_EQ(rows.size(), 4U);
        Click(RowCell(rows.front()));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            QQuickItem* cell = RowCell(rows[i]);
            ASSERT_NE(cell, nullptr);
            QTest::mouseClick(&Window(), Qt::LeftButton, Qt::ControlModifier, halvorn::testing::ClickPoint(*cell));
        }
        ASSERT_EQ(frames.SelectedRows().size(), rows.size());
        RightClick(RowCell(rows.front()));
        QQuickItem* entry = MenuEntry(QStringLiteral("Stack the 4 selected frames…"));
        ASSERT_NE(entry, nullptr);
        Click(entry);
        ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
        EXPECT_EQ(stack.StackFrameSet(), StackFrameSets::Chosen);
        expected = 4;
    }
    const std::vector<std::string> given = [&] {
        std::vector<std::string> paths;
        for (const FrameRow* row : stack.StackFrames()) {
            paths.push_back(row->Result().Path);
        }
        return paths;
    }();
    ASSERT_EQ(static_cast<int>(given.size()), expected) << stack.StackSummary().toStdString();
    RunTheCard();

    // The file: the frames' size, every frame used, the noise of one frame over √N at most (registration's
    // resampling smooths it further) and its stars as sharp as theirs.
    const StackPanel::LastStackFacts& made = *stack.LastStack();
    ASSERT_TRUE(fs::exists(made.Path)) << made.Path;
    EXPECT_FALSE(fs::exists(made.Path + ".part"));
    EXPECT_EQ(made.UsedFrames, expected);
    const FitsImage picture = FitsReader::Read(made.Path);
    const FitsImage frame = FitsReader::Read(given.front());
    EXPECT_EQ(picture.Width, frame.Width);
    EXPECT_EQ(picture.Height, frame.Height);
    const halvorn::testing::NoiseAndFwhm one = halvorn::testing::MeasureNoiseAndFwhm(given.front());
    const halvorn::testing::NoiseAndFwhm all = halvorn::testing::MeasureNoiseAndFwhm(made.Path);
    ASSERT_GT(one.Noise, 0);
    ASSERT_GT(all.Noise, 0);
    EXPECT_LT(all.Noise, 1.15 * one.Noise / std::sqrt(expected)) << "one frame " << one.Noise;
    ASSERT_GT(one.Fwhm, 0);
    EXPECT_GT(all.Fwhm, 0.8 * one.Fwhm);
    EXPECT_LT(all.Fwhm, 1.3 * one.Fwhm);

    // On screen: the stack with its badge, and its measured statistics.
    ShownStackPanel& shownStack = *ViewModel().ShownStack();
    ASSERT_TRUE(WaitFor([&] { return shownStack.StackShown(); }));
    EXPECT_EQ(shownStack.ShownStackKey().toStdString(), made.Key);
    const QString badge = GetParam() == StackWay::Rail ? QStringLiteral("GOOD FRAMES") : QStringLiteral("CHOSEN FRAMES");
    EXPECT_EQ(shownStack.ShownStackBadge(), badge);
    QQuickItem* section = Item(QStringLiteral("InspectorStackBadge"));
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isVisible());
    ASSERT_FALSE(section->childItems().isEmpty());
    EXPECT_EQ(Text(section->childItems().front()), badge) << "the badge says it";
    ASSERT_TRUE(WaitFor([&] { return !ShownItems("StackStatRow").isEmpty() && ShownItems("StackStatsBusyText").isEmpty(); },
                        std::chrono::seconds(60)));
    QStringList rows;
    for (const QQuickItem* row : ShownItems("StackStatRow")) {
        rows << Text(row);
    }
    const auto value = [&](const QString& name) {
        for (const QVariant& row : QQmlProperty::read(Item(QStringLiteral("InspectorStackSection")), "stats")
                                       .value<QObject*>()
                                       ->property("StackStats")
                                       .toList()) {
            const QVariantMap map = row.toMap();
            if (map.value(QStringLiteral("Name")).toString() == name) {
                return map.value(QStringLiteral("Value")).toString();
            }
        }
        return QString();
    };
    EXPECT_EQ(value(QStringLiteral("frames")), QString::number(expected));
    EXPECT_GT(value(QStringLiteral("stars found")).toInt(), 10);
    EXPECT_GT(value(QStringLiteral("noise (ADU)")).toDouble(), 0);
    EXPECT_LT(value(QStringLiteral("noise (ADU)")).toDouble(), one.Noise) << "measured on the stack, not a frame";

    // The rail: the session's line marks its stack, and the stacks list has the new line, which shows it again.
    if (GetParam() == StackWay::Rail) {
        QQuickItem* session = SessionLine();
        ASSERT_NE(session, nullptr);
        QQuickItem* mark = FindIn(session, QStringLiteral("RailNodeStackMark"));
        ASSERT_NE(mark, nullptr);
        EXPECT_TRUE(WaitFor([&] { return mark->isVisible(); })) << "the session's line marks its stack";
    }
    Click(Item(QStringLiteral("RailStacksToggle")));
    ASSERT_TRUE(ViewModel().Rail()->RailShowsStacks());
    QQuickItem* line = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QQuickItem* item : ShownItems("RailStackItem")) {
            if (item->property("modelData").toMap().value(QStringLiteral("Key")).toString().toStdString() == made.Key) {
                line = item;
            }
        }
        return line != nullptr;
    })) << made.Key;
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->AllRows().front());
    ASSERT_TRUE(WaitFor([&] { return !shownStack.StackShown(); }));
    Click(FindIn(line, QStringLiteral("RailStackShowButton")));
    EXPECT_TRUE(WaitFor([&] {
        return !ViewModel().Stored()->IsReading() && shownStack.StackShown() &&
               shownStack.ShownStackKey().toStdString() == made.Key;
    })) << ViewModel().StatusBar()->Status().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, StackRoundTrip, ::testing::Values(StackWay::Rail, StackWay::FrameMenu),
                         [](const auto& info) { return info.param == StackWay::Rail ? "FromTheRail" : "FromTheFrameMenu"; });

// A stack edited (a stretch, a gradient removed), kept as a project from the editor's dialog, opens again from the
// Projects view and, after a restart, from the start page's card, with the same planes, looks and steps.
TEST_F(RoundTripTest, AProjectSavedFromTheEditorOpensAgainFromTheProjectsViewAndTheStartPage) {
    EditorViewModel* model = EditAStack();
    ASSERT_NE(model, nullptr);
    QQuickItem* brightness = InEditor("BrightnessSlider");
    ASSERT_NE(brightness, nullptr);
    const std::array<LayerLook, 2> before = model->Looks();
    ClickInEditor("BrightnessSlider", QPointF(brightness->width() * 0.3, brightness->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return model->Looks() != before; })) << "the click set the sky's brightness";
    ASSERT_TRUE(WaitFor([&] { return model->Idle() && model->HistorySteps().size() >= 2; }))
        << model->Status().toStdString();
    ClickInEditor("ToolsTabButton");
    ClickInEditor("RemoveGradientButton");
    ASSERT_TRUE(WaitFor([&] { return model->Idle() && model->HistorySteps().size() >= 3; }, std::chrono::seconds(60)))
        << model->Status().toStdString();
    ASSERT_TRUE(model->Saving()->HasUnsavedChanges());

    ClickInEditor("SaveProjectButton");
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    QQuickWindow& dialog = *ProjectDialog();
    QQuickItem* name = FindIn(dialog.contentItem(), QStringLiteral("ProjectNameField"));
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*name));
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    for (const char c : std::string("Round trip")) {
        QTest::keyClick(&dialog, c);
    }
    QQuickItem* save = FindIn(dialog.contentItem(), QStringLiteral("SaveProjectSaveButton"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(&dialog, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*save));
    ASSERT_TRUE(WaitFor([&] { return model->Saving()->HasProject() && model->Idle(); }, std::chrono::seconds(60)))
        << model->Status().toStdString();
    EXPECT_FALSE(model->Saving()->HasUnsavedChanges());
    const fs::path folder = ProjectStore::DefaultRoot() / "Round trip";
    ASSERT_TRUE(fs::exists(folder / "project.json"));
    const Kept saved = Kept::Of(*model);
    CloseEditor();

    // The Projects view lists it; a click on its picture opens it in the editor.
    Click(Item(QStringLiteral("ViewProjectsToggle")));
    ASSERT_TRUE(WaitFor([&] { return ShownItems("LibraryProjectCard").size() == 1; }));
    QQuickItem* card = ShownItems("LibraryProjectCard").front();
    EXPECT_EQ(Text(card), QStringLiteral("Round trip"));
    Click(FindIn(card, QStringLiteral("LibraryProjectPicture")));
    EditorViewModel* fromView = OpenedEditor();
    ASSERT_NE(fromView, nullptr);
    EXPECT_EQ(fromView->Saving()->ProjectName(), QStringLiteral("Round trip"));
    ExpectTheSame(saved, *fromView);
    CloseEditor();

    // After a restart, the start page's card opens it too.
    Reopen();
    ASSERT_TRUE(WaitFor([&] { return !ShownItems("StartProjectCard").isEmpty(); }));
    QQuickItem* startCard = ShownItems("StartProjectCard").front();
    EXPECT_EQ(Text(startCard), QStringLiteral("Round trip"));
    Click(startCard);
    EditorViewModel* fromStart = OpenedEditor();
    ASSERT_NE(fromStart, nullptr);
    ExpectTheSame(saved, *fromStart);
    CloseEditor();
}


// Run all of the recommended recipe over generated L, R, G and B stacks of one star field, each sky of its own
// level, every pause answered by Continue: the result opens in the editor as a colour picture of the field with a
// neutral sky.
TEST_F(RoundTripTest, RunAllOfARealRecipeOverStacksEndsInAColourPictureWithANeutralSky) {
    const halvorn::testing::ColourField field;
    const halvorn::testing::TempDir stacks;
    FileWorkflowInputs::Files files;
    for (const auto& [role, sky, colour] :
         std::vector<std::tuple<char, double, double>>{{'L', 400, 1.0}, {'R', 260, 0.8}, {'G', 200, 1.0}, {'B', 150, 1.1}}) {
        const std::vector<float> plane = field.Plane(sky, 1, 3, colour, 40 + role);
        const std::vector<std::span<const float>> spans{plane};
        const fs::path path = stacks / (std::string(1, role) + ".fits");
        FitsWriter::WritePlanes(path, spans, field.Width, field.Height);
        files.Stacks[role] = path;
    }
    const halvorn::testing::TempDir scratch;
    // No catalogue answers: the colour calibration falls back to the stellar locus.
    GaiaConeQuery::Options catalogue;
    catalogue.Hosts = {"http://127.0.0.1:9"};
    ASSERT_TRUE(Workflow().Open(
        StackFilesSetup("M 31", files, scratch.Path(), catalogue, ViewModel().HandOffs()->Solver(), {})));
    ASSERT_TRUE(WaitFor([&] { return Workflow().Window() != nullptr && Workflow().Window()->isExposed(); }));
    QQuickWindow& window = *Workflow().Window();
    WorkflowViewModel& model = *Workflow().Model();
    const auto press = [&](const char* name) {
        QQuickItem* button = FindIn(window.contentItem(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(WaitFor([&] { return button->isVisible() && button->isEnabled(); })) << name;
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*button));
    };
    press("RunAllButton");
    ASSERT_TRUE(WaitFor([&] { return model.Busy(); }));
    int pauses = 0;
    while (model.Busy()) {
        ASSERT_TRUE(WaitFor([&] { return !model.Busy() || model.Paused(); }, std::chrono::seconds(300)))
            << model.Status().toStdString();
        if (model.Paused()) {
            ASSERT_LT(++pauses, 20) << model.Status().toStdString();
            press("ContinueButton");
            ASSERT_TRUE(WaitFor([&] { return !model.Paused(); })) << model.Status().toStdString();
        }
    }
    ASSERT_TRUE(model.ResultReady()) << model.Status().toStdString();
    EXPECT_TRUE(Text(FindIn(window.contentItem(), QStringLiteral("RunStatusText"))).startsWith(QStringLiteral("Done.")))
        << model.Status().toStdString();

    press("OpenEditorButton");
    EditorViewModel* editor = OpenedEditor(Workflow().Editor());
    ASSERT_NE(editor, nullptr);
    const auto& planes = editor->Pipeline().Layer()->Planes();
    ASSERT_EQ(planes.size(), 3U);
    const int width = editor->Pipeline().Layer()->Width();
    const int height = editor->Pipeline().Layer()->Height();
    // The stacks are one field without empty edges: nothing is cropped.
    ASSERT_EQ(width, field.Width);
    ASSERT_EQ(height, field.Height);
    std::vector<std::span<const float>> spans;
    for (const auto& plane : planes) {
        ASSERT_EQ(plane.size(), static_cast<std::size_t>(width) * height);
        ASSERT_TRUE(std::all_of(plane.begin(), plane.end(), [](float v) { return std::isfinite(v); }));
        spans.emplace_back(plane);
    }
    const halvorn::testing::SkyBalance balance = halvorn::testing::BalanceOf(spans, width);
    const auto& skies = balance.Skies;
    const double noise = balance.Noise;
    ASSERT_GT(noise, 0);
    EXPECT_LT(balance.Spread, 0.5 * noise)
        << "sky R " << skies[0].Median << ", G " << skies[1].Median << ", B " << skies[2].Median << ", noise " << noise;
    // The stacks' stars are all of one colour, which the calibration makes white: every channel carries them as
    // high over its sky as green does.
    const std::vector<Star> stars = field.Stars();
    ASSERT_GE(stars.size(), 10U);
    const std::vector<double> heights =
        halvorn::testing::StarHeights(spans, width, height, std::span(stars).first(10), skies);
    ASSERT_GT(heights[1], 10 * 20 * noise) << "the stars stand out";
    EXPECT_NEAR(heights[0] / heights[1], 1.0, 0.15) << "red over green";
    EXPECT_NEAR(heights[2] / heights[1], 1.0, 0.15) << "blue over green";
    window.close();
    EXPECT_TRUE(WaitFor([&] { return Workflow().Editor().Window() == nullptr; })) << "the editor closes with it";
    EXPECT_TRUE(WaitFor([&] { return Workflow().Window() == nullptr; }));
}

} // namespace
} // namespace halvorn::app::testing
