/*
 * Holds the choices for the frame, logo and sky notes drawn around a picture, and turns them into
 * an overlay image in the background. Setters go through Change, which stores the value, saves and
 * redraws by way of FrameChanged, and then sends the signal. A new style first brings its own
 * colours, alignment and spacing. While m_loading is set, values are stored and signalled but
 * nothing is saved or drawn, so several fields can change as one. RenderFrameAsync numbers the
 * drawings with m_generation, and a result overtaken by a newer request is dropped.
 */
#include "viewmodels/editor/EditorFrame.h"

#include "decorations/PictureFrame.h"
#include "services/NightVision.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorSkyNotes.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

namespace halvorn::app {
namespace {

// What an editor without a chosen colour draws: the first style's own.
constexpr const char* FallbackFrameHex = "0A0A0C";
constexpr const char* FallbackLineHex = "C9A55C";
constexpr const char* FallbackTextHex = "F3EEE2";

// Compares the enum member's name, which Save writes, not the name shown to the user. InitFrame
// needs the -1 to tell an unknown style from the first one.
int StyleIndexOf(const std::string& name) {
    const auto styles = PictureFrame::Styles();
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (name == MemberName(styles[i].Style)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Matches the member name as StyleIndexOf does; InitFrame turns the -1 into the first place.
int PlaceIndexOf(const std::string& name) {
    const auto places = PictureFrame::LogoPlaces();
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (name == MemberName(places[i].Place)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// An index outside the table is held to its nearest end: 40 in a table of 12 gives entry 11. The
// table must not be empty, or clamp's upper bound would fall below its lower one.
std::string HexAt(int index) {
    const auto colours = PictureFrame::Colours();
    return colours[static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(colours.size()) - 1))].Hex;
}

// With the error_code overload a path that cannot be examined counts as missing instead of
// throwing. A folder is not accepted either.
bool FileExists(const QString& path) {
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(path.toStdString(), error);
}

} // namespace

// An equal value ends here, without a signal, a save or a drawing. Otherwise the field is stored
// first, so the drawing and the signal's receivers see the new value.
template <typename Value>
void EditorFrame::Change(Value& field, Value value, void (EditorFrame::*notify)()) {
    if (field == value) {
        return;
    }
    field = std::move(value);
    // The style takes its own path because OnFrameStyleIndexChanged calls FrameChanged itself,
    // after loading the style's defaults; calling both would draw twice.
    if (notify == &EditorFrame::FrameStyleIndexChanged) {
        OnFrameStyleIndexChanged();
    } else {
        FrameChanged();
    }
    // Sent while m_loading is set too, so bound controls follow the values InitFrame loads.
    emit(this->*notify)();
}

EditorFrame::EditorFrame(ViewModelServices services, SettingsSaver& saver, const NightVision& night, Editor editor,
                         QObject* parent)
    : QObject(parent), m_services(services), m_saver(saver), m_night(night), m_editor(std::move(editor)) {}

EditorFrame::~EditorFrame() = default;

QStringList EditorFrame::FrameStyleNames() {
    // The order is that of PictureFrame::Styles, because m_styleIndex is an index into that table.
    QStringList names;
    for (const PictureFrame::NamedStyle& style : PictureFrame::Styles()) {
        names.push_back(QString::fromUtf8(style.Name));
    }
    return names;
}

QStringList EditorFrame::FrameFonts() {
    return PictureFrame::Families();
}

QStringList EditorFrame::FrameAlignments() {
    // The position is the stored alignment: 0 is left, 1 center and 2 right, the range InitFrame
    // clamps to.
    return {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
}

QStringList EditorFrame::LogoPlaceNames() {
    QStringList names;
    for (const PictureFrame::NamedPlace& place : PictureFrame::LogoPlaces()) {
        names.push_back(QString::fromUtf8(place.Name));
    }
    return names;
}

std::string EditorFrame::HexOf(int index) {
    return HexAt(index);
}

QVariantMap EditorFrame::ChoiceOf(int index, const NightVision& night) {
    const auto colours = PictureFrame::Colours();
    const PictureFrame::NamedColour& colour =
        colours[static_cast<std::size_t>(std::clamp<int>(index, 0, static_cast<int>(colours.size()) - 1))];
    // Only the swatch goes through night vision. Hex stays the true colour, so that a choice read
    // back by IndexOfChoice still matches the table.
    const QColor swatch = night.Map(PictureFrame::ColourOf(colour.Hex, 255));
    return {{QStringLiteral("Name"), QString::fromUtf8(colour.Name)},
            {QStringLiteral("Hex"), QString::fromUtf8(colour.Hex)},
            {QStringLiteral("Swatch"), swatch}};
}

QVariantList EditorFrame::ChoicesOf(const NightVision& night) {
    QVariantList choices;
    for (int i = 0; i < static_cast<int>(PictureFrame::Colours().size()); ++i) {
        choices.push_back(ChoiceOf(i, night));
    }
    return choices;
}

QVariantList EditorFrame::FrameColours() const {
    return ChoicesOf(m_night);
}

// Expects the digits without a leading "#". An unknown colour falls back to the first entry, where
// IndexOfChoice reports that there is no match.
int EditorFrame::ColourIndexOf(const QString& hex) {
    const auto colours = PictureFrame::Colours();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (hex.compare(QString::fromUtf8(colours[i].Hex), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

// Accepts a map as ChoiceOf builds it, a colour's name, or its hex digits with or without "#", all
// in either case. Names are tried before hex digits.
std::optional<int> EditorFrame::IndexOfChoice(const QVariant& choice) {
    const QString text = choice.typeId() == QMetaType::QVariantMap
                             ? choice.toMap().value(QStringLiteral("Hex")).toString()
                             : choice.toString();
    const auto colours = PictureFrame::Colours();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (text.compare(QString::fromUtf8(colours[i].Name), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    QString hex = text;
    if (hex.startsWith(QLatin1Char('#'))) {
        hex.remove(0, 1);
    }
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (hex.compare(QString::fromUtf8(colours[i].Hex), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// The name must match a known family exactly, case included; an empty or unknown one gives the
// fallback.
QString EditorFrame::FontOrDefault(const QString& name, const QString& fallback) {
    return !name.isEmpty() && PictureFrame::Families().contains(name, Qt::CaseSensitive) ? name : fallback;
}

void EditorFrame::SetFrameOn(bool on) {
    Change(m_frameOn, on, &EditorFrame::FrameOnChanged);
}

void EditorFrame::SetFrameStyleIndex(int index) {
    // Stored as given; FrameStyleChosen holds it to the table when it is read.
    Change(m_styleIndex, index, &EditorFrame::FrameStyleIndexChanged);
}

FrameStyle EditorFrame::FrameStyleChosen() const {
    const auto styles = PictureFrame::Styles();
    return styles[static_cast<std::size_t>(std::clamp<int>(m_styleIndex, 0, static_cast<int>(styles.size()) - 1))]
        .Style;
}

void EditorFrame::SetFrameTitle(const QString& title) {
    Change(m_title, title, &EditorFrame::FrameTitleChanged);
}

void EditorFrame::SetFrameSubtitle(const QString& subtitle) {
    Change(m_subtitle, subtitle, &EditorFrame::FrameSubtitleChanged);
}

void EditorFrame::SetFrameTitleFont(const QString& font) {
    Change(m_titleFont, font, &EditorFrame::FrameTitleFontChanged);
}

void EditorFrame::SetFrameSubtitleFont(const QString& font) {
    Change(m_subtitleFont, font, &EditorFrame::FrameSubtitleFontChanged);
}

void EditorFrame::SetFrameTextSize(double size) {
    Change(m_textSize, size, &EditorFrame::FrameTextSizeChanged);
}

void EditorFrame::SetFrameBorder(double border) {
    Change(m_border, border, &EditorFrame::FrameBorderChanged);
}

void EditorFrame::SetFrameAlign(int align) {
    Change(m_align, align, &EditorFrame::FrameAlignChanged);
}

void EditorFrame::SetFrameSpaced(bool spaced) {
    Change(m_spaced, spaced, &EditorFrame::FrameSpacedChanged);
}

void EditorFrame::SetFrameColourIndex(int index) {
    // Clamped before the comparison in Change, so an index past the end changes nothing when the
    // last colour is already chosen.
    Change(m_frameColour, std::clamp<int>(index, 0, static_cast<int>(PictureFrame::Colours().size()) - 1),
           &EditorFrame::FrameColourChanged);
}

void EditorFrame::SetFrameLineColourIndex(int index) {
    Change(m_lineColour, std::clamp<int>(index, 0, static_cast<int>(PictureFrame::Colours().size()) - 1),
           &EditorFrame::FrameLineColourChanged);
}

void EditorFrame::SetFrameTextColourIndex(int index) {
    Change(m_textColour, std::clamp<int>(index, 0, static_cast<int>(PictureFrame::Colours().size()) - 1),
           &EditorFrame::FrameTextColourChanged);
}

void EditorFrame::SetLogoOn(bool on) {
    Change(m_logoOn, on, &EditorFrame::LogoOnChanged);
}

void EditorFrame::SetLogoPath(const QString& path) {
    Change(m_logoPath, path, &EditorFrame::LogoPathChanged);
}

void EditorFrame::SetLogoPlaceIndex(int index) {
    Change(m_logoPlace, index, &EditorFrame::LogoPlaceIndexChanged);
}

void EditorFrame::SetLogoSize(double size) {
    Change(m_logoSize, size, &EditorFrame::LogoSizeChanged);
}

void EditorFrame::SetLogoOpacity(double opacity) {
    Change(m_logoOpacity, opacity, &EditorFrame::LogoOpacityChanged);
}

// A name without a default gives nullopt, so a caller can tell that from a default of zero.
std::optional<double> EditorFrame::DefaultOf(const QString& name) const {
    if (name == QLatin1String("FrameTextSize") || name == QLatin1String("FrameBorder")) {
        return 1.0;
    }
    if (name == QLatin1String("LogoSize")) {
        return 10.0;
    }
    if (name == QLatin1String("LogoOpacity")) {
        return 0.9;
    }
    return std::nullopt;
}

QString EditorFrame::LogoFileName() const {
    return m_logoPath.isEmpty() ? QStringLiteral("No file chosen") : QFileInfo(m_logoPath).fileName();
}

// Empty while the logo is off or has no file, so switching it on before choosing a file draws
// nothing.
std::optional<FrameLogo> EditorFrame::LogoNow() const {
    if (!m_logoOn || m_logoPath.isEmpty()) {
        return std::nullopt;
    }
    const auto places = PictureFrame::LogoPlaces();
    return FrameLogo{
        .Path = m_logoPath.toStdString(),
        .Place = places[static_cast<std::size_t>(std::clamp<int>(m_logoPlace, 0, static_cast<int>(places.size()) - 1))]
                     .Place,
        .Size = m_logoSize,
        .Opacity = m_logoOpacity};
}

// Has three outcomes: the full look with the frame on, a bare look when the frame is off but a
// logo or notes remain, and nullopt when there is nothing to draw, which makes RenderFrameAsync
// clear the overlay.
std::optional<FrameLook> EditorFrame::FrameLookNow() const {
    std::optional<FrameLogo> logo = LogoNow();
    std::optional<SkyNotes> notes = m_notes != nullptr ? m_notes->NotesNow() : std::nullopt;
    if (!m_frameOn) {
        if (!logo && !notes) {
            return std::nullopt;
        }
        // The logo alone: no frame, no text, no keyline.
        return FrameLook{.Style = FrameStyle::Overlay,
                         .FrameHex = "000000",
                         .LineHex = "FFFFFF",
                         .TextHex = "FFFFFF",
                         .TextSize = 1,
                         .BorderWidth = 0,
                         .Align = 0,
                         .SpacedTitle = false,
                         .Notes = std::move(notes),
                         .Logo = std::move(logo)};
    }
    return FrameLook{.Style = FrameStyleChosen(),
                     .Title = m_title.toStdString(),
                     .Subtitle = m_subtitle.toStdString(),
                     .TitleFont = m_titleFont.toStdString(),
                     .SubtitleFont = m_subtitleFont.toStdString(),
                     .FrameHex = HexAt(m_frameColour),
                     .LineHex = HexAt(m_lineColour),
                     .TextHex = HexAt(m_textColour),
                     .TextSize = m_textSize,
                     .BorderWidth = m_border,
                     .Align = m_align,
                     .SpacedTitle = m_spaced,
                     .Notes = std::move(notes),
                     .Logo = std::move(logo)};
}

// Loads the saved choices, or the defaults of SavedFrame if none were saved. It neither saves nor
// draws; that takes a later Redraw or change.
void EditorFrame::InitFrame(const QString& editorTitle) {
    m_loading = true;
    // Clears the flag on leaving the function, by an exception too; a flag left set would stop
    // later changes from being saved and drawn.
    struct Cleared {
        bool& Flag;
        ~Cleared() { Flag = false; }
    } cleared{m_loading};
    const SavedFrame saved = m_saver.Settings().Frame.value_or(SavedFrame{});
    if (m_notes != nullptr) {
        m_notes->Restore(saved);
    }
    // Stays -1 for an unknown style name. The first style is then used, and the branch below takes
    // its defaults instead of the saved colours, alignment and spacing.
    const int index = StyleIndexOf(saved.Style);
    SetFrameStyleIndex(std::max(0, index));
    const PictureFrame::StyleDefaults defaults = PictureFrame::DefaultsOf(FrameStyleChosen());
    // The title is the part before the first spaced middle dot: "M 31 · stacked" gives "M 31".
    // Without a dot the whole text is used.
    const qsizetype dot = editorTitle.indexOf(QStringLiteral(" \u00b7 "));
    SetFrameTitle((dot < 0 ? editorTitle : editorTitle.left(dot)).trimmed());
    // A saved font that is not among the known families is replaced by the first serif found, and
    // the subtitle's by the first sans.
    SetFrameTitleFont(FontOrDefault(QString::fromStdString(saved.TitleFont),
                                    PictureFrame::FirstFound(PictureFrame::SerifFonts())));
    SetFrameSubtitleFont(FontOrDefault(QString::fromStdString(saved.SubtitleFont),
                                       PictureFrame::FirstFound(PictureFrame::SansFonts())));
    // Saved numbers are held to their ranges, so a stored text size of 3.0 loads as 2.0.
    SetFrameTextSize(std::clamp(saved.TextSize, 0.5, 2.0));
    SetFrameBorder(std::clamp(saved.BorderWidth, 0.0, 2.5));
    if (index >= 0) {
        SetFrameAlign(std::clamp(saved.Align, 0, 2));
        SetFrameSpaced(saved.SpacedTitle);
        SetFrameColourIndex(ColourIndexOf(QString::fromStdString(saved.FrameHex)));
        SetFrameLineColourIndex(ColourIndexOf(QString::fromStdString(saved.LineHex)));
        SetFrameTextColourIndex(ColourIndexOf(QString::fromStdString(saved.TextHex)));
    } else {
        SetFrameAlign(defaults.Align);
        SetFrameSpaced(defaults.SpacedTitle);
        SetFrameColourIndex(ColourIndexOf(QString::fromStdString(defaults.FrameHex)));
        SetFrameLineColourIndex(ColourIndexOf(QString::fromStdString(defaults.LineHex)));
        SetFrameTextColourIndex(ColourIndexOf(QString::fromStdString(defaults.TextHex)));
    }
    const QString logo = QString::fromStdString(saved.LogoPath);
    // A logo file that is gone leaves the path empty. The path has to be set before the next line,
    // which switches the logo on only if there is one.
    SetLogoPath(FileExists(logo) ? logo : QString());
    SetLogoOn(saved.LogoOn && !m_logoPath.isEmpty());
    SetLogoPlaceIndex(std::max(0, PlaceIndexOf(saved.LogoPlace)));
    SetLogoSize(std::clamp(saved.LogoSize, 2.0, 30.0));
    SetLogoOpacity(std::clamp(saved.LogoOpacity, 0.1, 1.0));
}

void EditorFrame::OnFrameStyleIndexChanged() {
    // InitFrame sets the colours, alignment and spacing itself, and loading the style's defaults
    // here would do that work twice.
    if (m_loading) {
        return;
    }
    const PictureFrame::StyleDefaults defaults = PictureFrame::DefaultsOf(FrameStyleChosen());
    // Keeps the five setters below from saving and drawing one by one; the FrameChanged at the end
    // does both once for all of them.
    m_loading = true;
    SetFrameColourIndex(ColourIndexOf(QString::fromStdString(defaults.FrameHex)));
    SetFrameLineColourIndex(ColourIndexOf(QString::fromStdString(defaults.LineHex)));
    SetFrameTextColourIndex(ColourIndexOf(QString::fromStdString(defaults.TextHex)));
    SetFrameAlign(defaults.Align);
    SetFrameSpaced(defaults.SpacedTitle);
    m_loading = false;
    FrameChanged();
}

void EditorFrame::FrameChanged() {
    if (m_loading) {
        return;
    }
    const std::optional<FrameLook> look = FrameLookNow();
    // Skips saving while the logo is on but nothing can be drawn, as with the frame and notes off
    // and no logo file. With the logo off an empty look is saved, so that switching it off is
    // remembered.
    if (look || !m_logoOn) {
        Save();
    }
    RenderFrameAsync(look);
}

// Starts from the record already saved, so fields not written here keep their values. The frame's
// on state, title and subtitle are not written; InitFrame takes the title from the editor's.
void EditorFrame::Save() {
    SavedFrame record = m_saver.Settings().Frame.value_or(SavedFrame{});
    if (m_notes != nullptr) {
        m_notes->Write(record);
    }
    record.Style = MemberName(FrameStyleChosen());
    record.TitleFont = m_titleFont.toStdString();
    record.SubtitleFont = m_subtitleFont.toStdString();
    record.FrameHex = HexAt(m_frameColour);
    record.LineHex = HexAt(m_lineColour);
    record.TextHex = HexAt(m_textColour);
    record.TextSize = m_textSize;
    record.BorderWidth = m_border;
    record.Align = m_align;
    record.SpacedTitle = m_spaced;
    record.LogoOn = m_logoOn;
    record.LogoPath = m_logoPath.toStdString();
    const auto places = PictureFrame::LogoPlaces();
    record.LogoPlace = MemberName(
        places[static_cast<std::size_t>(std::clamp<int>(m_logoPlace, 0, static_cast<int>(places.size()) - 1))].Place);
    record.LogoSize = m_logoSize;
    record.LogoOpacity = m_logoOpacity;
    m_saver.Settings().Frame = record;
    m_saver.Request();
}

void EditorFrame::SetLogo(const QString& path) {
    // The file is tried before anything is set, so an unreadable one leaves the present logo as it
    // is and gives an error status.
    if (!PictureFrame::LogoImage(path.toStdString())) {
        m_editor.SetStatus(QStringLiteral("Could not read %1 as a picture (PNG, JPG or WebP).")
                               .arg(QFileInfo(path).fileName()),
                           true);
        return;
    }
    // Path and switch change together, for one save and one drawing. FrameChanged follows even if
    // both already had these values, so choosing the same file again redraws it.
    m_loading = true;
    SetLogoPath(path);
    SetLogoOn(true);
    m_loading = false;
    FrameChanged();
}

// Draws the present choices again without saving them, unlike FrameChanged.
void EditorFrame::Redraw() {
    RenderFrameAsync(FrameLookNow());
}

void EditorFrame::RenderFrameAsync(const std::optional<FrameLook>& look) {
    // Raised before the empty case, so clearing also overtakes a drawing under way: if 5 is
    // running and the frame is switched off, the count becomes 6 and the result of 5 is dropped.
    const int generation = ++m_generation;
    if (!look) {
        SetOverlay(QImage(), FrameMargins{}, QString());
        return;
    }
    const QSize picture = m_editor.PictureSize();
    ++m_pending;
    // Lets the posted step find out whether this object still exists. The check holds only if the
    // object is destroyed on the thread that runs the dispatcher's steps.
    std::weak_ptr<Alive> alive = m_alive;
    UiDispatcher& dispatcher = m_services.Dispatcher;
    // The work uses its own copies of the look and size and passes this on without reading its
    // fields, as they may change or go away meanwhile.
    m_services.Pool.RunShort([look = *look, picture, generation, alive, &dispatcher, this] {
        std::optional<PictureFrame::Overlay> overlay;
        QString failure;
        // These errors become text for the posted step, because the status belongs to the editor
        // and is not set from the pool.
        try {
            overlay = PictureFrame::RenderOverlay(look, picture.width(), picture.height(), OverlaySide);
        } catch (const std::invalid_argument& error) {
            failure = QString::fromStdString(error.what());
        } catch (const std::logic_error& error) {
            failure = QString::fromStdString(error.what());
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("there is not enough memory.");
        }
        dispatcher.Post([overlay = std::move(overlay), failure, picture, generation, alive, this]() mutable {
            // Has to come first: after it the step touches members, m_pending included.
            if (alive.expired()) {
                return;
            }
            // Counted down before the generation check, since overtaken drawings were counted up
            // as well.
            --m_pending;
            if (generation != m_generation) {
                return;
            }
            if (!overlay) {
                m_editor.SetStatus(QStringLiteral("Could not draw the frame: ") + failure, true);
                return;
            }
            ShowOverlay(std::move(overlay->Pixels), overlay->Margins, picture);
        });
    });
}

void EditorFrame::ShowOverlay(QImage overlay, const FrameMargins& margins, QSize picture) {
    if (m_night.Enabled()) {
        // The byte count covers any padding at the row ends, so the copy out and the copy back use
        // the same layout. The smaller of the two sizes limits the copy back.
        const auto bytes = static_cast<std::size_t>(overlay.sizeInBytes());
        auto pixels = std::make_shared<std::vector<std::uint8_t>>(overlay.constBits(), overlay.constBits() + bytes);
        const NightVision::Bgra mapped = m_night.MapBgra(pixels);
        std::memcpy(overlay.bits(), mapped->data(), std::min(bytes, mapped->size()));
    }
    // 3780 dots per metre is about 96 dots per inch: 3780 × 0.0254 = 96.01.
    overlay.setDotsPerMeterX(3780);
    overlay.setDotsPerMeterY(3780);
    // The size is the picture's plus its margins, with fractions cut off: a width of 6000 with
    // margins of 150.5 and 150.2 gives 6300.
    const QString size = QStringLiteral("Saved at %1 \u00d7 %2")
                             .arg(static_cast<qint64>(picture.width() + margins.Left + margins.Right))
                             .arg(static_cast<qint64>(picture.height() + margins.Top + margins.Bottom));
    ++m_shown;
    SetOverlay(std::move(overlay), margins, size);
}

void EditorFrame::SetOverlay(QImage overlay, const FrameMargins& margins, const QString& sizeText) {
    m_overlay = std::move(overlay);
    // Sent for any new image without comparing pixels, while the margins and the size text are
    // signalled only when they differ.
    emit FrameOverlayChanged();
    if (m_margin != margins) {
        m_margin = margins;
        emit FrameMarginChanged();
    }
    if (m_sizeText != sizeText) {
        m_sizeText = sizeText;
        emit FrameSizeTextChanged();
    }
}

QList<double> EditorFrame::FrameMarginList() const {
    // Readers rely on the order left, top, right, bottom.
    return {m_margin.Left, m_margin.Top, m_margin.Right, m_margin.Bottom};
}

} // namespace halvorn::app
