/*
 * Reads a picture, finds its place on the sky, and composes sky notes and object close-ups onto it
 * for the screen, a file or the clipboard. Control passes from LoadAsync to Shown, then through
 * Solve when the file carries no solution, and on to Annotate and Placed, with background work
 * between the steps. The load callbacks compare the generation number they were started with to
 * m_loadGeneration and drop out when it has moved on. Redraw, SaveAsync and CopyAsync hand their
 * workers a snapshot from NotesNow and InsetsNow, so a compose does not read the options while the
 * user changes them.
 */
#include "viewmodels/annotate/AnnotateViewModel.h"

#include "common/SaveFailure.h"
#include "decoders/ClipboardPictures.h"
#include "decorations/ObjectInsets.h"
#include "decorations/PictureFrame.h"
#include "export/PictureFile.h"
#include "process/PictureSolver.h"
#include "services/NightVision.h"
#include "viewmodels/annotate/InsetChoice.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/editor/EditorFrame.h"
#include "viewmodels/editor/EditorSkyNotes.h"

#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* IvoryHex = "F3EEE2";

// The test for a negative index comes before the cast, since -1 as a std::size_t would be a huge
// number. An index outside the palette, such as -1, gives "F3EEE2".
std::string HexOf(int index) {
    const auto colours = PictureFrame::Colours();
    return index >= 0 && static_cast<std::size_t>(index) < colours.size() ? colours[static_cast<std::size_t>(index)].Hex
                                                                          : IvoryHex;
}

// The composed picture as the screen shows it: red only under night vision.
QImage ForScreen(QImage composed, const NightVision& night) {
    if (!night.Enabled()) {
        return composed;
    }
    // sizeInBytes covers whole scan lines with their padding, so the copy keeps the line layout
    // and can be written back in one go.
    const auto bytes = static_cast<std::size_t>(composed.sizeInBytes());
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(composed.constBits(), composed.constBits() + bytes);
    const NightVision::Bgra mapped = night.MapBgra(pixels);
    // The smaller size bounds the copy, so a mapped buffer of another length cannot write past the
    // image. bits() first detaches the image if it shares its pixels with another QImage.
    std::memcpy(composed.bits(), mapped->data(), std::min(bytes, mapped->size()));
    return composed;
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

AnnotateViewModel::AnnotateViewModel(Needs needs, QObject* parent)
    : QObject(parent), m_runner(needs.Runner), m_night(needs.Night), m_solver(std::move(needs.Solver)),
      m_redraws(needs.Runner) {
    // Looked up from the hex text rather than written as a number, so the starting colour survives
    // a change in the palette's order.
    m_markColour = EditorFrame::ColourIndexOf(QString::fromLatin1(IvoryHex));
    m_textColour = m_markColour;
    m_notesFont = PictureFrame::FirstFound(PictureFrame::SansFonts());
    RedrawOnOptionChanges();
}

AnnotateViewModel::~AnnotateViewModel() {
    // Asks a load still running to stop. A save or a copy is started without this token and is not
    // told.
    m_loadStop.request_stop();
}

// Options are wired by property name: a new one that starts with Notes or Inset and has a notify
// signal redraws without further code, one named otherwise does not.
void AnnotateViewModel::RedrawOnOptionChanges() {
    // Every option of the notes and the close-ups redraws; the offered objects and the two texts derived from the
    // options do not (they share their signals with an option that does).
    const QMetaObject* meta = metaObject();
    const QMetaMethod redraw = meta->method(meta->indexOfSlot("Redraw()"));
    // Starting at propertyOffset leaves out inherited properties such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        // The trailing s matters: Note and NoteIsError do not start with "Notes", so a new message
        // does not redraw. Constant lists such as InsetSides pass the prefix test but have no
        // notify signal, so the last test drops them.
        if (!(name.startsWith(QLatin1String("Notes")) || name.startsWith(QLatin1String("Inset"))) ||
            name == QLatin1String("InsetObjects") || name == QLatin1String("InsetLinesLabel") ||
            name == QLatin1String("InsetLinesFree") || !property.hasNotifySignal()) {
            continue;
        }
        // NotesMarkColour and NotesMarkColourIndex share one signal. UniqueConnection refuses the
        // second connection, so a colour change calls Redraw once, not twice.
        connect(this, property.notifySignal(), this, redraw, Qt::UniqueConnection);
    }
}

