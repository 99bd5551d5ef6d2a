/*
 * Tests saving a workflow's step settings to a JSON file and loading them back, including files
 * that are damaged, foreign, too large or not regular. The fixture holds two workflows and starts
 * with index 0 selected, while the files it loads are mostly made for the second, so a successful
 * load also has to move the selection. LoadSettings() returns at once and its answer is applied
 * when the event loop runs, which Load() takes care of. Results are read from Status(),
 * StatusIsError() and the steps themselves.
 */
#include "viewmodels/workflow/WorkflowViewModel.h"

#include "CountingWorkflow.h"
#include "colour/HaBlendOptions.h"
#include "common/NumberCulture.h"
#include "support/Eventually.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace halvorn::app {
namespace {

using testing::CountingWorkflow;

// Two workflows of M 31; the second one blends Ha in a step the file carries the settings of.
class WorkflowSettingsFileTest : public ::testing::Test {
protected:
    // The blend step goes into the second workflow alone, before its last node; the first has no
    // step of that id.
    WorkflowSettingsFileTest() {
        WorkflowSetup setup = m_parts.Setup(2);
        Workflow& flow = *setup.Workflows[1];
        WorkNode blend;
        blend.Id = "blend";
        blend.Title = "Blend Ha into the picture";
        blend.Kind = NodeKind::Process;
        blend.Options = StepOptions::Of(HaBlendOptions{}, NumberCulture::Invariant());
        blend.SetInput("in", Edge{.From = "load", .Port = "main"});
        blend.Run = [](NodeRun&, const StepOptions&) -> PictureMap { return {}; };
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(blend));
        setup.Culture = &NumberCulture::Invariant();
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
    }
    // The model's own workflow, not a copy: tests use it to change steps and titles directly,
    // without going through the model.
    Workflow& Flow(int index) const { return m_model->Items()[index].Flow(); }
    std::filesystem::path File(const std::string& name) const { return m_parts.Root() / name; }
    // Binary mode keeps the bytes as given, among them the invalid ones of the NotUtf8 case. The
    // temporary stream closes at the end of the statement, so the file is complete on return.
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Binary as well, so that a byte-order mark would be seen as it stands in the file.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
    // Loads as the window does: the file is read on the pool and applied once its answer comes back.
    void Load(const QString& path) {
        m_model->LoadSettings(path);
        // The answer arrives through this thread's event loop, so waiting alone would not do: each
        // try processes events before it looks at the flag.
        EXPECT_TRUE(testing::Eventually([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return !m_model->LoadingSettings();
        })) << "the settings file was never read";
    }

    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
};

// "Save…" proposes the chosen workflow's title with its blanks and "+" made "_"; the header shows the title.
TEST_F(WorkflowSettingsFileTest, SaveProposesTheChosenWorkflowsTitleAsTheFileName) {
    EXPECT_EQ(m_model->ChosenTitle(), QStringLiteral("Workflow 0"));
    EXPECT_EQ(m_model->SettingsFileName(), QStringLiteral("Workflow_0.vdflow"));
    // Has to be connected before the selection changes, or the signal would be missed.
    const QSignalSpy changed(m_model.get(), &WorkflowViewModel::SelectedItemChanged);
    Flow(1).Title = "LRGB: M 31 + RGB stars";
    m_model->SelectIndex(1);
    EXPECT_EQ(changed.count(), 1) << "the header and the proposed name follow the choice";
    EXPECT_EQ(m_model->ChosenTitle(), QStringLiteral("LRGB: M 31 + RGB stars"));
    EXPECT_EQ(m_model->SettingsFileName(), QStringLiteral("LRGB:_M_31___RGB_stars.vdflow"))
        << "three underscores for \" + \", other characters left to the dialog";
}

