#pragma once

#include "decorations/SkyNotes.h"
#include "settings/SavedFrame.h"
#include "sky/PlateSolution.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/ViewModelServices.h"

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace halvorn {
class EditLayer;
class PictureSolver;
} // namespace halvorn

namespace halvorn::app {

class NightVision;

// What the editor's annotations card binds: what the sky notes draw and how, the search for the picture's place on
// the sky (from the source's own solution while the picture keeps its opening size, else by solving the current
// picture), the note that reports it, and the notes drawn now. UI thread only; the solve runs on the pool.
class EditorSkyNotes : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool AnnotateOn READ AnnotateOn WRITE SetAnnotateOn NOTIFY AnnotateOnChanged)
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
    Q_PROPERTY(QVariantMap NotesMarkColour READ NotesMarkColour NOTIFY NotesMarkColourChanged)
    Q_PROPERTY(QVariantMap NotesTextColour READ NotesTextColour NOTIFY NotesTextColourChanged)
    Q_PROPERTY(int NotesMarkColourIndex READ NotesMarkColourIndex WRITE SetNotesMarkColourIndex NOTIFY
                   NotesMarkColourChanged)
    Q_PROPERTY(int NotesTextColourIndex READ NotesTextColourIndex WRITE SetNotesTextColourIndex NOTIFY
                   NotesTextColourChanged)
    Q_PROPERTY(bool NotesByKind READ NotesByKind WRITE SetNotesByKind NOTIFY NotesByKindChanged)
    Q_PROPERTY(bool NotesSpaced READ NotesSpaced WRITE SetNotesSpaced NOTIFY NotesSpacedChanged)
    Q_PROPERTY(QString AnnotateNote READ AnnotateNote NOTIFY AnnotateNoteChanged)
    Q_PROPERTY(bool HasSkyNotes READ HasSkyNotes NOTIFY AnnotateNoteChanged)
    Q_PROPERTY(QVariantList FrameColours READ FrameColours CONSTANT)
    Q_PROPERTY(QStringList FrameFonts READ FrameFonts CONSTANT)

public:
    static constexpr const char* NoDatabaseNote =
        "The star database is not installed, so the picture's place on the sky cannot be found. Install it in "
        "Settings.";
    static constexpr const char* FindingNote = "Finding where the picture is on the sky\u2026";
    static constexpr const char* NotFoundNote = "Could not find where the picture is on the sky.";

    // What the notes need of their editor: the current picture layer, its opening size and solution, a solver
    // (none: no star database), and the frame's redraw, which also saves the settings.
    struct Editor {
        std::function<std::shared_ptr<EditLayer>()> Picture;
        QSize OpeningSize;
        std::optional<PlateSolution> Plate;
        std::shared_ptr<const PictureSolver> Solver;
        std::function<void()> Changed;
    };

    EditorSkyNotes(ViewModelServices services, const NightVision& night, Editor editor, QObject* parent = nullptr);
    ~EditorSkyNotes() override;

    // Takes the saved record's note settings without redrawing; writes them into a record.
    void Restore(const SavedFrame& saved);
    void Write(SavedFrame& record) const;
    // The notes to draw now: none while off or before the picture's place is known.
    std::optional<SkyNotes> NotesNow() const;
    // The picture took another size: the annotations found no longer fit it; while on, the search runs again.
    void PictureResized();
    // Searches the sky (once an editor, or again after a resize) and waits for nothing.
    void FindSkyAsync();
    bool Searching() const { return m_searching; }
    int Searches() const { return m_searches; }
    const std::optional<SkyAnnotations>& Sky() const { return m_sky; }
    double ArcsecPerPixel() const { return m_arcsecPerPixel; }

    // "RA 5h 35m", "Dec −5° 23′", "1.25°" or "30′".
    static QString Ra(double degrees);
    static QString Dec(double degrees);
    static QString Fov(double degrees);
    // Arc seconds per pixel of a picture that wide placed by the solution, and the note that says where it lies:
    // "Centre RA 5h 35m, Dec −5° 23′ · 1.25° × 50′ · 1.5″ per pixel".
    static double ArcsecPerPixelOf(const PlateSolution& solution, int width);
    static QString PlaceNote(const PlateSolution& solution, int width, int height);
    // Whether a solution of another frame size maps onto a picture of this size: the scales agree within 1 %.
    static bool Fits(const PlateSolution& solution, int width, int height);

    bool AnnotateOn() const { return m_on; }
    void SetAnnotateOn(bool on);
    bool NotesObjects() const { return m_saved.NotesObjects; }
    void SetNotesObjects(bool on);
    bool NotesStars() const { return m_saved.NotesStars; }
    void SetNotesStars(bool on);
    bool NotesConstellations() const { return m_saved.NotesConstellations; }
    void SetNotesConstellations(bool on);
    bool NotesGrid() const { return m_saved.NotesGrid; }
    void SetNotesGrid(bool on);
    bool NotesCompass() const { return m_saved.NotesCompass; }
    void SetNotesCompass(bool on);
    bool NotesScaleBar() const { return m_saved.NotesScaleBar; }
    void SetNotesScaleBar(bool on);
    double NotesDensity() const { return m_saved.NotesDensity; }
    void SetNotesDensity(double density);
    QString NotesFont() const { return QString::fromStdString(m_saved.NotesFont); }
    void SetNotesFont(const QString& font);
    double NotesTextSize() const { return m_saved.NotesTextSize; }
    void SetNotesTextSize(double size);
    QVariantMap NotesMarkColour() const;
    QVariantMap NotesTextColour() const;
    int NotesMarkColourIndex() const { return m_markColour; }
    void SetNotesMarkColourIndex(int index);
    int NotesTextColourIndex() const { return m_textColour; }
    void SetNotesTextColourIndex(int index);
    bool NotesByKind() const { return m_saved.NotesByKind; }
    void SetNotesByKind(bool on);
    bool NotesSpaced() const { return m_saved.NotesSpaced; }
    void SetNotesSpaced(bool on);
    QString AnnotateNote() const { return m_note; }
    bool HasSkyNotes() const { return m_sky.has_value(); }
    QVariantList FrameColours() const;
    static QStringList FrameFonts();
    std::optional<double> DefaultOf(const QString& name) const override;

signals:
    void AnnotateOnChanged();
    void NotesObjectsChanged();
    void NotesStarsChanged();
    void NotesConstellationsChanged();
    void NotesGridChanged();
    void NotesCompassChanged();
    void NotesScaleBarChanged();
    void NotesDensityChanged();
    void NotesFontChanged();
    void NotesTextSizeChanged();
    void NotesMarkColourChanged();
    void NotesTextColourChanged();
    void NotesByKindChanged();
    void NotesSpacedChanged();
    void AnnotateNoteChanged();

private:
    struct Alive {};

    template <typename Value>
    void Change(Value& field, Value value, void (EditorSkyNotes::*notify)());
    void SetNote(const QString& note);
    void Found(const PlateSolution& solution, SkyAnnotations sky, QSize picture);

    ViewModelServices m_services;
    const NightVision& m_night;
    Editor m_editor;
    // The note switches, amounts, font and colours as the settings keep them.
    SavedFrame m_saved;
    bool m_on = false;
    int m_markColour = 7;
    int m_textColour = 7;
    bool m_searched = false;
    bool m_searching = false;
    int m_searches = 0;
    int m_generation = 0;
    std::optional<SkyAnnotations> m_sky;
    double m_arcsecPerPixel = 0;
    QString m_note;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

} // namespace halvorn::app