// The old picture stays on show while the new file is read, but its solution, sky and offered
// objects are dropped here, so a redraw in the meantime comes out without notes.
void AnnotateViewModel::LoadAsync(const QString& path) {
    if (m_busy) {
        return;
    }
    // The callbacks carry this number. If Clear raises m_loadGeneration from 4 to 5 meanwhile, a
    // callback holding 4 returns without touching the model.
    const std::uint64_t load = ++m_loadGeneration;
    // A stop request cannot be withdrawn, so a source that Clear has stopped must be replaced, or
    // the new load would start already stopped.
    m_loadStop = std::stop_source();
    SetBusy(true, true);
    SetSolved(false);
    m_sky.reset();
    ForgetObjects();
    SetFileName(QFileInfo(path).fileName());
    SetNote(QStringLiteral("Reading the picture\u2026"), false);
    const fs::path file = path.toStdString();
    // Reading and shrinking both happen in the worker. The result travels in a shared pointer, so
    // handing it on copies neither the picture nor its planes.
    m_runner.Start<std::shared_ptr<Opened>>(
        [file](std::stop_token stop) {
            auto opened = std::make_shared<Opened>();
            opened->Read = AnnotatedPicture::ReadFile(file, stop);
            opened->Display = std::make_shared<const QImage>(AnnotatedPicture::Shrunk(*opened->Read.Bitmap));
            return opened;
        },
        [this, load](Outcome<std::shared_ptr<Opened>> outcome) {
            // Checked before anything else: after Clear, even a SetBusy from here would disturb
            // the state of a later load.
            if (load != m_loadGeneration) {
                return;
            }
            if (outcome.IsCancelled()) {
                SetBusy(false, false);
                return;
            }
            if (outcome.IsFailed()) {
                Failed(QStringLiteral("Could not open ") + m_fileName + QStringLiteral(": ") + Q(outcome.Error()));
                return;
            }
            Shown(load, outcome.Value());
        },
        m_loadStop.get_token());
}

// Takes over the pictures and chooses the way to a solution: one read from the file goes straight
// to Annotate, otherwise the solver is asked. m_solved is still false, so the first redraw has no
// notes or close-ups.
void AnnotateViewModel::Shown(std::uint64_t load, std::shared_ptr<Opened> opened) {
    m_full = opened->Read.Bitmap;
    m_display = opened->Display;
    SetHasPicture(true);
    // The plain picture shows while the place on the sky is still being found.
    Redraw();
    if (opened->Read.Solution) {
        Annotate(load, *opened->Read.Solution);
        return;
    }
    // A null solver and one that is not available end alike: the picture stays on show, unplaced,
    // and CanSave remains false.
    if (!m_solver || !m_solver->IsAvailable()) {
        SetNote(QString::fromUtf8(NoDatabaseNote), true);
        SetBusy(false, false);
        return;
    }
    SetNote(QString::fromUtf8(EditorSkyNotes::FindingNote), false);
    // The planes are moved out of opened and must not be read from it afterwards; the width and
    // height are plain numbers that the move leaves alone.
    Solve(load, std::make_shared<std::vector<std::vector<float>>>(std::move(opened->Read.Planes)), opened->Read.Width,
          opened->Read.Height);
}