// Goes the whole way round: change two steps, save, reset them, select the other workflow, load.
// The reset makes sure that the values checked at the end came from the file.
TEST_F(WorkflowSettingsFileTest, ASavedFileLoadsBackIntoItsWorkflowFromAnother) {
    m_model->SelectIndex(1);
    Flow(1).Node("scale").Enabled = false;
    Flow(1).Node("blend").Options =
        StepOptions::Of(HaBlendOptions{.RedAmount = 1.25, .Threshold = 2.5}, NumberCulture::Invariant());
    const std::filesystem::path file = File("m31 blend.vdflow");
    // Saves the selected workflow, which is why index 1 is chosen first.
    m_model->SaveSettings(Q(file));
    EXPECT_EQ(m_model->Status(), QStringLiteral("Saved the settings of Workflow 1 to m31 blend.vdflow."));
    EXPECT_FALSE(m_model->StatusIsError());
    // The file is written under this name first; a successful save leaves none behind.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".part"));

    const std::string text = Read(file);
    ASSERT_FALSE(text.starts_with("\xEF\xBB\xBF")) << "no byte-order mark";
    const nlohmann::json saved = nlohmann::json::parse(text);
    EXPECT_EQ(saved["format"], "veldrin-workflow");
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(saved["workflow"], "flow1");
    EXPECT_EQ(saved["target"], "M 31");
    // These are scale and blend; load and the result are not written.
    ASSERT_EQ(saved["steps"].size(), 2u);

    Flow(1).Node("scale").Enabled = true;
    Flow(1).Node("blend").Options = StepOptions::Of(HaBlendOptions{}, NumberCulture::Invariant());
    m_model->SelectIndex(0);
    // Given as a file URL here, while other tests give a plain path: LoadSettings() takes both.
    Load(QUrl::fromLocalFile(Q(file)).toString());
    EXPECT_EQ(m_model->Status(),
              QStringLiteral("Loaded Workflow 1 settings made for M 31: 2 steps set. Run it to make the picture."));
    EXPECT_FALSE(m_model->StatusIsError());
    // The file names flow1, so the load moves the selection there by itself.
    EXPECT_EQ(m_model->SelectedIndex(), 1);
    EXPECT_FALSE(Flow(1).Node("scale").Enabled);
    EXPECT_DOUBLE_EQ(Flow(1).Node("blend").Options.As<HaBlendOptions>()->RedAmount, 1.25);
}

// The window's Load returns at once: the file is read on the pool, and nothing changes until its answer is
// applied on the UI thread; a second Load meanwhile is refused.
TEST_F(WorkflowSettingsFileTest, LoadReadsTheFileOffTheUiThreadAndAppliesItAfter) {
    m_model->SelectIndex(1);
    Flow(1).Node("scale").Enabled = false;
    const std::filesystem::path file = File("later.vdflow");
    m_model->SaveSettings(Q(file));
    Flow(1).Node("scale").Enabled = true;
    m_model->SelectIndex(0);
    // No events are processed from here to the wait, so the answer cannot be applied yet, and the
    // checks in between hold however fast the file is read.
    m_model->LoadSettings(Q(file));
    EXPECT_TRUE(m_model->LoadingSettings());
    EXPECT_EQ(m_model->Status().toStdString(), "Loading later.vdflow…");
    EXPECT_EQ(m_model->SelectedIndex(), 0);
    EXPECT_TRUE(Flow(1).Node("scale").Enabled);
    // The refusal is silent: the status goes on naming the first file, and that load is not
    // disturbed.
    m_model->LoadSettings(Q(File("other.vdflow")));
    EXPECT_EQ(m_model->Status().toStdString(), "Loading later.vdflow…");
    EXPECT_TRUE(testing::Eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return !m_model->LoadingSettings();
    }));
    EXPECT_EQ(m_model->Status().toStdString(),
              "Loaded Workflow 1 settings made for M 31: 2 steps set. Run it to make the picture.");
    EXPECT_EQ(m_model->SelectedIndex(), 1);
    EXPECT_FALSE(Flow(1).Node("scale").Enabled);
}

