#include "EditorFixture.h"

#include "pictures/FitsWriter.h"
#include "pictures/TiffReader.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Larger than the preview on both sides: binned by 2 to 850 x 550.
constexpr int Width = 1700;
// The sides differ so that a quarter turn shows in the size: the width goes from 1700 to 1100.
constexpr int Height = 1100;

// A picture opened through the editor's opening, as Edit… opens one, and the pictures its canvas was handed.
class EditorPreviewFirst : public EditorFixture {
protected:
    struct Shown {
        QSize Size;
        bool FullPictureIn = false;
    };

    // Returns null when the opening gave no model, so callers assert on it before use. One round
    // of jobs and posted replies is enough for the model to arrive, and for a large picture it
    // leaves the full one still to come.
    std::unique_ptr<EditorViewModel> OpenLarge(EditorSource source = SourceOf(GeneratedPicture(3, Width, Height))) {
        std::unique_ptr<EditorViewModel> editor;
        EditorViewModel::Open(
            std::move(source), Services(), [&](auto opened) { editor = std::move(opened); },
            [](const std::string& message) { ADD_FAILURE() << message; });
        m_services.RunBackground();
        m_services.RunPosted();
        if (editor != nullptr) {
            // Connected once the model exists, so a preview announced before this point would not
            // be recorded. The editor is also the connection's context, which ends the recording
            // when it is destroyed; the lambda holds a raw pointer because the unique_ptr is about
            // to be returned.
            QObject::connect(editor->View(), &EditorView::ShownPreviewChanged, editor.get(), [this, model = editor.get()] {
                m_shown.push_back({model->View()->ShownPreview().size(), !model->OpeningFullPicture()});
            });
        }
        return editor;
    }

    // Never cleared within a test: a test that opens several editors gathers the previews of all
    // of them here.
    std::vector<Shown> m_shown;
};

TEST_F(EditorPreviewFirst, TheFirstPictureIsPreviewSizeAndTheFullOneFollowsInTheSameFrame) {
    const auto editor = OpenLarge();
    ASSERT_NE(editor, nullptr);
    // Watches the width from the moment the model is handed over; the count of 0 at the end shows
    // that swapping in the full picture does not make the canvas frame it again.
    QSignalSpy resized(editor.get(), &EditorViewModel::ImageWidthChanged);
    EXPECT_TRUE(editor->OpeningFullPicture());
    EXPECT_TRUE(editor->Busy());
    EXPECT_FALSE(editor->CanCancel()) << "the opening cannot be cancelled, only the window closed";
    EXPECT_EQ(editor->Status(), "Opening the full picture\u2026");
    // The picture's size is the full one from the start, so the canvas frames it once.
    EXPECT_EQ(editor->ImageWidth(), Width);
    EXPECT_EQ(editor->ImageHeight(), Height);
    EXPECT_EQ(editor->Pipeline().Layer()->Width(), 850);

    // One job at a time: the stand-in's render was asked for before the full picture's.
    while (m_shown.empty() && m_services.RunNextJob()) {
        m_services.RunPosted();
    }
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown.front().Size, QSize(850, 550));
    EXPECT_FALSE(m_shown.front().FullPictureIn) << "the stand-in is shown before the full picture is in";
    const QImage first = editor->View()->ShownPreview();
    EXPECT_TRUE(editor->OpeningFullPicture());
    EXPECT_FALSE(editor->RenderSettled()) << "the full picture's render is still to come";
    EXPECT_TRUE(editor->AssessingGradient()) << "the advice waits for the full picture";

    m_services.Settle();
    EXPECT_FALSE(editor->OpeningFullPicture());
    EXPECT_FALSE(editor->Busy());
    EXPECT_EQ(editor->Status(), "");
    EXPECT_EQ(editor->Pipeline().Layer()->Width(), Width);
    EXPECT_EQ(editor->Pipeline().Layer()->Height(), Height);
    ASSERT_GE(m_shown.size(), 2u);
    EXPECT_EQ(m_shown.back().Size, QSize(850, 550));
    EXPECT_TRUE(m_shown.back().FullPictureIn);
    // Compares the pixels, not just the size, so nothing visibly jumps when the full picture takes
    // over.
    EXPECT_EQ(editor->View()->ShownPreview(), first) << "the full picture's preview looks as its stand-in did";
    EXPECT_EQ(resized.count(), 0);
    // The opening step is the full picture, which "Before" compares with.
    ASSERT_EQ(editor->Steps()->Rows().size(), 1u);
    EXPECT_TRUE(editor->View()->CanCompare());
}

