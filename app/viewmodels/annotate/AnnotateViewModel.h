/*
 * Holds the annotate view's state as Qt properties and declares the steps that open, place, draw,
 * save and copy a picture. Most option setters go straight through Change, which stores a new
 * value and emits its signal; the constructor connects the Notes and Inset option signals to
 * Redraw, so setting an option is enough to get a new picture. Loading is split into private steps
 * that pass a generation number along, so that results of a dropped load can be told apart.
 * Whether the view may save or close is worked out on request from a few flags, and StateChanged
 * tells views to ask again.
 */
#pragma once

#include "catalog/SkyAnnotations.h"
#include "decorations/AnnotatedPicture.h"
#include "decorations/InsetStyle.h"
#include "decorations/SkyNotes.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/LatestWins.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace halvorn {
// A forward declaration is enough, as the header holds the solver through a shared pointer and
// does not call it.
class PictureSolver;
}

namespace halvorn::app {

class AsyncRunner;
class InsetChoice;
class NightVision;

// The annotate view's state: one finished picture or stack at a time, placed on the sky from its WCS cards or by
// the solver, shown with its sky notes and, beside it, close-ups of the objects the user ticks; saved at full size
// (JPEG, JPEG XL, 16-bit TIFF) or copied. Every option redraws the display copy (at most 2400 pixels on its longer
// side) off the UI thread, the newest request winning; only saving and copying compose at full size. UI thread only.
class AnnotateViewModel : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool HasPicture READ HasPicture NOTIFY HasPictureChanged)
    Q_PROPERTY(bool ShowLanding READ ShowLanding NOTIFY HasPictureChanged)
    Q_PROPERTY(bool Busy READ Busy NOTIFY BusyChanged)
    Q_PROPERTY(bool Idle READ Idle NOTIFY BusyChanged)
    Q_PROPERTY(QImage Picture READ Picture NOTIFY PictureChanged)
    Q_PROPERTY(QString FileName READ FileName NOTIFY FileNameChanged)
    Q_PROPERTY(QString SuggestedName READ SuggestedName NOTIFY FileNameChanged)
    Q_PROPERTY(QString Note READ Note NOTIFY NoteChanged)
    Q_PROPERTY(bool NoteIsError READ NoteIsError NOTIFY NoteChanged)
    Q_PROPERTY(bool Solved READ Solved NOTIFY SolvedChanged)
    Q_PROPERTY(bool CanSave READ CanSave NOTIFY StateChanged)
    Q_PROPERTY(bool CanClose READ CanClose NOTIFY StateChanged)

    Q_PROPERTY(bool NotesObjects READ NotesObjects WRITE SetNotesObjects NOTIFY NotesObjectsChanged)
    Q_PROPERTY(bool NotesStars READ NotesStars WRITE SetNotesStars NOTIFY NotesStarsChanged)
    Q_PROPERTY(bool NotesConstellations READ NotesConstellations WRITE SetNotesConstellations NOTIFY
                   NotesConstellationsChanged)
    Q_PROPERTY(bool NotesGrid READ NotesGrid WRITE SetNotesGrid NOTIFY NotesGridChanged)
    Q_PROPERTY(bool NotesCompass READ NotesCompass WRITE SetNotesCompass NOTIFY NotesCompassChanged)
    Q_PROPERTY(bool NotesScaleBar READ NotesScaleBar WRITE SetNotesScaleBar NOTIFY NotesScaleBarChanged)
    Q_PROPERTY(double NotesDensity READ NotesDensity WRITE SetNotesDensity NOTIFY NotesDensityChanged)
    Q_PROPERTY(QString NotesFont READ NotesFont WRITE SetNotesFont NOTIFY NotesFontChanged)
    Q_PROPERTY(double NotesTextSize READ NotesTextSize WRITE SetNotesTextSize NOTIFY NotesTextSizeChanged)
    Q_PROPERTY(bool NotesSpaced READ NotesSpaced WRITE SetNotesSpaced NOTIFY NotesSpacedChanged)
    Q_PROPERTY(bool NotesByKind READ NotesByKind WRITE SetNotesByKind NOTIFY NotesByKindChanged)
    Q_PROPERTY(QVariantMap NotesMarkColour READ NotesMarkColour NOTIFY NotesMarkColourIndexChanged)
    Q_PROPERTY(int NotesMarkColourIndex READ NotesMarkColourIndex WRITE SetNotesMarkColourIndex NOTIFY
                   NotesMarkColourIndexChanged)
    Q_PROPERTY(QVariantMap NotesTextColour READ NotesTextColour NOTIFY NotesTextColourIndexChanged)
    Q_PROPERTY(int NotesTextColourIndex READ NotesTextColourIndex WRITE SetNotesTextColourIndex NOTIFY
                   NotesTextColourIndexChanged)
    // The colour and font choices, named as the editor's annotation rows read them.
    Q_PROPERTY(QVariantList FrameColours READ FrameColours CONSTANT)
    Q_PROPERTY(QStringList FrameFonts READ FrameFonts CONSTANT)

    Q_PROPERTY(bool InsetsOn READ InsetsOn WRITE SetInsetsOn NOTIFY InsetsOnChanged)
    Q_PROPERTY(QList<QObject*> InsetObjects READ InsetObjects NOTIFY InsetObjectsChanged)
    Q_PROPERTY(int InsetSideIndex READ InsetSideIndex WRITE SetInsetSideIndex NOTIFY InsetSideIndexChanged)
    Q_PROPERTY(QString InsetLinesLabel READ InsetLinesLabel NOTIFY InsetSideIndexChanged)
    Q_PROPERTY(int InsetLinesIndex READ InsetLinesIndex WRITE SetInsetLinesIndex NOTIFY InsetLinesIndexChanged)
    Q_PROPERTY(bool InsetLinesFree READ InsetLinesFree NOTIFY InsetLinksIndexChanged)
    Q_PROPERTY(double InsetZoom READ InsetZoom WRITE SetInsetZoom NOTIFY InsetZoomChanged)
    Q_PROPERTY(double InsetTileSize READ InsetTileSize WRITE SetInsetTileSize NOTIFY InsetTileSizeChanged)
    Q_PROPERTY(int InsetShapeIndex READ InsetShapeIndex WRITE SetInsetShapeIndex NOTIFY InsetShapeIndexChanged)
    Q_PROPERTY(bool InsetFrameLine READ InsetFrameLine WRITE SetInsetFrameLine NOTIFY InsetFrameLineChanged)
    Q_PROPERTY(int InsetLinksIndex READ InsetLinksIndex WRITE SetInsetLinksIndex NOTIFY InsetLinksIndexChanged)
    Q_PROPERTY(int InsetPaperIndex READ InsetPaperIndex WRITE SetInsetPaperIndex NOTIFY InsetPaperIndexChanged)
    Q_PROPERTY(bool InsetCommonNames READ InsetCommonNames WRITE SetInsetCommonNames NOTIFY InsetCommonNamesChanged)
    Q_PROPERTY(bool InsetDetails READ InsetDetails WRITE SetInsetDetails NOTIFY InsetDetailsChanged)
    Q_PROPERTY(bool InsetHeadingOn READ InsetHeadingOn WRITE SetInsetHeadingOn NOTIFY InsetHeadingOnChanged)
    Q_PROPERTY(QString InsetHeading READ InsetHeading WRITE SetInsetHeading NOTIFY InsetHeadingChanged)
    Q_PROPERTY(QStringList InsetSides READ InsetSides CONSTANT)
    Q_PROPERTY(QStringList InsetShapes READ InsetShapes CONSTANT)
    Q_PROPERTY(QStringList InsetLinkNames READ InsetLinkNames CONSTANT)
    Q_PROPERTY(QStringList InsetPapers READ InsetPapers CONSTANT)
    Q_PROPERTY(QStringList InsetLineChoices READ InsetLineChoices CONSTANT)

