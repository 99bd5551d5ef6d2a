/*
 * Decides whether there is something to edit and turns it into an EditorSource. A request goes one
 * of three ways: a colour picture made by a function, a stack on screen, or a picture file. Each
 * way starts a job on the runner and ends in a handler that lowers the count of running reads,
 * reports a failure in the status line and calls the sink with the source or with nothing. Where
 * the header gives a stack's shape, the job leaves the pixels unread and passes on a function that
 * reads them later.
 */
#include "viewmodels/edit/EditPanel.h"

#include "pictures/FitsReader.h"
#include "pictures/TiffReader.h"
#include "sky/PlateSolution.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/common/PropertyRule.h"
#include "workflow/EditorPlanes.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr double PlainBrightness = 0.15;
constexpr double PlainBlackClip = -3.0;

// The name with its extension, for status texts: "/data/M31.tif" gives "M31.tif".
QString NameOf(const std::string& path) {
    return QString::fromStdString(fs::path(path).filename().string());
}

// The camera a stack's header names, or empty.
std::string CameraOf(const FitsHeader& header) {
    const auto found = header.find("INSTRUME");
    return found == header.end() ? std::string() : found->second;
}

// A stack as the editor reads it: while the editor's window is built when its header gives its shape, else at
// once. A later read that fails says so after failure ("Could not read …: "), as this one would.
struct StackForEditor {
    std::shared_ptr<StackRead> Read{};
    std::optional<StackToRead> ToRead{};
};

// Fills exactly one of the two fields: Read when the header gives no shape, ToRead when it does.
// Callers pass both on, and the editor source then carries one of them.
StackForEditor StackOf(const std::string& path, const FitsImage& header, const std::string& failure) {
    const std::optional<StackShape> shape = EditorPlanes::ShapeOf(header);
    if (!shape) {
        // The failure text is not added here, because an error at this point reaches the caller's
        // outcome handler, which puts the same words in front of it.
        return StackForEditor{.Read = std::make_shared<StackRead>(EditorPlanes::ReadStack(path))};
    }
    // Path and failure are captured by value: the function runs after StackOf has returned and its
    // reference parameters may be gone. By then the job's handler has finished too, so the
    // function adds the failure text to the error itself.
    return StackForEditor{.ToRead = StackToRead{.Read =
                                                    [path, failure] {
                                                        try {
                                                            return EditorPlanes::ReadStack(path);
                                                        } catch (const std::exception& error) {
                                                            throw std::runtime_error(failure + error.what());
                                                        }
                                                    },
                                                .Shape = *shape}};
}

} // namespace

// CanEdit already calls StackDiffShown and may call ShownStack, so both must be set when the panel
// is built; an empty one would throw. ShownColour may stay empty, as it is tested before use.
EditPanel::EditPanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {
    m_canEdit = CanEdit();
    m_showMosaic = ShowMosaicAndOpenWith();
}

LayerLook EditPanel::PlainLook() {
    LayerLook look;
    look.Brightness = PlainBrightness;
    look.BlackClip = PlainBlackClip;
    return look;
}

// For "/data/M31_RGB.tif" the title and file stem are "M31_RGB" and the detail is "/data".
EditorSource EditPanel::SourceOfFile(const std::string& path, PictureWithStars read, const std::string& temporary,
                                     std::shared_ptr<StackRead> unbalanced, std::optional<StackToRead> toRead) {
    const fs::path file(path);
    const std::string stem = file.stem().string();
    // The plane count comes from whichever form was given: the shape of a file still to be read,
    // the unbalanced read, or the picture itself. It has to be taken before the moves below empty
    // them. Three planes mean colour.
    const bool colour = toRead ? toRead->Shape.Planes == 3
                               : (unbalanced ? unbalanced->Planes().size() : read.Picture.Planes.size()) == 3;
    const bool withStars = read.Stars.has_value();
    EditorSource source{
        .Title = stem,
        .Detail = file.parent_path().string(),
        .FileStem = stem,
        .Picture = LinearPictureOf(std::move(read.Picture)),
        .TemporaryDirectory = temporary,
        .InitialLook = withStars ? LayerLook::Default(LayerKind::Sky) : PlainLook(),
        .FitFullResolution = colour,
        .StarsLabel = read.StarsLabel,
        .Inputs = {path},
        .Unbalanced = std::move(unbalanced),
        .ToRead = std::move(toRead),
    };
    if (withStars) {
        source.Stars = LinearPictureOf(std::move(*read.Stars));
    }
    return source;
}