TEST_F(EditorPreviewFirst, LooksSetBeforeTheFullPictureIsInHoldForItAndPixelEditsWait) {
    const auto editor = OpenLarge();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->OpeningFullPicture());
    editor->Look()->SetBrightness(0.3);
    // A turn changes pixels: it waits for the full picture, as edits wait for any run.
    editor->OrientAsync(1);
    EXPECT_EQ(editor->Pipeline().Look().Brightness, 0.3);
    m_services.Settle();
    EXPECT_FALSE(editor->OpeningFullPicture());
    EXPECT_EQ(editor->Pipeline().Look().Brightness, 0.3);
    EXPECT_EQ(editor->ImageWidth(), Width) << "the turn was not made on the stand-in";
    // Every step holds the full picture, the look's step included.
    for (const EditState& step : editor->HistorySteps()) {
        ASSERT_NE(step.Picture, nullptr);
        EXPECT_EQ(step.Picture->Width(), Width) << step.Text;
    }
    // The early turn was not queued for later, or the width above would already be 1100. Asked
    // again now that the full picture is in, it swaps the sides.
    editor->OrientAsync(1);
    m_services.Settle();
    EXPECT_EQ(editor->ImageWidth(), Height);
    EXPECT_EQ(editor->Pipeline().Layer()->Width(), Height);
}

TEST_F(EditorPreviewFirst, ASaveAskedBeforeTheFullPictureIsInIsRefusedAndALaterOneSavesItsFullSize) {
    const testing::TempDir folder;
    const auto editor = OpenLarge();
    ASSERT_NE(editor, nullptr);
    const fs::path early = folder / "early.tif";
    editor->SavePictureAsync(QString::fromStdString(early.string()));
    ASSERT_TRUE(editor->OpeningFullPicture());
    // Running every job first makes the missing file mean a refusal and not a save that has yet to
    // happen.
    m_services.Settle();
    EXPECT_FALSE(fs::exists(early)) << "nothing is saved from the stand-in";
    const fs::path target = folder / "full.tif";
    editor->SavePictureAsync(QString::fromStdString(target.string()));
    m_services.Settle();
    ASSERT_EQ(editor->Status(), "Saved full.tif.");
    const FitsImage saved = TiffReader::ReadHeaderOnly(target);
    EXPECT_EQ(saved.Width, Width);
    EXPECT_EQ(saved.Height, Height);
}