// Text is what the file holds and Status the message expected. A Status ending in "…" is compared
// as a beginning, for messages whose rest is left open.
struct LoadCase {
    std::string Name;
    std::string Text;
    std::string Status;
    bool IsError;
};

class WorkflowSettingsLoadTest : public WorkflowSettingsFileTest, public ::testing::WithParamInterface<LoadCase> {};

// Whatever the file holds, a refused one changes no step and no selection.
TEST_P(WorkflowSettingsLoadTest, TheStatusTellsWhatTheFileDid) {
    const LoadCase& c = GetParam();
    const std::filesystem::path file = File(c.Name + ".vdflow");
    Write(file, c.Text);
    // The options' text is kept for the refused cases, which have to leave it as it was.
    const std::string before = Flow(1).Node("blend").Options.Text();
    Load(Q(file));
    EXPECT_EQ(m_model->StatusIsError(), c.IsError);
    // The ellipsis takes three bytes in UTF-8, hence size() − 3.
    if (c.Status.ends_with("…")) {
        EXPECT_TRUE(m_model->Status().startsWith(QString::fromStdString(c.Status.substr(0, c.Status.size() - 3))))
            << m_model->Status().toStdString();
    } else {
        EXPECT_EQ(m_model->Status().toStdString(), c.Status);
    }
    if (c.IsError) {
        EXPECT_EQ(Flow(1).Node("blend").Options.Text(), before);
        // Index 0 is the selection the fixture starts with.
        EXPECT_EQ(m_model->SelectedIndex(), 0);
    }
}

// An object left open after a comma: whoever appends to it must add at least one member and the
// closing brace.
const std::string Head = R"({"format": "veldrin-workflow", "version": 1, "workflow": "flow1", )";

// Broken JSON, invalid UTF-8, another format and an unknown workflow are refused; oddities inside
// the steps are tolerated. The refusal names the file's title, or the workflow's id when the title
// is empty. An entry with options of another type still counts as set, but "gone" matches no step,
// so HugeAndUnknown reports one of its two entries. Steps that are not a list count as zero, an
// empty target drops "settings made for", and a target other than M 31 does not stop the load.
INSTANTIATE_TEST_SUITE_P(
    Files, WorkflowSettingsLoadTest,
    ::testing::Values(
        LoadCase{"NotJson", "this is no file of ours", "Could not load: Not a workflow file: …", true},
        LoadCase{"Mosaic", R"({"format": "veldrin-mosaic", "version": 1, "workflow": "flow1"})",
                 "Could not load: Not a Veldrin workflow file.", true},
        LoadCase{"OtherKind", R"({"format": "veldrin-workflow", "version": 1, "workflow": "sho", "title": "SHO"})",
                 "The file is for SHO, which M 31 has not the filters for.", true},
        LoadCase{"OtherKindNoTitle", R"({"format": "veldrin-workflow", "version": 1, "workflow": "sho", "title": ""})",
                 "The file is for sho, which M 31 has not the filters for.", true},
        LoadCase{"NotUtf8", Head + "\"title\": \"W\xff\xfe\", \"steps\": []}", "Could not load: Not a workflow file: …",
                 true},
        // Another record's options are passed over; the blend keeps its own.
        LoadCase{"WrongKindOfOptions",
                 Head + R"("steps": [{"id": "blend", "options": {"type": "blur", "stars": 0.2}}]})",
                 "Loaded Workflow 1: 1 step set. Run it to make the picture.", false},
        LoadCase{"StepsNotAList", Head + R"("steps": {"id": "blend"}})",
                 "Loaded Workflow 1: 0 steps set. Run it to make the picture.", false},
        LoadCase{"OneStepNoTarget", Head + R"("title": "W", "target": "", "steps": [{"id": "scale", "enabled": false}]})",
                 "Loaded Workflow 1: 1 step set. Run it to make the picture.", false},
        LoadCase{"HugeAndUnknown",
                 Head + R"("target": "M 33", "steps": [{"id": "blend", "colour": 3, "options": {"type": "haBlend",
                 "redAmount": 1e308, "threshold": -1e308, "wobble": true}}, {"id": "gone", "enabled": false}]})",
                 "Loaded Workflow 1 settings made for M 33: 1 step set. Run it to make the picture.", false}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return info.param.Name; });

