/*
 * Finds where in the sky the picture lies and keeps the marks and their settings for drawing on
 * it. A search starts when the notes are first switched on, or at a resize while they are on. It
 * uses the file's own plate solution when that still fits and otherwise runs the solver on the
 * pool. The result is posted back through the dispatcher and taken only if the object still exists
 * and no newer search or resize has come since. NotesNow then joins the found sky with the
 * settings.
 */
#include "viewmodels/editor/EditorSkyNotes.h"

#include "decorations/PictureFrame.h"
#include "edit/EditLayer.h"
#include "process/PictureSolver.h"
#include "viewmodels/editor/EditorFrame.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace halvorn::app {
namespace {

// A number with at least `fewest` and at most `most` decimals, in the user's format.
QString Decimals(double value, int fewest, int most) {
    QString text = QLocale().toString(value, 'f', most);
    const QChar point = QLocale().decimalPoint().front();
    const qsizetype at = text.indexOf(point);
    if (at < 0) {
        return text;
    }
    qsizetype end = text.size();
    // Zeros are cut from the end down to the fewest decimals: 2.00 becomes "2.0" with one at
    // least, and "2" with none.
    while (end > at + 1 + fewest && text[end - 1] == QLatin1Char('0')) {
        --end;
    }
    // No decimals are left, so the decimal point goes as well.
    if (end == at + 1) {
        --end;
    }
    return text.left(end);
}

// A record without a colour is looked up as F3EEE2, so the index comes from the same colour list
// either way.
int ColourIndexOrIvory(const std::string& hex) {
    return EditorFrame::ColourIndexOf(QString::fromStdString(hex.empty() ? std::string("F3EEE2") : hex));
}

} // namespace

// The one way through which the setters change a value. An equal value ends it at once, so a
// binding that writes back what it has just read starts no loop and does not mark the editor as
// changed.
template <typename Value>
void EditorSkyNotes::Change(Value& field, Value value, void (EditorSkyNotes::*notify)()) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    // The signal's pointer tells that the on switch is the field being set. The new value is
    // already stored, so m_on is true only when switching on. Off and on again finds m_searched
    // set and keeps the sky already found.
    if (notify == &EditorSkyNotes::AnnotateOnChanged && m_on && !m_searched) {
        FindSkyAsync();
    }
    m_editor.Changed();
    emit(this->*notify)();
}

EditorSkyNotes::EditorSkyNotes(ViewModelServices services, const NightVision& night, Editor editor, QObject* parent)
    : QObject(parent), m_services(services), m_night(night), m_editor(std::move(editor)) {}

EditorSkyNotes::~EditorSkyNotes() = default;

void EditorSkyNotes::Restore(const SavedFrame& saved) {
    // Stored directly and not through Change, so restoring a saved frame does not report an edit.
    m_saved = saved;
    // The NaN test has to come first, because clamp compares and would let NaN through. A saved
    // 1.7 becomes 1.0 and NaN becomes 0.7.
    m_saved.NotesDensity = std::isnan(saved.NotesDensity) ? 0.7 : std::clamp(saved.NotesDensity, 0.1, 1.0);
    m_saved.NotesTextSize = std::isnan(saved.NotesTextSize) ? 1.0 : std::clamp(saved.NotesTextSize, 0.5, 2.0);
    m_saved.NotesFont = EditorFrame::FontOrDefault(QString::fromStdString(saved.NotesFont),
                                                   PictureFrame::FirstFound(PictureFrame::SansFonts()))
                            .toStdString();
    // Colours are held as indices into the frame's colour list and turned back into hex when
    // written or drawn.
    m_markColour = ColourIndexOrIvory(saved.NotesMarkHex);
    m_textColour = ColourIndexOrIvory(saved.NotesTextHex);
    emit NotesObjectsChanged();
    emit NotesDensityChanged();
    emit NotesFontChanged();
    emit NotesTextSizeChanged();
    emit NotesMarkColourChanged();
    emit NotesTextColourChanged();
}