TEST_F(EditorPreviewFirst, AStackReadButNotBalancedShowsItsPreviewFirstAndIsBalancedAfter) {
    const testing::TempDir folder;
    const fs::path file = folder / "stack.fits";
    {
        const LinearPicture picture = GeneratedPicture(3, Width, Height);
        // The spans point into the planes of picture, which must stay alive until WritePlanes
        // returns. The block then frees both, as the rest of the test works from the file.
        const std::vector<std::span<const float>> planes(picture.Planes.begin(), picture.Planes.end());
        const FitsWriter::Cards cards{{"XKGAINR", "1.2"}, {"XKGAINB", "0.9"}};
        FitsWriter::WritePlanes(file, planes, Width, Height, &cards);
    }
    // The source's own picture is empty; the pixels come from Unbalanced alone, so the size
    // checked below is that of the stack read.
    EditorSource source = SourceOf({});
    source.Unbalanced = std::make_shared<StackRead>(EditorPlanes::ReadStack(file));
    const auto editor = OpenLarge(std::move(source));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->OpeningFullPicture());
    EXPECT_EQ(editor->ImageWidth(), Width);
    EXPECT_EQ(editor->ImageHeight(), Height);
    const BalancedPlanes balanced = EditorPlanes::BalancedStackPlanes(file);
    const EditLayer full(balanced.Planes, Width, Height, EditorViewModel::PreviewSize, false);
    EXPECT_EQ(editor->Pipeline().Layer()->PreviewPlanes(), full.PreviewPlanes());
    EXPECT_EQ(editor->Pipeline().Layer()->Peak(), full.Peak());

    m_services.Settle();
    ASSERT_FALSE(m_shown.empty());
    EXPECT_FALSE(m_shown.front().FullPictureIn);
    EXPECT_FALSE(editor->OpeningFullPicture());
    // Balanced as the stack's planes are; its render has since shifted the red and blue sky onto the green.
    EXPECT_TRUE(editor->Pipeline().Layer()->SkyNeutralized());
    // The green plane is the one to compare exactly, because the shift moves red and blue onto it
    // and leaves it as it was.
    EXPECT_EQ(editor->Pipeline().Layer()->Planes()[1], balanced.Planes[1]);
    EXPECT_EQ(editor->View()->ShownPreview().size(), QSize(850, 550));
}

// A colour stack file of the test's size, with the stacker's gains.
fs::path WriteStack(const fs::path& folder) {
    // The name is fixed, so each test passes its own temporary folder.
    const fs::path file = folder / "stack.fits";
    const LinearPicture picture = GeneratedPicture(3, Width, Height);
    const std::vector<std::span<const float>> planes(picture.Planes.begin(), picture.Planes.end());
    const FitsWriter::Cards cards{{"XKGAINR", "1.2"}, {"XKGAINB", "0.9"}};
    FitsWriter::WritePlanes(file, planes, Width, Height, &cards);
    return file;
}

TEST_F(EditorPreviewFirst, AStackStillToBeReadIsEditedOnceReadAndLooksSetMeanwhileHold) {
    const testing::TempDir folder;
    const fs::path file = WriteStack(folder.Path());
    EditorSource source = SourceOf({});
    // The read function counts its calls through a reference to this local, which is declared
    // before the editor so that it outlives it.
    int reads = 0;
    source.ToRead = StackToRead{.Read =
                                    [file, &reads] {
                                        ++reads;
                                        return EditorPlanes::ReadStack(file);
                                    },
                                .Shape = StackShape{.Width = Width, .Height = Height, .Planes = 3}};
    // Opened by hand and not through OpenLarge, whose full round of jobs could run past the moment
    // this test looks at: the model made, the stack not yet read.
    std::unique_ptr<EditorViewModel> editor;
    EditorViewModel::Open(
        std::move(source), Services(), [&](auto opened) { editor = std::move(opened); },
        [](const std::string& message) { ADD_FAILURE() << message; });
    // The model is made before the stack is read.
    while (editor == nullptr && m_services.RunNextJob()) {
        m_services.RunPosted();
    }
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(reads, 0);
    QObject::connect(editor->View(), &EditorView::ShownPreviewChanged, editor.get(), [this, model = editor.get()] {
        m_shown.push_back({model->View()->ShownPreview().size(), !model->OpeningFullPicture()});
    });
    EXPECT_TRUE(editor->ReadingPicture());
    EXPECT_TRUE(editor->OpeningFullPicture());
    EXPECT_TRUE(editor->Busy());
    EXPECT_EQ(editor->Status(), "Opening the full picture\u2026");
    EXPECT_EQ(editor->ImageWidth(), Width);
    EXPECT_EQ(editor->ImageHeight(), Height);
    EXPECT_TRUE(editor->IsColour());
    EXPECT_TRUE(editor->View()->ShownPreview().isNull());
    editor->Look()->SetBrightness(0.3);
    editor->OrientAsync(1);
    m_services.RunPosted();
    EXPECT_TRUE(m_shown.empty()) << "nothing is drawn before the stack is read";

    m_services.Settle();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(editor->ReadingPicture());
    EXPECT_FALSE(editor->OpeningFullPicture());
    EXPECT_FALSE(editor->Busy());
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.front().Size, QSize(850, 550));
    EXPECT_FALSE(m_shown.front().FullPictureIn) << "its stand-in is shown first";
    EXPECT_EQ(editor->Pipeline().Look().Brightness, 0.3);
    EXPECT_EQ(editor->ImageWidth(), Width) << "the turn waited";
    const BalancedPlanes balanced = EditorPlanes::BalancedStackPlanes(file);
    EXPECT_EQ(editor->Pipeline().Layer()->Planes()[1], balanced.Planes[1]);
    for (const EditState& step : editor->HistorySteps()) {
        ASSERT_NE(step.Picture, nullptr);
        EXPECT_EQ(step.Picture->Width(), Width) << step.Text;
    }
    EXPECT_TRUE(editor->View()->CanCompare());
}