void AnnotateViewModel::Solve(std::uint64_t load, std::shared_ptr<std::vector<std::vector<float>>> planes, int width,
                              int height) {
    // The worker holds its own shared pointers to the solver and the planes, which keeps both
    // alive until it ends, even when the model has moved on.
    m_runner.Start<std::optional<PlateSolution>>(
        [solver = m_solver, planes, width, height](std::stop_token) {
            // The spans point into the planes without copying samples, so they hold only as long
            // as the captured planes do.
            std::vector<std::span<const float>> views(planes->begin(), planes->end());
            return solver->SolvePicture(views, width, height);
        },
        [this, load](Outcome<std::optional<PlateSolution>> outcome) {
            // SolvePicture is given no stop token, so after Clear a solve runs to its end and its
            // answer is dropped here.
            if (load != m_loadGeneration) {
                return;
            }
            if (outcome.IsFailed()) {
                Failed(QStringLiteral("Could not open ") + m_fileName + QStringLiteral(": ") + Q(outcome.Error()));
                return;
            }
            // The outcome may hold no value, or it may hold an empty optional from a solve that
            // ran but found no place. Both end in the same note.
            if (!outcome.HasValue() || !outcome.Value()) {
                SetNote(QString::fromUtf8(NotFoundNote), true);
                SetBusy(false, false);
                return;
            }
            Annotate(load, *outcome.Value());
        },
        m_loadStop.get_token());
}

// Both ways to a solution meet here. CanAnnotate is asked first, so a solution it refuses ends
// with a note instead of starting a build.
void AnnotateViewModel::Annotate(std::uint64_t load, const PlateSolution& solution) {
    if (!SkyAnnotations::CanAnnotate(solution)) {
        SetNote(QString::fromUtf8(NotFoundNote), true);
        SetBusy(false, false);
        return;
    }
    // Both lambdas capture the solution by value, because the reference points into the caller's
    // result, which may be gone when they run.
    m_runner.Start<SkyAnnotations>([solution](std::stop_token) { return SkyAnnotations::Build(solution); },
                                   [this, load, solution](Outcome<SkyAnnotations> outcome) {
                                       if (load != m_loadGeneration) {
                                           return;
                                       }
                                       if (!outcome.HasValue()) {
                                           Failed(QStringLiteral("Could not open ") + m_fileName +
                                                  QStringLiteral(": ") +
                                                  (outcome.IsFailed() ? Q(outcome.Error()) : QString()));
                                           return;
                                       }
                                       Placed(solution, std::move(outcome.Value()));
                                   },
                                   m_loadStop.get_token());
}

// m_full is read without a null check: Clear, which resets it, also raises the generation number
// that the caller has just compared.
void AnnotateViewModel::Placed(const PlateSolution& solution, SkyAnnotations sky) {
    const int width = m_full->width();
    const int height = m_full->height();
    // Must come before the move below, which may leave sky without its objects.
    FillInsetObjects(sky);
    m_sky = std::move(sky);
    // Worked out from the full picture's width, not the display copy's.
    m_arcsecPerPixel = EditorSkyNotes::ArcsecPerPixelOf(solution, width);
    SetNote(EditorSkyNotes::PlaceNote(solution, width, height), false);
    // m_sky is set before m_solved, so a listener to SolvedChanged that asks for NotesNow already
    // gets the new sky. The redraw comes after both, or it would come out plain.
    SetSolved(true);
    SetBusy(false, false);
    Redraw();
}

void AnnotateViewModel::Failed(const QString& message) {
    // The picture on show stays (the previous one when the new file did not read); nothing is placed.
    SetSolved(false);
    m_sky.reset();
    ForgetObjects();
    SetNote(message, true);
    SetBusy(false, false);
    Redraw();
}