// A number out of range is no reason to refuse the file: 1e308 becomes the upper bound 1.5 and −5
// the lower bound 0.
TEST_F(WorkflowSettingsFileTest, ClampedNumbersArriveWithinTheirRanges) {
    const std::filesystem::path file = File("huge.vdflow");
    Write(file, Head + R"("steps": [{"id": "blend", "options": {"type": "haBlend", "redAmount": 1e308,
        "threshold": -5}}]})");
    Load(Q(file));
    const HaBlendOptions* blend = Flow(1).Node("blend").Options.As<HaBlendOptions>();
    // Stops before a null pointer is read and prints what the load had to say.
    ASSERT_NE(blend, nullptr) << m_model->Status().toStdString();
    EXPECT_DOUBLE_EQ(blend->RedAmount, 1.5);
    EXPECT_DOUBLE_EQ(blend->Threshold, 0);
}

// The title alone has 4 × 1024 × 1024 = 4,194,304 bytes, exactly 4 MiB, so Head and the closing
// characters push the file past the limit. The JSON is well formed, which leaves the size as the
// reason for the refusal.
TEST_F(WorkflowSettingsFileTest, AFileOverFourMegabytesIsRefusedUnread) {
    const std::filesystem::path file = File("big.vdflow");
    Write(file, Head + "\"title\": \"" + std::string(4 * 1024 * 1024, 'a') + "\"}");
    Load(Q(file));
    EXPECT_EQ(m_model->Status().toStdString(), "Could not load: The workflow settings file " + file.string() +
                                                   " is larger than 4 MiB, too large for a workflow settings file.");
    EXPECT_TRUE(m_model->StatusIsError());
}

// A FIFO would never end and a device never stop: neither is read, whatever its size says.
TEST_F(WorkflowSettingsFileTest, AFileThatIsNotRegularIsRefusedUnread) {
    // A plain open of a FIFO for reading blocks until a writer comes, and none does here, so a
    // load that tried it would not finish.
    const std::filesystem::path fifo = File("settings.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The message holds the path, so the second round cannot pass on the status left by the first.
    for (const std::filesystem::path& file : {fifo, std::filesystem::path("/dev/zero")}) {
        Load(Q(file));
        EXPECT_EQ(m_model->Status().toStdString(),
                  "Could not load: The workflow settings file " + file.string() + " is not a regular file.");
        EXPECT_TRUE(m_model->StatusIsError());
    }
}

TEST_F(WorkflowSettingsFileTest, AFailedSaveKeepsTheEarlierFile) {
    const std::filesystem::path file = File("kept.vdflow");
    Write(file, "earlier");
    // The file is written beside its place first; when that cannot be, nothing replaces it.
    std::filesystem::create_directories(file.string() + ".part");
    // A directory now stands where the .part file would go, so the save stops before it touches
    // the file itself.
    m_model->SaveSettings(Q(file));
    EXPECT_TRUE(m_model->StatusIsError());
    EXPECT_EQ(m_model->Status().toStdString(), "Could not save the workflow settings kept.vdflow: something of that "
                                                "name is in the way. Choose another name or folder.");
    EXPECT_EQ(Read(file), "earlier");
    // A missing file ends as an ordinary load error; only the beginning of the message is checked.
    Load(Q(File("missing.vdflow")));
    EXPECT_TRUE(m_model->Status().startsWith(QStringLiteral("Could not load: "))) << m_model->Status().toStdString();
}

} // namespace
} // namespace halvorn::app