// A stack still to be read, binned to its stand-in while it is read, looks at each step as the same stack opened from
// its balanced planes does once that one's full picture is in.
TEST_F(EditorPreviewFirst, AStackStillToBeReadLooksAsItsBalancedPicturesOpeningDoes) {
    const testing::TempDir folder;
    const fs::path file = WriteStack(folder.Path());
    // Opens a source, runs it to the end and returns its previews in the order they were
    // announced. The editor is declared after the vector that its connection fills, so the
    // connection is gone before the vector is.
    const auto opened = [this](EditorSource source) {
        std::vector<QImage> pictures;
        const auto editor = OpenLarge(std::move(source));
        if (editor != nullptr) {
            QObject::connect(editor->View(), &EditorView::ShownPreviewChanged, editor.get(),
                             [&pictures, model = editor.get()] { pictures.push_back(model->View()->ShownPreview()); });
            m_services.Settle();
        }
        return pictures;
    };
    EditorSource unread = SourceOf({});
    unread.ToRead = StackToRead{.Read = [file] { return EditorPlanes::ReadStack(file); },
                                .Shape = StackShape{.Width = Width, .Height = Height, .Planes = 3}};
    const std::vector<QImage> read = opened(std::move(unread));
    const std::vector<QImage> balanced = opened(SourceOf(LinearPictureOf(EditorPlanes::BalancedStackPlanes(file))));
    ASSERT_GE(read.size(), 2u) << "the stand-in, then the full picture";
    ASSERT_FALSE(balanced.empty());
    EXPECT_EQ(read.front().size(), QSize(850, 550));
    EXPECT_EQ(read.front(), balanced.back()) << "the stand-in";
    EXPECT_EQ(read.back(), balanced.back()) << "the full picture";
}

TEST_F(EditorPreviewFirst, AFullPictureThatCannotBeMadeKeepsItsStandInAndSaysWhyOnce) {
    const testing::TempDir folder;
    const fs::path file = WriteStack(folder.Path());
    EditorSource source = SourceOf({});
    // Planes one value longer than the stack: the stand-in is binned from them, the full layer refuses them.
    source.ToRead = StackToRead{.Read =
                                    [file] {
                                        StackRead read = EditorPlanes::ReadStack(file);
                                        for (auto& plane : read.Image.Planes) {
                                            plane.push_back(0.0f);
                                        }
                                        return read;
                                    },
                                .Shape = StackShape{.Width = Width, .Height = Height, .Planes = 3}};
    const auto editor = OpenLarge(std::move(source));
    ASSERT_NE(editor, nullptr);
    QSignalSpy failed(editor.get(), &EditorViewModel::FullPictureFailed);
    m_services.Settle();
    const QString text = QStringLiteral("Could not open the full picture: The planes are not all the layer's size. "
                                        "Close the editor to open it again.");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(), text);
    EXPECT_EQ(editor->Status(), text);
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->FailedFullPicture());
    EXPECT_FALSE(editor->FailedToRead());
    // Busy stays true after the failure, which keeps edits and saves from working on the 850 wide
    // layer.
    EXPECT_TRUE(editor->Busy()) << "nothing may act on the stand-in";
    EXPECT_EQ(editor->Pipeline().Layer()->Width(), 850);
    EXPECT_EQ(editor->View()->ShownPreview().size(), QSize(850, 550));
    // A window that goes tells the model again: nothing more is said.
    editor->FirstPreviewShown();
    EXPECT_EQ(failed.count(), 1);
}

