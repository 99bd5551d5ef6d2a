#pragma once

#include "decorations/FrameLook.h"
#include "decorations/FrameMargins.h"
#include "settings/SavedFrame.h"
#include "viewmodels/common/IDefaultValues.h"
#include "viewmodels/common/ViewModelServices.h"

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace halvorn::app {

class EditorSkyNotes;
class NightVision;
class SettingsSaver;

// The editor's frame and logo settings as the Frame tab binds them: the lists they choose from, the look they make
// (drawn on saved and copied pictures), the record in the settings file that seeds the next editor, and the preview
// of the decoration drawn in the background for the canvas. Colour choices are {Name, Hex, Swatch} maps; a setter
// takes one, a name or a hex. UI thread only.
class EditorFrame : public QObject, public IDefaultValues {
    Q_OBJECT
    Q_PROPERTY(bool FrameOn READ FrameOn WRITE SetFrameOn NOTIFY FrameOnChanged)
    Q_PROPERTY(int FrameStyleIndex READ FrameStyleIndex WRITE SetFrameStyleIndex NOTIFY FrameStyleIndexChanged)
    Q_PROPERTY(QString FrameTitle READ FrameTitle WRITE SetFrameTitle NOTIFY FrameTitleChanged)
    Q_PROPERTY(QString FrameSubtitle READ FrameSubtitle WRITE SetFrameSubtitle NOTIFY FrameSubtitleChanged)
    Q_PROPERTY(QString FrameTitleFont READ FrameTitleFont WRITE SetFrameTitleFont NOTIFY FrameTitleFontChanged)
    Q_PROPERTY(QString FrameSubtitleFont READ FrameSubtitleFont WRITE SetFrameSubtitleFont NOTIFY
                   FrameSubtitleFontChanged)
    Q_PROPERTY(double FrameTextSize READ FrameTextSize WRITE SetFrameTextSize NOTIFY FrameTextSizeChanged)
    Q_PROPERTY(double FrameBorder READ FrameBorder WRITE SetFrameBorder NOTIFY FrameBorderChanged)
    Q_PROPERTY(int FrameAlign READ FrameAlign WRITE SetFrameAlign NOTIFY FrameAlignChanged)
    Q_PROPERTY(bool FrameSpaced READ FrameSpaced WRITE SetFrameSpaced NOTIFY FrameSpacedChanged)
    Q_PROPERTY(QVariantMap FrameColour READ FrameColour WRITE SetFrameColour NOTIFY FrameColourChanged)
    Q_PROPERTY(QVariantMap FrameLineColour READ FrameLineColour WRITE SetFrameLineColour NOTIFY FrameLineColourChanged)
    Q_PROPERTY(QVariantMap FrameTextColour READ FrameTextColour WRITE SetFrameTextColour NOTIFY FrameTextColourChanged)
    Q_PROPERTY(int FrameColourIndex READ FrameColourIndex WRITE SetFrameColourIndex NOTIFY FrameColourChanged)
    Q_PROPERTY(int FrameLineColourIndex READ FrameLineColourIndex WRITE SetFrameLineColourIndex NOTIFY
                   FrameLineColourChanged)
    Q_PROPERTY(int FrameTextColourIndex READ FrameTextColourIndex WRITE SetFrameTextColourIndex NOTIFY
                   FrameTextColourChanged)
    Q_PROPERTY(bool LogoOn READ LogoOn WRITE SetLogoOn NOTIFY LogoOnChanged)
    Q_PROPERTY(QString LogoPath READ LogoPath WRITE SetLogoPath NOTIFY LogoPathChanged)
    Q_PROPERTY(int LogoPlaceIndex READ LogoPlaceIndex WRITE SetLogoPlaceIndex NOTIFY LogoPlaceIndexChanged)
    Q_PROPERTY(double LogoSize READ LogoSize WRITE SetLogoSize NOTIFY LogoSizeChanged)
    Q_PROPERTY(double LogoOpacity READ LogoOpacity WRITE SetLogoOpacity NOTIFY LogoOpacityChanged)
    Q_PROPERTY(QString LogoFileName READ LogoFileName NOTIFY LogoPathChanged)
    Q_PROPERTY(bool HasLogoFile READ HasLogoFile NOTIFY LogoPathChanged)
    Q_PROPERTY(QStringList FrameStyleNames READ FrameStyleNames CONSTANT)
    Q_PROPERTY(QStringList FrameFonts READ FrameFonts CONSTANT)
    Q_PROPERTY(QStringList FrameAlignments READ FrameAlignments CONSTANT)
    Q_PROPERTY(QVariantList FrameColours READ FrameColours CONSTANT)
    Q_PROPERTY(QStringList LogoPlaceNames READ LogoPlaceNames CONSTANT)
    Q_PROPERTY(QImage FrameOverlay READ FrameOverlay NOTIFY FrameOverlayChanged)
    Q_PROPERTY(QMarginsF FrameMargin READ FrameMarginBox NOTIFY FrameMarginChanged)
    Q_PROPERTY(QString FrameSizeText READ FrameSizeText NOTIFY FrameSizeTextChanged)

public:
    // The preview's longer side at most.
    static constexpr int OverlaySide = 2400;

    // What the frame needs of its editor: the picture's size now, and the status line.
    struct Editor {
        std::function<QSize()> PictureSize;
        std::function<void(const QString&, bool)> SetStatus;
    };

    EditorFrame(ViewModelServices services, SettingsSaver& saver, const NightVision& night, Editor editor,
                QObject* parent = nullptr);
    ~EditorFrame() override;

    // Restores the settings from the saved record (the title from the editor's, up to its first " · ") without
    // saving or drawing in between.
    void InitFrame(const QString& editorTitle);
    // What is drawn now: none with the frame off and no logo.
    std::optional<FrameLook> FrameLookNow() const;
    // Draws the preview again for the current look, as a new picture size needs.
    void Redraw();
    // The sky notes drawn with the frame, whose settings are kept in the same record.
    void SetNotes(EditorSkyNotes* notes) { m_notes = notes; }
    // A note setting changed or the notes were found: saved and drawn like a frame setting.
    void NotesChanged() { FrameChanged(); }
    // A logo file chosen by the user: a readable one becomes the logo and is switched on.
    Q_INVOKABLE void SetLogo(const QString& path);
    // The logo picker's choice.
    Q_INVOKABLE void SetLogoFile(const QUrl& file) { SetLogo(file.toLocalFile()); }
    // What the card's sliders go back to on a double click.
    std::optional<double> DefaultOf(const QString& name) const override;

    bool FrameOn() const { return m_frameOn; }
    void SetFrameOn(bool on);
    int FrameStyleIndex() const { return m_styleIndex; }
    void SetFrameStyleIndex(int index);
    FrameStyle FrameStyleChosen() const;
    QString FrameTitle() const { return m_title; }
    void SetFrameTitle(const QString& title);
    QString FrameSubtitle() const { return m_subtitle; }
    void SetFrameSubtitle(const QString& subtitle);
    QString FrameTitleFont() const { return m_titleFont; }
    void SetFrameTitleFont(const QString& font);
    QString FrameSubtitleFont() const { return m_subtitleFont; }
    void SetFrameSubtitleFont(const QString& font);
    double FrameTextSize() const { return m_textSize; }
    void SetFrameTextSize(double size);
    double FrameBorder() const { return m_border; }
    void SetFrameBorder(double border);
    int FrameAlign() const { return m_align; }
    void SetFrameAlign(int align);
    bool FrameSpaced() const { return m_spaced; }
    void SetFrameSpaced(bool spaced);
    QVariantMap FrameColour() const { return ChoiceAt(m_frameColour); }
    void SetFrameColour(const QVariant& choice) { SetChoice(choice, &EditorFrame::SetFrameColourIndex); }
    QVariantMap FrameLineColour() const { return ChoiceAt(m_lineColour); }
    void SetFrameLineColour(const QVariant& choice) { SetChoice(choice, &EditorFrame::SetFrameLineColourIndex); }
    QVariantMap FrameTextColour() const { return ChoiceAt(m_textColour); }
    void SetFrameTextColour(const QVariant& choice) { SetChoice(choice, &EditorFrame::SetFrameTextColourIndex); }
    int FrameColourIndex() const { return m_frameColour; }
    void SetFrameColourIndex(int index);
    int FrameLineColourIndex() const { return m_lineColour; }
    void SetFrameLineColourIndex(int index);
    int FrameTextColourIndex() const { return m_textColour; }
    void SetFrameTextColourIndex(int index);
    bool LogoOn() const { return m_logoOn; }
    void SetLogoOn(bool on);
    QString LogoPath() const { return m_logoPath; }
    void SetLogoPath(const QString& path);
    int LogoPlaceIndex() const { return m_logoPlace; }
    void SetLogoPlaceIndex(int index);
    double LogoSize() const { return m_logoSize; }
    void SetLogoSize(double size);
    double LogoOpacity() const { return m_logoOpacity; }
    void SetLogoOpacity(double opacity);
    QString LogoFileName() const;
    bool HasLogoFile() const { return !m_logoPath.isEmpty(); }
    std::optional<FrameLogo> LogoNow() const;

    static QStringList FrameStyleNames();
    static QStringList FrameFonts();
    static QStringList FrameAlignments();
    QVariantList FrameColours() const;
    static QStringList LogoPlaceNames();
    // The {Name, Hex, Swatch} record of a colour of the list, its swatch as the screen shows it.
    static QVariantMap ChoiceOf(int index, const NightVision& night);
    static QVariantList ChoicesOf(const NightVision& night);
    // The list's index of a colour by its name or hex (case ignored; a record by its hex); none for another.
    static std::optional<int> IndexOfChoice(const QVariant& choice);
    // The hex of a colour of the list.
    static std::string HexOf(int index);
    // The colour choice of a hex (case ignored), else the first, "Black".
    static int ColourIndexOf(const QString& hex);
    // The name when installed exactly, else the fallback.
    static QString FontOrDefault(const QString& name, const QString& fallback);

    const QImage& FrameOverlay() const { return m_overlay; }
    const FrameMargins& FrameMargin() const { return m_margin; }
    QList<double> FrameMarginList() const;
    QMarginsF FrameMarginBox() const { return {m_margin.Left, m_margin.Top, m_margin.Right, m_margin.Bottom}; }
    QString FrameSizeText() const { return m_sizeText; }
    // Preview renders asked for and not yet back, and those shown, for the driver's waits and checks.
    int OverlaysPending() const { return m_pending; }
    int OverlaysShown() const { return m_shown; }

signals:
    void FrameOnChanged();
    void FrameStyleIndexChanged();
    void FrameTitleChanged();
    void FrameSubtitleChanged();
    void FrameTitleFontChanged();
    void FrameSubtitleFontChanged();
    void FrameTextSizeChanged();
    void FrameBorderChanged();
    void FrameAlignChanged();
    void FrameSpacedChanged();
    void FrameColourChanged();
    void FrameLineColourChanged();
    void FrameTextColourChanged();
    void LogoOnChanged();
    void LogoPathChanged();
    void LogoPlaceIndexChanged();
    void LogoSizeChanged();
    void LogoOpacityChanged();
    void FrameOverlayChanged();
    void FrameMarginChanged();
    void FrameSizeTextChanged();

private:
    struct Alive {};

    // A setting changed: saved (unless only a logo without a file is switched on) and drawn again.
    void FrameChanged();
    void OnFrameStyleIndexChanged();
    void Save();
    void RenderFrameAsync(const std::optional<FrameLook>& look);
    void ShowOverlay(QImage overlay, const FrameMargins& margins, QSize picture);
    void SetOverlay(QImage overlay, const FrameMargins& margins, const QString& sizeText);
    QVariantMap ChoiceAt(int index) const { return ChoiceOf(index, m_night); }
    // A colour that is not one of the list leaves the choice as it is.
    void SetChoice(const QVariant& choice, void (EditorFrame::*set)(int)) {
        if (const std::optional<int> index = IndexOfChoice(choice)) {
            (this->*set)(*index);
        }
    }
    template <typename Value>
    void Change(Value& field, Value value, void (EditorFrame::*notify)());

    ViewModelServices m_services;
    SettingsSaver& m_saver;
    const NightVision& m_night;
    Editor m_editor;
    EditorSkyNotes* m_notes = nullptr;

    bool m_frameOn = false;
    int m_styleIndex = 0;
    QString m_title;
    QString m_subtitle;
    QString m_titleFont;
    QString m_subtitleFont;
    double m_textSize = 1;
    double m_border = 1;
    int m_align = 1;
    bool m_spaced = true;
    int m_frameColour = 0;
    int m_lineColour = 0;
    int m_textColour = 0;
    bool m_logoOn = false;
    QString m_logoPath;
    int m_logoPlace = 0;
    double m_logoSize = 10;
    double m_logoOpacity = 0.9;

    bool m_loading = false;
    int m_generation = 0;
    int m_pending = 0;
    int m_shown = 0;
    QImage m_overlay;
    FrameMargins m_margin;
    QString m_sizeText;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

} // namespace halvorn::app