// Offers the marks that lie within the sensor, in the order of sky.Objects. The range is
// half-open: with a width of 6000, an X of 0 is in and 6000 is out.
void AnnotateViewModel::FillInsetObjects(const SkyAnnotations& sky) {
    ForgetObjects();
    for (const DsoMark& mark : sky.Objects) {
        // A NaN fails both tests.
        if (!(mark.X >= 0 && mark.X < sky.SensorWidth && mark.Y >= 0 && mark.Y < sky.SensorHeight)) {
            continue;
        }
        // The size is read before the push below, so the first six accepted marks start ticked and
        // the seventh, with six already listed, does not. Marks skipped above use up none of the
        // six.
        auto* choice = new InsetChoice(mark, m_choices.size() < FirstChosen, this);
        connect(choice, &InsetChoice::ChosenChanged, this, [this] {
            if (!m_choosingAll) {
                Redraw();
            }
        });
        m_choices.push_back(choice);
    }
    emit InsetObjectsChanged();
}

void AnnotateViewModel::ForgetObjects() {
    if (m_choices.isEmpty()) {
        return;
    }
    // The member is emptied before the signal, so a view that reads InsetObjects in answer to it
    // gets an empty list and can let go of the old objects.
    const QList<InsetChoice*> old = std::exchange(m_choices, {});
    emit InsetObjectsChanged();
    for (InsetChoice* choice : old) {
        // Deletion waits for the event loop, since a signal handler further up the stack may still
        // be using the object.
        choice->deleteLater();
    }
}

void AnnotateViewModel::ChooseAllInsets(bool chosen) {
    // The flag holds back the redraw of single ticks: changing 30 objects submits one compose
    // instead of 30.
    m_choosingAll = true;
    for (InsetChoice* choice : m_choices) {
        choice->SetChosen(chosen);
    }
    m_choosingAll = false;
    Redraw();
}

// Goes through the ordinary setters, so views are notified as for a choice by the user. Side,
// lines, zoom, tile size, common names and the heading text keep their values.
void AnnotateViewModel::ApplyInsetPreset(const QString& name) {
    struct Preset {
        InsetPaper Paper;
        InsetShape Shape;
        bool FrameLine;
        InsetLinks Links;
        bool Heading;
        bool Details;
    };
    const Preset preset = name == QLatin1String("museum")
                              ? Preset{InsetPaper::Paper, InsetShape::Square, true, InsetLinks::Numbers, true, true}
                          : name == QLatin1String("minimal")
                              ? Preset{InsetPaper::Black, InsetShape::Circle, false, InsetLinks::Lines, false, false}
                              : Preset{InsetPaper::Night, InsetShape::Rounded, true, InsetLinks::Numbers, true, true};
    // Enum values are stored as list indexes, so the option lists at the end must follow the order
    // of the enums.
    SetInsetPaperIndex(static_cast<int>(preset.Paper));
    SetInsetShapeIndex(static_cast<int>(preset.Shape));
    SetInsetFrameLine(preset.FrameLine);
    SetInsetLinksIndex(static_cast<int>(preset.Links));
    SetInsetHeadingOn(preset.Heading);
    SetInsetDetails(preset.Details);
    // Setters that change a value ask for a redraw one by one; the newest request wins, so the
    // picture ends up with the whole preset.
    SetInsetsOn(true);
}

// Copies the sky and the options by value for a worker, with colour indexes already turned into
// hex text. None until the picture is placed.
std::optional<SkyNotes> AnnotateViewModel::NotesNow() const {
    if (!m_solved || !m_sky) {
        return std::nullopt;
    }
    return SkyNotes{.Sky = *m_sky,
                    .ArcsecPerPixel = m_arcsecPerPixel,
                    .Objects = m_notesObjects,
                    .Stars = m_notesStars,
                    .Constellations = m_notesConstellations,
                    .Grid = m_notesGrid,
                    .Compass = m_notesCompass,
                    .ScaleBar = m_notesScaleBar,
                    .Density = m_notesDensity,
                    .Font = m_notesFont.toStdString(),
                    .TextSize = m_notesTextSize,
                    .MarkHex = HexOf(m_markColour),
                    .TextHex = HexOf(m_textColour),
                    .ByKind = m_notesByKind,
                    .SpacedNames = m_notesSpaced};
}