struct UnreadCase {
    const char* Name;
    bool Throws;      // else the planes are not the shape the header gave
    const char* Text; // the status line's
};

// Takes OpenLarge and m_shown from the fixture and adds the table row, so both ways a read can
// fail go through the same checks.
class EditorUnreadStack : public EditorPreviewFirst, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(EditorUnreadStack, SaysWhyAndNeverShowsAnything) {
    const UnreadCase& c = GetParam();
    const testing::TempDir folder;
    const fs::path file = WriteStack(folder.Path());
    EditorSource source = SourceOf({});
    source.ToRead = StackToRead{.Read =
                                    [file, throws = c.Throws] {
                                        if (throws) {
                                            // The exception's text must reach the signal and the
                                            // status line word for word, with nothing put in front
                                            // of it.
                                            throw std::runtime_error("Could not read stack.fits: it went.");
                                        }
                                        return EditorPlanes::ReadStack(file);
                                    },
                                .Shape = StackShape{.Width = Width, .Height = Height, .Planes = 1}};
    const auto editor = OpenLarge(std::move(source));
    ASSERT_NE(editor, nullptr);
    QSignalSpy failed(editor.get(), &EditorViewModel::ReadFailed);
    m_services.Settle();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.front().front().toString(), QString::fromUtf8(c.Text));
    EXPECT_EQ(editor->Status(), QString::fromUtf8(c.Text));
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_TRUE(editor->FailedToRead());
    EXPECT_FALSE(editor->ReadingPicture());
    EXPECT_TRUE(editor->Busy()) << "nothing may act on a picture that is not there";
    EXPECT_TRUE(m_shown.empty());
    EXPECT_TRUE(editor->View()->ShownPreview().isNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorUnreadStack,
                         ::testing::Values(UnreadCase{"TheReadFails", true, "Could not read stack.fits: it went."},
                                           UnreadCase{"ThePlanesAreNotTheHeadersShape", false,
                                                      "The stack's pixels are not what its header describes."}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditorPreviewFirst, PicturesWithinThePreviewAndPicturesWithStarsOpenWhole) {
    struct Case {
        const char* Name;
        EditorSource Source;
    };
    Case cases[] = {
        {"within the preview", SourceOf(GeneratedPicture(3, 1600, 900))},
        {"with stars", SourceOf(GeneratedPicture(1, Width, 400), GeneratedPicture(1, Width, 400, 0.01f))},
    };
    for (Case& c : cases) {
        // Taken before the source is moved into OpenLarge, after which its picture can no longer
        // be relied on.
        const int width = c.Source.Picture.Width;
        const auto editor = OpenLarge(std::move(c.Source));
        ASSERT_NE(editor, nullptr) << c.Name;
        EXPECT_FALSE(editor->OpeningFullPicture()) << c.Name;
        EXPECT_FALSE(editor->Busy()) << c.Name;
        EXPECT_EQ(editor->Pipeline().Layer()->Width(), width) << c.Name;
        // Finishes this editor's jobs while it is alive, so the next case starts with none left
        // over.
        m_services.Settle();
    }
}

} // namespace
} // namespace halvorn::app