public:
    // Shown when the file carries no solution and the solver is missing or not available.
    static constexpr const char* NoDatabaseNote =
        "The star database is not installed, so the picture's place on the sky cannot be found. Install it in "
        "Settings.";
    // Shown when the solver finds no place, and also when a solution, even one read from the file,
    // cannot be annotated.
    static constexpr const char* NotFoundNote =
        "Could not find where the picture is on the sky: it may have too few stars, or a field the star database "
        "does not cover.";
    // How many of the offered objects start ticked.
    static constexpr int FirstChosen = 6;

    // What the model is built with: the runner of its background work, night vision for what it shows, and the
    // solver of pictures without WCS cards (none, or one without a database: such pictures are not placed).
    struct Needs {
        // Runner and Night are kept as references, so both objects must outlive the model; the
        // solver is shared.
        AsyncRunner& Runner;
        const NightVision& Night;
        std::shared_ptr<const PictureSolver> Solver{};
    };
    // Puts a bitmap on the clipboard on the UI thread; its size, or none without a clipboard.
    using Copier = std::function<std::optional<QSize>(const QImage&)>;

    explicit AnnotateViewModel(Needs needs, QObject* parent = nullptr);
    ~AnnotateViewModel() override;

    // Opens, places and annotates the file; nothing while busy.
    Q_INVOKABLE void LoadAsync(const QString& path);
    // Writes the composed picture at full size, its format by the extension; nothing unless CanSave.
    Q_INVOKABLE void SaveAsync(const QString& path);
    // Not invokable from QML, as the caller supplies the clipboard function. That function is
    // called after a successful compose and not otherwise; nothing happens unless CanSave.
    void CopyAsync(Copier copier);
    // Forgets the picture. A load or a solve under way is dropped at once (its work ends by itself, its result
    // unseen); a save or a copy is never interrupted, so then nothing happens.
    Q_INVOKABLE void Clear();
    // "gallery", "museum" or "minimal"; any other name acts as "gallery".
    Q_INVOKABLE void ApplyInsetPreset(const QString& name);
    Q_INVOKABLE void ChooseAllInsets(bool chosen);
    // Answers for the density, the two sizes and the zoom; other names give none.
    std::optional<double> DefaultOf(const QString& name) const override;

    // What is drawn now, taken on the UI thread for each compose.
    std::optional<SkyNotes> NotesNow() const;
    // Gives a style even when no picture is placed, unlike its two neighbours; InsetsNow decides
    // whether it is used.
    InsetStyle InsetStyleNow() const;
    std::optional<AnnotatedPicture::Insets> InsetsNow() const;
    // A redraw still composing, for the headless driver's waits.
    bool Drawing() const { return m_redraws.IsBusy(); }
    // The display copy the redraws compose from, and the full picture saves and copies compose from.
    std::shared_ptr<const QImage> DisplayCopy() const { return m_display; }
    // Null before the first picture is read and after Clear. A holder of the pointer keeps the
    // pixels alive after that.
    std::shared_ptr<const QImage> FullPicture() const { return m_full; }
    // Empty from the start of a load until the picture is placed, and after a failure or Clear.
    const std::optional<SkyAnnotations>& Sky() const { return m_sky; }
    // Meaningful while Solved is true: it starts at 0 and keeps the last picture's value after
    // Clear.
    double ArcsecPerPixel() const { return m_arcsecPerPixel; }

    bool HasPicture() const { return m_hasPicture; }
    bool ShowLanding() const { return !m_hasPicture; }
    bool Busy() const { return m_busy; }
    bool Idle() const { return !m_busy; }
    // A reference to the member, which the next finished redraw replaces. Copying the QImage to
    // keep it is cheap, as copies share their pixels.
    const QImage& Picture() const { return m_picture; }
    QString FileName() const { return m_fileName; }
    QString SuggestedName() const;
    QString Note() const { return m_note; }
    bool NoteIsError() const { return m_noteIsError; }
    bool Solved() const { return m_solved; }
    // Needs a placed picture and an idle model, so one that could not be found on the sky is shown
    // but cannot be saved or copied.
    bool CanSave() const { return m_hasPicture && m_solved && !m_busy; }
    // Matches the test in Clear: a load or a solve may be dropped, a save or a copy may not.
    // During the very first load it stays false until the file is read, as there is no picture
    // yet.
    bool CanClose() const { return m_hasPicture && (!m_busy || m_placing); }
    // The load, save and copy steps write here too, so a caller's own message lasts until the next
    // of them.
    void SetNote(const QString& text, bool isError);

    bool NotesObjects() const { return m_notesObjects; }
    // As with the other on and off options, an unchanged value emits nothing and a new one leads
    // to a redraw.
    void SetNotesObjects(bool on) { Change(m_notesObjects, on, &AnnotateViewModel::NotesObjectsChanged); }
    bool NotesStars() const { return m_notesStars; }
    void SetNotesStars(bool on) { Change(m_notesStars, on, &AnnotateViewModel::NotesStarsChanged); }
    bool NotesConstellations() const { return m_notesConstellations; }
    void SetNotesConstellations(bool on) {
        Change(m_notesConstellations, on, &AnnotateViewModel::NotesConstellationsChanged);
    }
    bool NotesGrid() const { return m_notesGrid; }
    void SetNotesGrid(bool on) { Change(m_notesGrid, on, &AnnotateViewModel::NotesGridChanged); }
    bool NotesCompass() const { return m_notesCompass; }
    void SetNotesCompass(bool on) { Change(m_notesCompass, on, &AnnotateViewModel::NotesCompassChanged); }
    bool NotesScaleBar() const { return m_notesScaleBar; }
    void SetNotesScaleBar(bool on) { Change(m_notesScaleBar, on, &AnnotateViewModel::NotesScaleBarChanged); }
    double NotesDensity() const { return m_notesDensity; }
    // The value is stored as given, with no range check here; the same goes for the text size, the
    // zoom and the tile size.
    void SetNotesDensity(double density) { Change(m_notesDensity, density, &AnnotateViewModel::NotesDensityChanged); }
    QString NotesFont() const { return m_notesFont; }
    // The close-ups use this font as well, since InsetStyleNow reads the same field.
    void SetNotesFont(const QString& font) { Change(m_notesFont, font, &AnnotateViewModel::NotesFontChanged); }
    double NotesTextSize() const { return m_notesTextSize; }
    void SetNotesTextSize(double size) { Change(m_notesTextSize, size, &AnnotateViewModel::NotesTextSizeChanged); }
    bool NotesSpaced() const { return m_notesSpaced; }
    void SetNotesSpaced(bool on) { Change(m_notesSpaced, on, &AnnotateViewModel::NotesSpacedChanged); }
    bool NotesByKind() const { return m_notesByKind; }
    void SetNotesByKind(bool on) { Change(m_notesByKind, on, &AnnotateViewModel::NotesByKindChanged); }
    QVariantMap NotesMarkColour() const;
    int NotesMarkColourIndex() const { return m_markColour; }
    void SetNotesMarkColourIndex(int index);
    QVariantMap NotesTextColour() const;
    int NotesTextColourIndex() const { return m_textColour; }
    void SetNotesTextColourIndex(int index);
    // Not static like FrameFonts, because the choices are built with the model's night vision
    // object.
    QVariantList FrameColours() const;
    static QStringList FrameFonts();

    bool InsetsOn() const { return m_insetsOn; }
    void SetInsetsOn(bool on) { Change(m_insetsOn, on, &AnnotateViewModel::InsetsOnChanged); }
    QList<QObject*> InsetObjects() const;
    // The same objects as InsetObjects, with their own type. Do not keep the pointers: a new load,
    // a failure or Clear schedules the objects for deletion.
    const QList<InsetChoice*>& InsetChoices() const { return m_choices; }
    int InsetSideIndex() const { return m_insetSide; }
    // Keeps any index it is given and leaves the clamping to InsetStyleNow, so the getter can
    // return a value outside the list.
    void SetInsetSideIndex(int index) { Change(m_insetSide, index, &AnnotateViewModel::InsetSideIndexChanged); }
    QString InsetLinesLabel() const;
    int InsetLinesIndex() const { return m_insetLines; }
    void SetInsetLinesIndex(int index) { Change(m_insetLines, index, &AnnotateViewModel::InsetLinesIndexChanged); }
    // Follows the links option, hence its InsetLinksIndexChanged signal. It is false while Lines
    // is chosen, for example after ApplyInsetPreset("minimal").
    bool InsetLinesFree() const { return m_insetLinks != static_cast<int>(InsetLinks::Lines); }
    double InsetZoom() const { return m_insetZoom; }
    void SetInsetZoom(double zoom) { Change(m_insetZoom, zoom, &AnnotateViewModel::InsetZoomChanged); }
    double InsetTileSize() const { return m_insetTileSize; }
    void SetInsetTileSize(double size) { Change(m_insetTileSize, size, &AnnotateViewModel::InsetTileSizeChanged); }
    int InsetShapeIndex() const { return m_insetShape; }
    void SetInsetShapeIndex(int index) { Change(m_insetShape, index, &AnnotateViewModel::InsetShapeIndexChanged); }
    bool InsetFrameLine() const { return m_insetFrameLine; }
    void SetInsetFrameLine(bool on) { Change(m_insetFrameLine, on, &AnnotateViewModel::InsetFrameLineChanged); }
    int InsetLinksIndex() const { return m_insetLinks; }
    void SetInsetLinksIndex(int index) { Change(m_insetLinks, index, &AnnotateViewModel::InsetLinksIndexChanged); }
    int InsetPaperIndex() const { return m_insetPaper; }
    void SetInsetPaperIndex(int index) { Change(m_insetPaper, index, &AnnotateViewModel::InsetPaperIndexChanged); }
    bool InsetCommonNames() const { return m_insetCommonNames; }
    void SetInsetCommonNames(bool on) { Change(m_insetCommonNames, on, &AnnotateViewModel::InsetCommonNamesChanged); }
    bool InsetDetails() const { return m_insetDetails; }
    void SetInsetDetails(bool on) { Change(m_insetDetails, on, &AnnotateViewModel::InsetDetailsChanged); }
    bool InsetHeadingOn() const { return m_insetHeadingOn; }
    void SetInsetHeadingOn(bool on) { Change(m_insetHeadingOn, on, &AnnotateViewModel::InsetHeadingOnChanged); }
    QString InsetHeading() const { return m_insetHeading; }
    // The text is kept while InsetHeadingOn is off, as the two reach the style separately.
    void SetInsetHeading(const QString& text) { Change(m_insetHeading, text, &AnnotateViewModel::InsetHeadingChanged); }
    static QStringList InsetSides();
    static QStringList InsetShapes();
    static QStringList InsetLinkNames();
    static QStringList InsetPapers();
    static QStringList InsetLineChoices();