std::string EditPanel::DefaultTemporaryDirectory() {
    // With an error code the call reports a missing temporary folder instead of throwing, and
    // "/tmp" takes its place. The folder is only named here, not created.
    std::error_code error;
    fs::path system = fs::temp_directory_path(error);
    if (error) {
        system = "/tmp";
    }
    return (system / "Veldrin").string();
}

// The order matters: a shown difference or a running stack rules editing out even with a stack on
// screen. After that a shown stack is enough in either mode, and a selected file counts in viewer
// mode only.
bool EditPanel::CanEdit() const {
    if (m_needs.StackDiffShown() || m_needs.State.AnyStackRunning()) {
        return false;
    }
    if (m_needs.ShownStack().has_value()) {
        return true;
    }
    if (!m_needs.State.ViewerMode()) {
        return false;
    }
    const std::string file = SelectedFile();
    return !file.empty() && !FitsReader::IsPicture(file);
}

std::string EditPanel::SelectedFile() const {
    const FrameRow* selected = m_needs.State.SelectedRow();
    return selected != nullptr ? selected->Result().Path : std::string();
}

// The getters work out their answers afresh; the two fields only remember what was last announced,
// so a signal goes out just when an answer has changed.
void EditPanel::Refresh() {
    if (Assign(m_canEdit, CanEdit())) {
        emit CanEditChanged();
    }
    if (Assign(m_showMosaic, ShowMosaicAndOpenWith())) {
        emit ShowMosaicAndOpenWithChanged();
    }
}

// When there is nothing to edit, done is called before this returns, so a caller must be ready for
// its sink at once.
void EditPanel::PrepareEditorAsync(SourceSink done) {
    if (!CanEdit()) {
        m_needs.Status(QStringLiteral("Show a stack or a color picture to edit it."), true);
        done(std::nullopt);
        return;
    }
    // Asked before ShownStack, so the colour picture wins when both have an answer. An empty
    // function means none is on screen.
    if (SourceMaker colour = m_needs.ShownColour ? m_needs.ShownColour(m_needs.TemporaryDirectory()) : SourceMaker()) {
        MakeColour(std::move(colour), std::move(done));
        return;
    }
    if (const std::optional<ShownStackFile> stack = m_needs.ShownStack()) {
        ReadStack(*stack, std::move(done));
        return;
    }
    ReadFile(SelectedFile(), std::move(done));
}

void EditPanel::OpenTiffInEditorAsync(const QString& path) {
    ReadFile(path.toStdString(), [this](std::optional<EditorSource> source) {
        if (source) {
            m_needs.RequestEditor(std::move(*source));
        }
    });
}

void EditPanel::ReadFile(const std::string& path, SourceSink done) {
    const QString name = NameOf(path);
    m_needs.Status(QStringLiteral("Reading ") + name + QStringLiteral(" for the editor\u2026"), false);
    auto sink = std::make_shared<SourceSink>(std::move(done));
    // A count and not a flag, since reads can overlap: with two running it is 2, and IsReading
    // stays true until both handlers have run.
    ++m_reading;
    m_needs.Runner.Start<std::shared_ptr<EditorSource>>(
        [path, name, temporary = m_needs.TemporaryDirectory()](std::stop_token) {
            // Without a stars file beside it the picture is balanced in the editor, after its preview shows.
            std::error_code missing;
            const std::optional<fs::path> companion = EditorPlanes::CompanionStarsPath(path);
            const FitsImage header = FitsReader::ReadHeaderOnly(path);
            std::shared_ptr<EditorSource> source;
            // With the error code, a check that fails counts as no stars file, and the picture is
            // opened without one.
            if (companion && fs::is_regular_file(*companion, missing)) {
                source = std::make_shared<EditorSource>(
                    SourceOfFile(path, EditorPlanes::ReadFileWithCompanionStars(path), temporary));
            } else {
                StackForEditor stack = StackOf(path, header, "Could not read " + name.toStdString() + ": ");
                source = std::make_shared<EditorSource>(
                    SourceOfFile(path, {}, temporary, std::move(stack.Read), std::move(stack.ToRead)));
            }
            // A FITS or XISF stack carries its sky solution in its WCS cards, as the program's own stacks do.
            if (!TiffReader::IsTiff(path)) {
                source->Plate = PlateSolution::FromFitsHeader(header.Header, header.Width, header.Height);
            }
            return source;
        },
        [this, name, sink](Outcome<std::shared_ptr<EditorSource>> outcome) {
            // Lowered before the sink is called, so IsReading no longer counts this read when the
            // sink asks. An outcome that has no value but did not fail gives the sink nothing and
            // leaves the status line alone.
            --m_reading;
            if (outcome.IsFailed()) {
                m_needs.Status(QStringLiteral("Could not read ") + name + QStringLiteral(": ") +
                                   QString::fromStdString(outcome.Error()),
                               true);
            }
            (*sink)(outcome.HasValue() ? std::optional<EditorSource>(std::move(*outcome.Value())) : std::nullopt);
        });
}

