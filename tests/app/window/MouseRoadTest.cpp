#include "ClickPoint.h"
#include "WindowFixture.h"

#include "measure/FrameAnalyzer.h"
#include "stores/projects/ProjectStore.h"
#include "support/FileBytes.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Tycho2Database.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorSidebar.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/projects/ProjectListings.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/sky/SkyPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackPanel.h"
#include "window/EditorWindowController.h"
#include "window/SkyOverlay.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QTest>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

QString Text(const QQuickItem* item) {
    return QQmlProperty::read(item, QStringLiteral("text")).toString();
}

// The star width the frame analysis gives a plane.
double StarFwhmOf(std::span<const float> plane, int width, int height) {
    FitsImage image;
    image.Data.assign(plane.begin(), plane.end());
    image.Width = width;
    image.Height = height;
    return FrameAnalyzer::MeasureStarFwhm(image, 5).value_or(0);
}

double MedianOf(std::vector<float> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The darkest one-pixel ring's mean within 12 pixels of each of the plane's brightest isolated stars, in noise
// levels above the star's local sky (the median 13 to 18 pixels out, in the picture before) less one noise level;
// the least over the stars. A sharpening that rings digs below 0.
double DarkestRingOverSky(std::span<const float> before, std::span<const float> after, int width, int height) {
    constexpr int Outer = 18;
    constexpr int Inner = 13;
    constexpr int Rings = 12;
    constexpr std::size_t Stars = 15;
    std::vector<float> steps;
    for (std::size_t i = 0; i + 2 < before.size(); i += 2) {
        steps.push_back(std::abs(before[i + 2] - before[i]));
    }
    const double noise = MedianOf(steps) / (0.954 * std::sqrt(2.0));
    // The brightest pixels that are the brightest of their 37 × 37 box, away from the edges.
    std::vector<std::pair<float, std::size_t>> peaks;
    for (int y = Outer; y < height - Outer; ++y) {
        for (int x = Outer; x < width - Outer; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * width + x;
            if (i % 3 == 0 || before[i] < before[i - 1] || before[i] < before[i + 1]) {
                continue;
            }
            peaks.emplace_back(before[i], i);
        }
    }
    std::sort(peaks.begin(), peaks.end(), std::greater<>());
    double least = 1e300;
    std::size_t measured = 0;
    for (const auto& [value, at] : peaks) {
        if (measured == Stars) {
            break;
        }
        const int cx = static_cast<int>(at % width);
        const int cy = static_cast<int>(at / width);
        bool isolated = true;
        std::vector<float> sky;
        std::vector<double> sums(Rings + 1);
        std::vector<int> counts(Rings + 1);
        for (int dy = -Outer; dy <= Outer && isolated; ++dy) {
            for (int dx = -Outer; dx <= Outer; ++dx) {
                const std::size_t i = static_cast<std::size_t>(cy + dy) * width + (cx + dx);
                if (before[i] > value) {
                    isolated = false;
                    break;
                }
                const double r = std::hypot(dx, dy);
                if (r > Inner && r <= Outer) {
                    sky.push_back(before[i]);
                }
                const auto ring = static_cast<std::size_t>(std::lround(r));
                if (ring <= Rings) {
                    sums[ring] += after[i];
                    ++counts[ring];
                }
            }
        }
        if (!isolated) {
            continue;
        }
        ++measured;
        const double local = MedianOf(sky);
        for (int r = 0; r <= Rings; ++r) {
            least = std::min(least, (sums[r] / counts[r] - (local - noise)) / noise);
        }
    }
    EXPECT_EQ(measured, Stars) << "isolated stars to measure";
    return least;
}

// The whole road by the pointer, on the real M 94 night: the folder typed, Metrics on, Scan; the good frames
// stacked from the rail at the defaults, every one used; the stack annotated; Edit…, and in the editor a stretch,
// a curve, a crop, the gradient removed, the colours calibrated, the noise reduced and the picture sharpened
// without a dark ring round its stars; the picture saved as TIFF, JPEG and PNG by typed names and a typed full
// path; a project kept; the program started again over the same folders, the project opened from the start page
// and a recent stack edited. Any QML warning fails it (the fixture's).
class MouseRoadTest : public WindowFixture {
protected:
    MouseRoadTest() : m_home("HOME", m_homeFolder.Path().string()) {}

    void Start() {
        CloseWindow();
        MainViewModel::Startup startup{
            .ListProjects = ProjectListings::Lister(ProjectStore::DefaultRoot()),
            .ProjectsFolder = QString::fromStdString(ProjectStore::DefaultRoot().string())};
        startup.StarDbSources.BesideProgram = {halvorn::testing::Tycho2Database()};
        OpenWindow(std::move(startup), false);
    }
    // Types into the box the pointer clicked, its text replaced.
    static void TypeInto(QQuickWindow& window, QQuickItem& box, const QString& text) {
        QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(box));
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar character : text) {
            QTest::keyClick(&window, character.toLatin1());
        }
    }

    QQuickWindow& EditorWindow() const { return *Editor().Window(); }
    EditorViewModel& EditorModel() const { return *Editor().Controller()->Model(); }
    QQuickItem* InEditor(const char* name) const {
        QQuickItem* found = nullptr;
        EXPECT_TRUE(WaitFor([&] {
            found = FindIn(EditorWindow().contentItem(), QString::fromLatin1(name));
            return found != nullptr && found->isVisible() && found->isEnabled();
        })) << name;
        return found;
    }
    void ClickInEditor(const char* name, std::optional<QPointF> local = std::nullopt) const {
        QQuickItem* item = InEditor(name);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(halvorn::testing::StandsStill(*item)) << name;
        QTest::mouseClick(&EditorWindow(), Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*item, local));
    }
    // Unfolds the card by its fold button unless the model has it open.
    void Unfold(const char* card, const char* openProperty) const {
        const QObject& inspector = *EditorModel().Inspector();
        if (!inspector.property(openProperty).toBool()) {
            ClickInEditor((std::string(card) + "FoldButton").c_str());
        }
        ASSERT_TRUE(WaitFor([&] { return inspector.property(openProperty).toBool(); })) << card;
    }
    // Clicks a tool's button and waits for the step it adds to the history.
    void RunTool(const char* name) const {
        EditorViewModel& model = EditorModel();
        const std::size_t steps = model.HistorySteps().size();
        ClickInEditor(name);
        ASSERT_TRUE(WaitFor([&] { return model.Idle() && model.HistorySteps().size() > steps; },
                            std::chrono::seconds(240)))
            << name << ": " << model.Status().toStdString();
    }
    // Save picture…, a name typed in the dialog's name box, Return; the status it ends with.
    QString SavePicture(const QString& typed) const {
        EditorViewModel& model = EditorModel();
        ClickInEditor("SavePictureButton");
        QObject* dialog = EditorWindow().findChild<QObject*>(QStringLiteral("SavePictureDialog"));
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr || !WaitFor([&] { return dialog->property("visible").toBool(); })) {
            ADD_FAILURE() << "no save dialog";
            return {};
        }
        QQuickItem* name = InEditor("fileNameTextField");
        if (name == nullptr) {
            return {};
        }
        EXPECT_TRUE(halvorn::testing::StandsStill(*name));
        TypeInto(EditorWindow(), *name, typed);
        QTest::keyClick(&EditorWindow(), Qt::Key_Return);
        EXPECT_TRUE(WaitFor([&] { return !model.Busy() && model.Status().startsWith(QStringLiteral("Saved")); },
                            std::chrono::seconds(120)))
            << model.Status().toStdString();
        EXPECT_TRUE(WaitFor([&] { return !dialog->property("visible").toBool(); }));
        return model.Status();
    }
    void CloseEditor() const {
        EditorWindow().close();
        ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }, std::chrono::seconds(60)));
    }
    EditorViewModel* WaitForEditor() const {
        EXPECT_TRUE(WaitFor([&] { return Editor().Window() != nullptr && Editor().Window()->isVisible(); },
                            std::chrono::seconds(120)))
            << ViewModel().StatusBar()->Status().toStdString();
        if (Editor().Window() == nullptr) {
            return nullptr;
        }
        EditorViewModel& model = EditorModel();
        EXPECT_TRUE(WaitFor([&] { return model.Idle() && model.RenderSettled(); }, std::chrono::seconds(120)));
        return &model;
    }

    halvorn::testing::TempDir m_homeFolder;
    halvorn::testing::ScopedVariable m_home;
};