// The setters store indexes as given, so they are brought into range here: a side of 7 becomes 3,
// and -1 becomes 0. Font, text size, colours and spacing come from the notes' options, so the
// close-ups match the notes.
InsetStyle AnnotateViewModel::InsetStyleNow() const {
    return InsetStyle{.Side = static_cast<InsetSide>(std::clamp(m_insetSide, 0, 3)),
                      .Lines = std::clamp(m_insetLines, 0, 3),
                      .Zoom = m_insetZoom,
                      .TileSize = m_insetTileSize,
                      .Shape = static_cast<InsetShape>(std::clamp(m_insetShape, 0, 2)),
                      .FrameLine = m_insetFrameLine,
                      .Links = static_cast<InsetLinks>(std::clamp(m_insetLinks, 0, 2)),
                      .Paper = static_cast<InsetPaper>(std::clamp(m_insetPaper, 0, 4)),
                      .CommonNames = m_insetCommonNames,
                      .Details = m_insetDetails,
                      .HeadingOn = m_insetHeadingOn,
                      .Heading = m_insetHeading.toStdString(),
                      .Font = m_notesFont.toStdString(),
                      .TextSize = m_notesTextSize,
                      .AccentHex = HexOf(m_markColour),
                      .TextHex = HexOf(m_textColour),
                      .SpacedNames = m_notesSpaced,
                      .ByKind = m_notesByKind};
}

// None when close-ups are off, the picture is not placed or nothing is ticked, so the composer is
// not handed an empty list of marks.
std::optional<AnnotatedPicture::Insets> AnnotateViewModel::InsetsNow() const {
    if (!m_insetsOn || !m_solved || !m_sky) {
        return std::nullopt;
    }
    std::vector<DsoMark> marks;
    for (const InsetChoice* choice : m_choices) {
        if (choice->Chosen()) {
            marks.push_back(choice->Mark());
        }
    }
    if (marks.empty()) {
        return std::nullopt;
    }
    InsetStyle style = InsetStyleNow();
    // The order depends on the side, so it is worked out while style is still whole; the next
    // statement moves style away.
    std::vector<DsoMark> ordered = ObjectInsets::InOrder(marks, style.Side);
    return AnnotatedPicture::Insets{.Style = std::move(style), .Marks = std::move(ordered), .Sky = *m_sky};
}

void AnnotateViewModel::Redraw() {
    if (!m_display) {
        return;
    }
    // night is bound to the NightVision object itself, not through this, so the worker touches no
    // member of the model. The shared display pointer keeps the pixels alive if Clear resets
    // m_display.
    m_redraws.Submit(
        [display = m_display, notes = NotesNow(), insets = InsetsNow(), &night = m_night](std::stop_token) {
            return ForScreen(AnnotatedPicture::Compose(*display, notes, insets), night);
        },
        [this](Outcome<QImage> outcome) {
            // A failed redraw keeps the picture on show.
            if (outcome.HasValue()) {
                SetPicture(std::move(outcome.Value()));
            }
        });
}

// Composes from the full picture and leaves out ForScreen, so a file saved under night vision
// keeps its ordinary colours.
void AnnotateViewModel::SaveAsync(const QString& path) {
    if (!CanSave() || !m_full) {
        return;
    }
    const QString name = QFileInfo(path).fileName();
    // With placing false, Clear does nothing until the callback ends the busy state.
    SetBusy(true, false);
    SetNote(QStringLiteral("Saving ") + name + QStringLiteral("\u2026"), false);
    m_runner.Start<bool>(
        [full = m_full, notes = NotesNow(), insets = InsetsNow(), target = fs::path(path.toStdString())](
            std::stop_token) {
            const StretchedImage picture =
                AnnotatedPicture::ToStretched(AnnotatedPicture::Compose(*full, notes, insets));
            // The try covers the write alone: a failure there is rethrown with the target, while
            // one in composing keeps its own text.
            try {
                PictureFile::Save(picture, target);
            } catch (const std::exception& error) {
                throw SaveFailure("the picture", target, error);
            }
            return true;
        },
        [this, name](Outcome<bool> outcome) {
            if (outcome.HasValue()) {
                SetNote(QStringLiteral("Saved ") + name + QStringLiteral("."), false);
            } else {
                SetNote(outcome.IsFailed() ? Q(outcome.Error())
                                           : QStringLiteral("Could not save ") + name + QStringLiteral(": Cancelled."),
                        true);
            }
            SetBusy(false, false);
        });
}