signals:
    // Also notifies ShowLanding, the plain opposite of HasPicture.
    void HasPictureChanged();
    void BusyChanged();
    void PictureChanged();
    void FileNameChanged();
    void NoteChanged();
    void SolvedChanged();
    // Tells views to read CanSave and CanClose again. It may come when neither has changed, as
    // SetBusy emits it on each call.
    void StateChanged();
    void NotesObjectsChanged();
    void NotesStarsChanged();
    void NotesConstellationsChanged();
    void NotesGridChanged();
    void NotesCompassChanged();
    void NotesScaleBarChanged();
    void NotesDensityChanged();
    void NotesFontChanged();
    void NotesTextSizeChanged();
    void NotesSpacedChanged();
    void NotesByKindChanged();
    void NotesMarkColourIndexChanged();
    void NotesTextColourIndexChanged();
    void InsetsOnChanged();
    // Does not redraw by itself. Ticking an object redraws through the connection FillInsetObjects
    // makes to its ChosenChanged.
    void InsetObjectsChanged();
    // Also notifies InsetLinesLabel, whose text depends on the side.
    void InsetSideIndexChanged();
    void InsetLinesIndexChanged();
    void InsetZoomChanged();
    void InsetTileSizeChanged();
    void InsetShapeIndexChanged();
    void InsetFrameLineChanged();
    void InsetLinksIndexChanged();
    void InsetPaperIndexChanged();
    void InsetCommonNamesChanged();
    void InsetDetailsChanged();
    void InsetHeadingOnChanged();
    void InsetHeadingChanged();