// Fills in just the notes' fields of the record and leaves the rest to others. Whether the notes
// are switched on is not among them.
void EditorSkyNotes::Write(SavedFrame& record) const {
    record.NotesObjects = m_saved.NotesObjects;
    record.NotesStars = m_saved.NotesStars;
    record.NotesConstellations = m_saved.NotesConstellations;
    record.NotesGrid = m_saved.NotesGrid;
    record.NotesCompass = m_saved.NotesCompass;
    record.NotesScaleBar = m_saved.NotesScaleBar;
    record.NotesDensity = m_saved.NotesDensity;
    record.NotesFont = m_saved.NotesFont;
    record.NotesTextSize = m_saved.NotesTextSize;
    record.NotesMarkHex = EditorFrame::HexOf(m_markColour);
    record.NotesTextHex = EditorFrame::HexOf(m_textColour);
    record.NotesByKind = m_saved.NotesByKind;
    record.NotesSpaced = m_saved.NotesSpaced;
}

std::optional<SkyNotes> EditorSkyNotes::NotesNow() const {
    // Switched on but not yet found also gives nothing, so no marks are drawn while a search is
    // running.
    if (!m_on || !m_sky) {
        return std::nullopt;
    }
    return SkyNotes{.Sky = *m_sky,
                    .ArcsecPerPixel = m_arcsecPerPixel,
                    .Objects = m_saved.NotesObjects,
                    .Stars = m_saved.NotesStars,
                    .Constellations = m_saved.NotesConstellations,
                    .Grid = m_saved.NotesGrid,
                    .Compass = m_saved.NotesCompass,
                    .ScaleBar = m_saved.NotesScaleBar,
                    .Density = m_saved.NotesDensity,
                    .Font = m_saved.NotesFont,
                    .TextSize = m_saved.NotesTextSize,
                    .MarkHex = EditorFrame::HexOf(m_markColour),
                    .TextHex = EditorFrame::HexOf(m_textColour),
                    .ByKind = m_saved.NotesByKind,
                    .SpacedNames = m_saved.NotesSpaced};
}

// Width and height must have been scaled alike, within one percent. A 6000 × 4000 solution fits
// 3000 × 2000 (0.5 and 0.5) but not 3000 × 1900, where 0.5 and 0.475 differ by more than 0.005.
// Sizes of zero are refused before the division.
bool EditorSkyNotes::Fits(const PlateSolution& solution, int width, int height) {
    if (solution.SensorWidth <= 0 || solution.SensorHeight <= 0) {
        return false;
    }
    const double across = static_cast<double>(width) / solution.SensorWidth;
    const double down = static_cast<double>(height) / solution.SensorHeight;
    return across * 0.01 > std::abs(across - down);
}

void EditorSkyNotes::PictureResized() {
    // Marks placed for the old size would name the wrong places: found again for the new one.
    ++m_generation;
    const bool had = m_sky.has_value();
    m_sky.reset();
    m_arcsecPerPixel = 0;
    // Cleared even while the notes are off, so that the next switching on searches again for the
    // new size.
    m_searched = false;
    // Reset here because a search still running is now outdated and returns without touching this
    // flag.
    m_searching = false;
    SetNote(QString());
    // With no marks found before, what is drawn stays the same and the editor need not hear of it.
    if (had) {
        m_editor.Changed();
    }
    if (m_on) {
        FindSkyAsync();
    }
}