TEST_F(MouseRoadTest, FromTheM94NightToSavedPicturesAProjectAndARestartByThePointer) {
    const std::vector<fs::path> frames = halvorn::testing::SharedDataFiles("osc-m94");
    if (frames.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    if (!fs::exists(halvorn::testing::Tycho2Database())) {
        GTEST_SKIP() << "the Tycho-2 star database is not built yet (scripts/build-stardb)";
    }
    Start();
    // The whole night: the count of good frames the stack must use is the night's.
    const halvorn::testing::TempDir night;
    const halvorn::testing::TempDir out;
    for (const fs::path& frame : frames) {
        fs::copy_file(frame, night / (frame.extension() == ".fz" ? frame.stem() : frame.filename()));
    }

    // The folder typed, Metrics on, Scan.
    TypeInto(Window(), *Item(QStringLiteral("FolderBox")), QString::fromStdString(night.Path().string()));
    if (!ViewModel().Scan()->CalculateMetrics()) {
        Click(Item(QStringLiteral("MetricsToggle")));
    }
    ASSERT_TRUE(ViewModel().Scan()->CalculateMetrics());
    Click(Item(QStringLiteral("ScanButton")));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Scan()->IsBusy() || ViewModel().Frames()->FrameCount() > 0; }));
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().Scan()->IsBusy(); }, std::chrono::seconds(600)))
        << ViewModel().StatusBar()->Status().toStdString();
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), static_cast<int>(frames.size()));

    // The rail's session line, its menu's stack of the good frames, Stack at the card's defaults.
    QQuickItem* line = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
            const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
            if (node != nullptr && item->isVisible() && node->IsLeaf()) {
                line = item;
            }
        }
        return line != nullptr;
    }));
    QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*line));
    QQuickItem* entry = MenuEntry(QStringLiteral("Stack the "), QStringLiteral(" good frames…"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Text(entry), QStringLiteral("Stack the 29 good frames…"));
    Click(entry);
    StackPanel& stack = *ViewModel().Stack();
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible() && !ShownItems("StackRunButton").isEmpty(); }));
    ASSERT_EQ(stack.StackFrames().size(), 29U) << stack.StackSummary().toStdString();
    Click(ShownItems("StackRunButton").front());
    ASSERT_TRUE(WaitFor([&] { return stack.IsStacking() || stack.LastStack().has_value(); }));
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }, std::chrono::seconds(600)));
    ASSERT_TRUE(stack.LastStack().has_value()) << stack.StackProblem().toStdString();
    EXPECT_EQ(stack.LastStack()->UsedFrames, 29) << "every good frame is used at the defaults";
    const std::string stored = stack.LastStack()->Path;
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));

    // Annotate: the stack is solved against the star database and its sky drawn.
    QQuickItem* annotate = Item(QStringLiteral("AnnotateToggle"));
    ASSERT_TRUE(WaitFor([&] { return annotate->isVisible() && annotate->isEnabled(); }));
    Click(annotate);
    EXPECT_TRUE(ViewModel().Sky()->ShowSky());
    auto* layer = qobject_cast<SkyOverlay*>(Item(QStringLiteral("SkyLayer")));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(WaitFor([&] { return layer->labelsDrawn() > 0; }, std::chrono::seconds(120)))
        << ViewModel().StatusBar()->Status().toStdString();

    // Edit…
    QQuickItem* edit = Item(QStringLiteral("EditButton"));
    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    Click(edit);
    EditorViewModel* model = WaitForEditor();
    ASSERT_NE(model, nullptr);

    // A stretch: the sky's brightness clicked on its slider.
    QQuickItem* brightness = InEditor("BrightnessSlider");
    ASSERT_NE(brightness, nullptr);
    std::array<LayerLook, 2> looks = model->Looks();
    ClickInEditor("BrightnessSlider", QPointF(brightness->width() * 0.35, brightness->height() / 2));
    ASSERT_TRUE(WaitFor([&] { return model->Looks() != looks; }));
    // A curve: the card unfolded, a point added by a press on the plot.
    ClickInEditor("CurvesFoldButton");
    QQuickItem* curves = InEditor("Curves");
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(WaitFor([&] { return curves->height() > 100; }));
    ASSERT_TRUE(halvorn::testing::StandsStill(*curves));
    const QRectF plot = curves->property("plotRect").toRectF();
    looks = model->Looks();
    ClickInEditor("Curves", QPointF(plot.x() + plot.width() * 0.25, plot.y() + plot.height() * 0.3));
    ASSERT_TRUE(WaitFor([&] { return model->Look()->CurrentCurve().Points().size() == 3U; }));

    // A crop: the crop bar, an inset, Apply.
    const int wide = model->Pipeline().Layer()->Width();
    const int high = model->Pipeline().Layer()->Height();
    ClickInEditor("CropToggle");
    ClickInEditor("AutoTrimButton");
    ClickInEditor("CropInset5Button");
    RunTool("ApplyCropButton");
    EXPECT_LT(model->Pipeline().Layer()->Width(), wide);
    EXPECT_LT(model->Pipeline().Layer()->Height(), high);

    // The tools: the gradient, the colours, the noise, sharpening.
    ClickInEditor("ToolsTabButton");
    Unfold("Gradient", "GradientOpen");
    RunTool("RemoveGradientButton");
    Unfold("ColorCal", "ColorCalOpen");
    RunTool("CalibrateStarColorsButton");
    Unfold("Denoise", "DenoiseOpen");
    RunTool("DenoiseButton");
    const int width = model->Pipeline().Layer()->Width();
    const int height = model->Pipeline().Layer()->Height();
    const std::vector<float> green(model->Pipeline().Layer()->Planes()[1].begin(),
                                   model->Pipeline().Layer()->Planes()[1].end());
    Unfold("Sharpen", "SharpenOpen");
    RunTool("SharpenButton");
    const auto& sharpened = model->Pipeline().Layer()->Planes()[1];
    ASSERT_EQ(sharpened.size(), green.size());
    EXPECT_GE(DarkestRingOverSky(green, sharpened, width, height), 0) << "no dark ring round the stars";
    EXPECT_LT(StarFwhmOf(sharpened, width, height), StarFwhmOf(green, width, height)) << "and the stars sharper";

    // Saved by typed names (into the folder the dialog starts in) and by a typed full path.
    EXPECT_EQ(SavePicture(QStringLiteral("m94-road.tif")), QStringLiteral("Saved m94-road.tif."));
    EXPECT_EQ(SavePicture(QStringLiteral("m94-road.jpg")), QStringLiteral("Saved m94-road.jpg."));
    const fs::path png = out / "m94-road.png";
    EXPECT_EQ(SavePicture(QString::fromStdString(png.string())), QStringLiteral("Saved m94-road.png."));
    EXPECT_EQ(halvorn::testing::FirstBytes(png, 4), "\x89PNG");
    const auto savedBeside = [&](const std::string& name) {
        for (const fs::path& folder : {night.Path(), fs::path(stored).parent_path(), out.Path()}) {
            if (fs::exists(folder / name)) {
                return folder / name;
            }
        }
        return fs::path();
    };
    const fs::path tif = savedBeside("m94-road.tif");
    const fs::path jpg = savedBeside("m94-road.jpg");
    ASSERT_FALSE(tif.empty()) << "the TIFF is in the folder the dialog started in";
    ASSERT_FALSE(jpg.empty());
    const std::string tiffMagic = halvorn::testing::FirstBytes(tif, 4);
    EXPECT_TRUE(tiffMagic == std::string("II*\0", 4) || tiffMagic == std::string("MM\0*", 4));
    EXPECT_EQ(halvorn::testing::FirstBytes(jpg, 3), "\xFF\xD8\xFF");

    // Kept as a project.
    ClickInEditor("SaveProjectButton");
    QQuickWindow* dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
                dialog = qobject_cast<QQuickWindow*>(window);
            }
        }
        return dialog != nullptr;
    }));
    QQuickItem* name = FindIn(dialog->contentItem(), QStringLiteral("ProjectNameField"));
    ASSERT_NE(name, nullptr);
    TypeInto(*dialog, *name, QStringLiteral("M 94 road"));
    QQuickItem* keep = FindIn(dialog->contentItem(), QStringLiteral("SaveProjectSaveButton"));
    ASSERT_NE(keep, nullptr);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*keep));
    ASSERT_TRUE(WaitFor([&] { return model->Saving()->HasProject() && model->Idle(); }, std::chrono::seconds(120)))
        << model->Status().toStdString();
    const std::vector<float> kept(model->Pipeline().Layer()->Planes()[1].begin(),
                                  model->Pipeline().Layer()->Planes()[1].end());
    CloseEditor();

    // The program again: the project from the start page's card, then a recent stack edited.
    Start();
    ASSERT_TRUE(WaitFor([&] { return !ShownItems("StartProjectCard").isEmpty(); }));
    Click(ShownItems("StartProjectCard").front());
    EditorViewModel* reopened = WaitForEditor();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->Saving()->ProjectName(), QStringLiteral("M 94 road"));
    EXPECT_TRUE(reopened->Pipeline().Layer()->Planes()[1] == kept) << "the picture as it was kept";
    CloseEditor();

    if (!QQmlProperty::read(Item(QStringLiteral("StartRecentStacksToggle")), "checked").toBool()) {
        Click(Item(QStringLiteral("StartRecentStacksToggle")));
    }
    ASSERT_TRUE(WaitFor([&] { return !ShownItems("RecentStackThumbnail").isEmpty(); }));
    Click(ShownItems("RecentStackCard").front());
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));
    edit = Item(QStringLiteral("EditButton"));
    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    Click(edit);
    EditorViewModel* again = WaitForEditor();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(ViewModel().StatusBar()->IsError()) << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_EQ(again->Source().Inputs, std::vector<std::string>{stored});
    CloseEditor();
}

} // namespace
} // namespace halvorn::app::testing