// The worker composes and converts; the copier is called from the completion callback, as the
// clipboard belongs to the UI thread.
void AnnotateViewModel::CopyAsync(Copier copier) {
    if (!CanSave() || !m_full) {
        return;
    }
    SetBusy(true, false);
    SetNote(QStringLiteral("Copying the picture\u2026"), false);
    m_runner.Start<std::shared_ptr<const QImage>>(
        [full = m_full, notes = NotesNow(), insets = InsetsNow()](std::stop_token) {
            const StretchedImage stretched =
                AnnotatedPicture::ToStretched(AnnotatedPicture::Compose(*full, notes, insets));
            return std::make_shared<const QImage>(ClipboardPictures::ToBitmap(stretched));
        },
        [this, copier = std::move(copier)](Outcome<std::shared_ptr<const QImage>> outcome) {
            if (!outcome.HasValue()) {
                SetNote(QStringLiteral("Could not copy the picture: ") +
                            (outcome.IsFailed() ? Q(outcome.Error()) : QStringLiteral("Cancelled.")),
                        true);
            } else if (const std::optional<QSize> size = copier(*outcome.Value())) {
                SetNote(QStringLiteral("Picture copied (%1 \u00d7 %2) - paste it into a post or a message.")
                            .arg(size->width())
                            .arg(size->height()),
                        false);
            } else {
                // Reached when the picture was composed but the copier returned no size. It is
                // shown as a plain note, not as an error.
                SetNote(QStringLiteral("The clipboard is not available."), false);
            }
            SetBusy(false, false);
        });
}

void AnnotateViewModel::Clear() {
    if (m_busy && !m_placing) {
        return;
    }
    // The number goes up as well as the stop request going out, because work that does not look at
    // its token still delivers a result.
    ++m_loadGeneration;
    m_loadStop.request_stop();
    // Comes before the picture is emptied, or a late redraw could put the old one back on show.
    m_redraws.Cancel();
    m_full.reset();
    m_display.reset();
    m_sky.reset();
    ForgetObjects();
    SetPicture({});
    SetHasPicture(false);
    SetSolved(false);
    SetFileName({});
    SetNote({}, false);
    // The dropped load's callback returns before its own SetBusy, so the busy state has to end
    // here.
    SetBusy(false, false);
}

// These numbers repeat the initialisers of the matching fields in the class and must change with
// them.
std::optional<double> AnnotateViewModel::DefaultOf(const QString& name) const {
    if (name == QLatin1String("NotesDensity")) {
        return 0.7;
    }
    if (name == QLatin1String("NotesTextSize") || name == QLatin1String("InsetTileSize")) {
        return 1.0;
    }
    if (name == QLatin1String("InsetZoom")) {
        return 1.6;
    }
    return std::nullopt;
}

// completeBaseName cuts at the last dot, so "m31.stack.fits" gives "m31.stack_annotated.jpg".
QString AnnotateViewModel::SuggestedName() const {
    return QFileInfo(m_fileName).completeBaseName() + QStringLiteral("_annotated.jpg");
}

void AnnotateViewModel::SetNote(const QString& text, bool isError) {
    // Text and flag are compared together, so the same words turning from a note into an error
    // still notify.
    if (m_note == text && m_noteIsError == isError) {
        return;
    }
    m_note = text;
    m_noteIsError = isError;
    emit NoteChanged();
}