void EditorSkyNotes::FindSkyAsync() {
    m_searched = true;
    ++m_searches;
    // Each search takes a new number, which makes the result of an earlier one outdated.
    const int generation = ++m_generation;
    // The shared pointer keeps this layer alive for the pool even if the editor replaces it
    // meanwhile.
    const std::shared_ptr<EditLayer> picture = m_editor.Picture();
    const QSize size(picture->Width(), picture->Height());
    std::optional<PlateSolution> plate;
    // The plate solution belongs to the picture as it was opened. At another size it may describe
    // other bounds, so the solver is asked instead.
    if (size == m_editor.OpeningSize && m_editor.Plate && m_editor.Plate->HasWcs() &&
        Fits(*m_editor.Plate, size.width(), size.height())) {
        plate = m_editor.Plate;
    }
    // Nothing can be searched without a plate or a solver. m_searched stays set, so switching off
    // and on does not try again until the picture is resized.
    if (!plate && (!m_editor.Solver || !m_editor.Solver->IsAvailable())) {
        SetNote(QString::fromUtf8(NoDatabaseNote));
        return;
    }
    if (!plate) {
        SetNote(QString::fromUtf8(FindingNote));
    }
    m_searching = true;
    // Lets the posted step find out whether this object is gone. The pool's part works on captured
    // values and leaves the members alone.
    std::weak_ptr<Alive> alive = m_alive;
    UiDispatcher& dispatcher = m_services.Dispatcher;
    m_services.Pool.RunShort([this, alive, &dispatcher, generation, picture, size, plate,
                              solver = m_editor.Solver] {
        std::optional<PlateSolution> solution = plate;
        std::optional<SkyAnnotations> sky;
        try {
            if (!solution) {
                std::vector<std::span<const float>> planes;
                for (const std::vector<float>& plane : picture->Planes()) {
                    planes.emplace_back(plane);
                }
                solution = solver->SolvePicture(planes, size.width(), size.height());
            }
            // A solution that cannot be annotated leaves the sky empty and ends with the same note
            // as no solution.
            if (solution && SkyAnnotations::CanAnnotate(*solution)) {
                sky = SkyAnnotations::Build(*solution);
            }
        } catch (const std::exception&) {
            // A solver or catalogue that fails ends the search as one that found nothing.
            sky.reset();
        }
        dispatcher.Post([this, alive, generation, solution, sky = std::move(sky), size]() mutable {
            // The order matters: the number is a member and may be read only once the object is
            // known to exist.
            if (alive.expired() || generation != m_generation) {
                return;
            }
            m_searching = false;
            if (!sky || !solution) {
                SetNote(QString::fromUtf8(NotFoundNote));
                return;
            }
            Found(*solution, std::move(*sky), size);
        });
    });
}

void EditorSkyNotes::Found(const PlateSolution& solution, SkyAnnotations sky, QSize picture) {
    // Sky and scale are both set before the editor is told, since it may ask for the notes at
    // once.
    m_sky = std::move(sky);
    m_arcsecPerPixel = ArcsecPerPixelOf(solution, picture.width());
    SetNote(PlaceNote(solution, picture.width(), picture.height()));
    m_editor.Changed();
}

double EditorSkyNotes::ArcsecPerPixelOf(const PlateSolution& solution, int width) {
    // The solution's scale is for sensor pixels. At 1.2 arcseconds and a 6000 pixel sensor, a
    // picture 3000 wide has 2.4 for each of its pixels.
    return solution.PixelScaleArcsec * solution.SensorWidth / width;
}

QString EditorSkyNotes::PlaceNote(const PlateSolution& solution, int width, int height) {
    const double scale = ArcsecPerPixelOf(solution, width);
    // Arcseconds to degrees: 3000 pixels at 2.4 make 7200 arcseconds, shown as 2.0°.
    const double across = width * scale / 3600;
    const double down = height * scale / 3600;
    return QStringLiteral("Centre ") + Ra(solution.RaDeg) + QStringLiteral(", ") + Dec(solution.DecDeg) +
           QStringLiteral(" \u00b7 ") + Fov(across) + QStringLiteral(" \u00d7 ") + Fov(down) +
           QStringLiteral(" \u00b7 ") + Decimals(scale, 0, 2) + QStringLiteral("\u2033 per pixel");
}

void EditorSkyNotes::SetNote(const QString& note) {
    if (m_note == note) {
        return;
    }
    m_note = note;
    emit AnnotateNoteChanged();
}

QString EditorSkyNotes::Ra(double degrees) {
    // The inner remainder keeps the sign of a negative angle; adding 24 and taking it again brings
    // the hours into 0 up to 24. -15 degrees becomes 23h 00m.
    const double hours = std::fmod(std::fmod(degrees / 15, 24) + 24, 24);
    int whole = static_cast<int>(hours);
    auto minutes = static_cast<int>(std::nearbyint((hours - whole) * 60));
    // Rounding can reach a full hour. 359.99 degrees is 23h and 59.96 minutes, which must read 0h
    // 00m and not 23h 60m.
    if (minutes == 60) {
        whole = (whole + 1) % 24;
        minutes = 0;
    }
    return QStringLiteral("RA %1h %2m").arg(whole).arg(minutes, 2, 10, QLatin1Char('0'));
}

QString EditorSkyNotes::Dec(double degrees) {
    // The sign is set aside and written separately, as whole degrees of 0 could not carry it: -0.5
    // reads −0° 30′.
    const double away = std::abs(degrees);
    int whole = static_cast<int>(away);
    auto minutes = static_cast<int>(std::nearbyint((away - whole) * 60));
    if (minutes == 60) {
        ++whole;
        minutes = 0;
    }
    return QStringLiteral("Dec %1%2\u00b0 %3\u2032")
        .arg(degrees < 0 ? QStringLiteral("\u2212") : QStringLiteral("+"))
        .arg(whole)
        .arg(minutes, 2, 10, QLatin1Char('0'));
}