// The maker runs off the UI thread, so it must carry all it needs with it.
void EditPanel::MakeColour(SourceMaker make, SourceSink done) {
    auto sink = std::make_shared<SourceSink>(std::move(done));
    ++m_reading;
    m_needs.Runner.Start<std::shared_ptr<EditorSource>>(
        [make = std::move(make)](std::stop_token) { return std::make_shared<EditorSource>(make()); },
        [this, sink](Outcome<std::shared_ptr<EditorSource>> outcome) {
            --m_reading;
            if (outcome.IsFailed()) {
                m_needs.Status(QStringLiteral("Could not hand the color picture on: ") +
                                   QString::fromStdString(outcome.Error()),
                               true);
            }
            (*sink)(outcome.HasValue() ? std::optional<EditorSource>(std::move(*outcome.Value())) : std::nullopt);
        });
}

void EditPanel::ReadStack(const ShownStackFile& stack, SourceSink done) {
    std::error_code error;
    // The file can have been deleted since the stack was shown, so it is checked before a job is
    // started.
    if (stack.Path.empty() || !fs::is_regular_file(stack.Path, error)) {
        m_needs.Status(QStringLiteral("The stack's file is not there any more."), true);
        done(std::nullopt);
        return;
    }
    m_needs.Status(QStringLiteral("Reading the stack for the editor\u2026"), false);
    auto sink = std::make_shared<SourceSink>(std::move(done));
    ++m_reading;
    m_needs.Runner.Start<std::shared_ptr<EditorSource>>(
        [stack, temporary = m_needs.TemporaryDirectory()](std::stop_token) {
            const FitsImage header = FitsReader::ReadHeaderOnly(stack.Path);
            // Balanced in the editor, after its preview shows.
            StackForEditor read = StackOf(stack.Path, header, "Could not read the stack: ");
            // Picture is left unset, as the pixels come through Unbalanced or ToRead. The stack's
            // own camera name goes first; the header's INSTRUME card is used only when that is
            // empty.
            return std::make_shared<EditorSource>(EditorSource{
                .Title = stack.Title,
                .Detail = stack.Caption,
                .FileStem = stack.FileStem,
                .TemporaryDirectory = temporary,
                .InitialLook = PlainLook(),
                .FitFullResolution = false,
                .Plate = stack.Plate,
                .Inputs = {stack.Path},
                .Camera = stack.Camera.empty() ? CameraOf(header.Header) : stack.Camera,
                .FramesFolder = stack.FramesFolder,
                .Unbalanced = std::move(read.Read),
                .ToRead = std::move(read.ToRead),
            });
        },
        [this, sink](Outcome<std::shared_ptr<EditorSource>> outcome) {
            --m_reading;
            if (outcome.IsFailed()) {
                m_needs.Status(QStringLiteral("Could not read the stack: ") + QString::fromStdString(outcome.Error()),
                               true);
            }
            (*sink)(outcome.HasValue() ? std::optional<EditorSource>(std::move(*outcome.Value())) : std::nullopt);
        });
}

} // namespace halvorn::app