void AnnotateViewModel::SetBusy(bool busy, bool placing) {
    m_placing = busy && placing;
    if (m_busy != busy) {
        m_busy = busy;
        emit BusyChanged();
    }
    // Sent even when m_busy has not changed, as CanClose also depends on m_placing.
    emit StateChanged();
}

void AnnotateViewModel::SetHasPicture(bool has) {
    if (m_hasPicture == has) {
        return;
    }
    m_hasPicture = has;
    emit HasPictureChanged();
    emit StateChanged();
}

void AnnotateViewModel::SetSolved(bool solved) {
    if (m_solved == solved) {
        return;
    }
    m_solved = solved;
    emit SolvedChanged();
    emit StateChanged();
}

void AnnotateViewModel::SetFileName(const QString& name) {
    if (m_fileName == name) {
        return;
    }
    m_fileName = name;
    emit FileNameChanged();
}

// Notifies without comparing, since telling two images of equal size apart means going through
// their pixels.
void AnnotateViewModel::SetPicture(QImage picture) {
    m_picture = std::move(picture);
    emit PictureChanged();
}

QVariantMap AnnotateViewModel::NotesMarkColour() const {
    return EditorFrame::ChoiceOf(m_markColour, m_night);
}

QVariantMap AnnotateViewModel::NotesTextColour() const {
    return EditorFrame::ChoiceOf(m_textColour, m_night);
}

// An index outside the palette is ignored, so -1 from a list with nothing selected keeps the
// colour.
void AnnotateViewModel::SetNotesMarkColourIndex(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < PictureFrame::Colours().size()) {
        Change(m_markColour, index, &AnnotateViewModel::NotesMarkColourIndexChanged);
    }
}

void AnnotateViewModel::SetNotesTextColourIndex(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < PictureFrame::Colours().size()) {
        Change(m_textColour, index, &AnnotateViewModel::NotesTextColourIndexChanged);
    }
}

QVariantList AnnotateViewModel::FrameColours() const {
    return EditorFrame::ChoicesOf(m_night);
}

QStringList AnnotateViewModel::FrameFonts() {
    return PictureFrame::Families();
}

// Defined here because turning InsetChoice* into QObject* needs the full class. The model stays
// the owner of the objects.
QList<QObject*> AnnotateViewModel::InsetObjects() const {
    return {m_choices.begin(), m_choices.end()};
}

// Right and Left, 0 and 1, count columns; Below and Above, 2 and 3, count rows.
QString AnnotateViewModel::InsetLinesLabel() const {
    return m_insetSide < 2 ? QStringLiteral("Columns") : QStringLiteral("Rows");
}

// The position in the list is the index that is stored and later cast to InsetSide; the four
// entries match the clamp of 0 to 3 in InsetStyleNow.
QStringList AnnotateViewModel::InsetSides() {
    return {QStringLiteral("Right"), QStringLiteral("Left"), QStringLiteral("Below"), QStringLiteral("Above")};
}

QStringList AnnotateViewModel::InsetShapes() {
    return {QStringLiteral("Square"), QStringLiteral("Rounded"), QStringLiteral("Circle")};
}

QStringList AnnotateViewModel::InsetLinkNames() {
    return {QStringLiteral("None"), QStringLiteral("Numbers"), QStringLiteral("Lines")};
}

// A sixth entry would need a wider clamp than 0 to 4 in InsetStyleNow, or it would be drawn as the
// fifth.
QStringList AnnotateViewModel::InsetPapers() {
    return {QStringLiteral("Night"), QStringLiteral("Black"), QStringLiteral("Charcoal"), QStringLiteral("Paper"),
            QStringLiteral("Sky of the picture")};
}

// The index is the number of lines itself: 2 means two, and 0 stands for Auto.
QStringList AnnotateViewModel::InsetLineChoices() {
    return {QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
}

} // namespace halvorn::app