private slots:
    // Must stay a slot with this name and no parameters, as the constructor looks it up by the
    // text "Redraw()". It returns at once without a picture, so options can change before the
    // first load.
    void Redraw();

private:
    // A picture read and made ready for the screen.
    struct Opened {
        // Carries the full bitmap, the planes for the solver and the solution, if the file had
        // one. Shown moves the planes out when it starts a solve.
        AnnotatedPicture::Read Read;
        // Made in the worker together with the read, which spares the UI thread the scaling.
        std::shared_ptr<const QImage> Display;
    };

    // Stores before emitting, because Redraw runs inside the signal and reads the field. An equal
    // value emits nothing, which also ends the echo between two-way bindings. T is deduced from
    // the field and the value both, so the two must have the same type.
    template <typename T> void Change(T& field, const T& value, void (AnnotateViewModel::*signal)()) {
        if (field == value) {
            return;
        }
        field = value;
        emit(this->*signal)();
    }
    void SetBusy(bool busy, bool placing);
    void SetHasPicture(bool has);
    void SetSolved(bool solved);
    void SetFileName(const QString& name);
    void SetPicture(QImage picture);
    void ForgetObjects();
    // Here and in the next two steps, load is the number LoadAsync took, handed on unchanged so
    // that a late callback can be matched to its load.
    void Shown(std::uint64_t load, std::shared_ptr<Opened> opened);
    void Solve(std::uint64_t load, std::shared_ptr<std::vector<std::vector<float>>> planes, int width, int height);
    void Annotate(std::uint64_t load, const PlateSolution& solution);
    // Takes no load number, because the callback that calls it has just compared its own.
    void Placed(const PlateSolution& solution, SkyAnnotations sky);
    void Failed(const QString& message);
    void FillInsetObjects(const SkyAnnotations& sky);
    void RedrawOnOptionChanges();

    AsyncRunner& m_runner;
    const NightVision& m_night;
    std::shared_ptr<const PictureSolver> m_solver;
    // Screen redraws go through this, while loads, saves and copies use m_runner directly, so a
    // newer redraw replaces an older redraw and not a save.
    LatestWins<QImage> m_redraws;

    // Shared with every compose that reads them, so a new load or Clear never frees pixels a compose still uses.
    std::shared_ptr<const QImage> m_full;
    // Set together with m_full when a file has been read, and reset together with it by Clear.
    std::shared_ptr<const QImage> m_display;
    // NotesNow and InsetsNow need both this and m_solved, so nothing is drawn from it while a load
    // is under way.
    std::optional<SkyAnnotations> m_sky;
    double m_arcsecPerPixel = 0;
    // Raised by LoadAsync and by Clear. A callback holding another number belongs to a load that
    // was dropped.
    std::uint64_t m_loadGeneration = 0;
    // Replaced at the start of a load; the read, the solve and the annotation steps are started
    // with its token.
    std::stop_source m_loadStop;
    // True while ChooseAllInsets runs, to silence the redraw of single ticks.
    bool m_choosingAll = false;

    bool m_hasPicture = false;
    bool m_busy = false;
    bool m_placing = false; // the busy work is a load or a solve, which Clear may drop
    // The last finished redraw, already mapped for night vision. Saves and copies compose afresh
    // and do not use it.
    QImage m_picture;
    QString m_fileName;
    QString m_note;
    bool m_noteIsError = false;
    bool m_solved = false;

    bool m_notesObjects = true;
    bool m_notesStars = true;
    bool m_notesConstellations = false;
    bool m_notesGrid = false;
    bool m_notesCompass = true;
    bool m_notesScaleBar = true;
    // Repeated in DefaultOf, like the initial text size, zoom and tile size, so change both places
    // together.
    double m_notesDensity = 0.7;
    // Empty until the constructor picks the first sans font that is found.
    QString m_notesFont;
    double m_notesTextSize = 1.0;
    bool m_notesSpaced = true;
    bool m_notesByKind = false;
    // The constructor replaces the zero here and in the next field with the palette index of its
    // starting colour.
    int m_markColour = 0;
    int m_textColour = 0;

    bool m_insetsOn = false;
    // The model is the QObject parent of these, so those still listed are deleted with it.
    QList<InsetChoice*> m_choices;
    // An index into InsetSides, where 0 is Right. The shape, links and paper fields are indexes
    // into their own lists in the same way.
    int m_insetSide = 0;
    // 0 is Auto; 1 to 3 are the number of columns or rows.
    int m_insetLines = 0;
    double m_insetZoom = 1.6;
    double m_insetTileSize = 1.0;
    // Rounded in the order of InsetShapes. With Numbers, Night, the frame line, the details and
    // the heading, the starting look is the one ApplyInsetPreset gives for "gallery", except that
    // the close-ups start switched off.
    int m_insetShape = 1;
    bool m_insetFrameLine = true;
    int m_insetLinks = 1;
    int m_insetPaper = 0;
    bool m_insetCommonNames = true;
    bool m_insetDetails = true;
    bool m_insetHeadingOn = true;
    QString m_insetHeading = QStringLiteral("In this field");
};

} // namespace halvorn::app