QString EditorSkyNotes::Fov(double degrees) {
    if (degrees >= 1) {
        return Decimals(degrees, 1, 2) + QStringLiteral("\u00b0");
    }
    // Below one degree the field is given in whole arcminutes, so 0.75 reads 45′.
    return QLocale().toString(degrees * 60, 'f', 0) + QStringLiteral("\u2032");
}

void EditorSkyNotes::SetAnnotateOn(bool on) {
    Change(m_on, on, &EditorSkyNotes::AnnotateOnChanged);
}

void EditorSkyNotes::SetNotesObjects(bool on) {
    Change(m_saved.NotesObjects, on, &EditorSkyNotes::NotesObjectsChanged);
}

void EditorSkyNotes::SetNotesStars(bool on) {
    Change(m_saved.NotesStars, on, &EditorSkyNotes::NotesStarsChanged);
}

void EditorSkyNotes::SetNotesConstellations(bool on) {
    Change(m_saved.NotesConstellations, on, &EditorSkyNotes::NotesConstellationsChanged);
}

void EditorSkyNotes::SetNotesGrid(bool on) {
    Change(m_saved.NotesGrid, on, &EditorSkyNotes::NotesGridChanged);
}

void EditorSkyNotes::SetNotesCompass(bool on) {
    Change(m_saved.NotesCompass, on, &EditorSkyNotes::NotesCompassChanged);
}

void EditorSkyNotes::SetNotesScaleBar(bool on) {
    Change(m_saved.NotesScaleBar, on, &EditorSkyNotes::NotesScaleBarChanged);
}

void EditorSkyNotes::SetNotesDensity(double density) {
    Change(m_saved.NotesDensity, density, &EditorSkyNotes::NotesDensityChanged);
}

void EditorSkyNotes::SetNotesFont(const QString& font) {
    Change(m_saved.NotesFont, font.toStdString(), &EditorSkyNotes::NotesFontChanged);
}

void EditorSkyNotes::SetNotesTextSize(double size) {
    Change(m_saved.NotesTextSize, size, &EditorSkyNotes::NotesTextSizeChanged);
}

QVariantMap EditorSkyNotes::NotesMarkColour() const {
    return EditorFrame::ChoiceOf(m_markColour, m_night);
}

QVariantMap EditorSkyNotes::NotesTextColour() const {
    return EditorFrame::ChoiceOf(m_textColour, m_night);
}

void EditorSkyNotes::SetNotesMarkColourIndex(int index) {
    // An index outside the list goes to its nearest end, so -1 picks the first colour. The list
    // must not be empty, or the upper bound would fall below the lower one.
    Change(m_markColour, std::clamp<int>(index, 0, static_cast<int>(PictureFrame::Colours().size()) - 1),
           &EditorSkyNotes::NotesMarkColourChanged);
}

void EditorSkyNotes::SetNotesTextColourIndex(int index) {
    Change(m_textColour, std::clamp<int>(index, 0, static_cast<int>(PictureFrame::Colours().size()) - 1),
           &EditorSkyNotes::NotesTextColourChanged);
}

void EditorSkyNotes::SetNotesByKind(bool on) {
    Change(m_saved.NotesByKind, on, &EditorSkyNotes::NotesByKindChanged);
}

void EditorSkyNotes::SetNotesSpaced(bool on) {
    Change(m_saved.NotesSpaced, on, &EditorSkyNotes::NotesSpacedChanged);
}

QVariantList EditorSkyNotes::FrameColours() const {
    return EditorFrame::ChoicesOf(m_night);
}

QStringList EditorSkyNotes::FrameFonts() {
    return PictureFrame::Families();
}

// The same values that Restore puts in place of NaN, so the two must be changed together. Other
// names have no default here.
std::optional<double> EditorSkyNotes::DefaultOf(const QString& name) const {
    if (name == QLatin1String("NotesDensity")) {
        return 0.7;
    }
    if (name == QLatin1String("NotesTextSize")) {
        return 1.0;
    }
    return std::nullopt;
}

} // namespace halvorn::app
