/*
 * Saves or copies what the viewer shows. Each action collects its inputs first, then gives the
 * runner two functions: the work, which does not touch the panel, and the completion, which
 * updates the panel and the status line. Begin ahead of the start and End at the top of the
 * completion pair up, so runs may overlap. A colour picture saved as the stack and a ".wcs" target
 * go to callbacks instead and leave the saving count alone.
 */
#include "viewmodels/saving/SavePanel.h"

#include "common/PartFile.h"
#include "common/SaveFailure.h"
#include "decorations/PictureExport.h"
#include "display/StackExport.h"
#include "display/StretchLevel.h"
#include "export/PictureFile.h"
#include "pictures/FitsReader.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QUrl>

#include <algorithm>
#include <limits>
#include <system_error>

namespace halvorn::app {

namespace {

std::filesystem::path LocalPath(const QString& pathOrUrl) {
    const QUrl url(pathOrUrl);
    return (url.isLocalFile() ? url.toLocalFile() : pathOrUrl).toStdString();
}

QString FileName(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

// A byte copy of the stack file; the stack file itself as the target leaves it as it is.
void CopyStack(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The overload with an error code does not throw for a target that does not exist yet; it
    // gives false and the copy goes ahead.
    std::error_code same;
    if (std::filesystem::equivalent(from, to, same)) {
        return;
    }
    WriteThroughPart(to, [&](const std::filesystem::path& part) {
        // Without overwrite_existing, a part file already there, such as one left by an
        // interrupted save, would make copy_file fail.
        std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing);
    });
}

QString SizeText(const QSize& size) {
    return QString::number(size.width()) + " × " + QString::number(size.height());
}

struct Rendered {
    QSize Size;
};

} // namespace

SavePanel::SavePanel(Needs needs, QObject* parent) : QObject(parent), m_needs(std::move(needs)) {}

void SavePanel::SetSaveStretch(int stretch) {
    // With three levels, 5 becomes 2 and -1 becomes 0. The level list must not be empty, as clamp
    // needs an upper bound of at least 0.
    const int clamped = std::clamp(stretch, 0, static_cast<int>(StretchLevel::All().size()) - 1);
    if (clamped != m_stretch) {
        m_stretch = clamped;
        emit SaveStretchChanged();
    }
}

QStringList SavePanel::PictureFileTypes() {
    return {QStringLiteral("JPEG picture (*.jpg *.jpeg)"), QStringLiteral("PNG picture (*.png)"),
            QStringLiteral("Sky solution only (.wcs, a FITS header) (*.wcs)")};
}

QStringList SavePanel::StackFileTypes() {
    return {QStringLiteral("FITS image (the data) (*.fits *.fit)"), QStringLiteral("JPEG picture (as shown) (*.jpg *.jpeg)"),
            QStringLiteral("JPEG XL picture (as shown, 16-bit) (*.jxl)")};
}

QString SavePanel::SuggestedStackFileName() const {
    if (m_needs.Shown.ShowingColour() && m_needs.ColourFileName) {
        if (QString colour = m_needs.ColourFileName(); !colour.isEmpty()) {
            return colour;
        }
    }
    const SessionGroup* session = m_needs.Shown.ShownStackSession();
    if (session == nullptr) {
        return QStringLiteral("stack.fits");
    }
    const std::optional<StackEntry> entry = m_needs.Entries.EntryOf(session);
    const int set = entry ? StackFrameSets::SetOfKey(entry->Key) : StackFrameSets::Good;
    return QString::fromStdString(StackEntries::FriendlyStackName(*session, set));
}

QString SavePanel::SuggestedPictureFileName() const {
    QString name = QStringLiteral("picture");
    if (m_needs.Shown.StackShown()) {
        // Going through the stack's name also picks up a colour picture's own: "NGC_7000_HOO.jpg"
        // gives "NGC_7000_HOO", and with annotations "NGC_7000_HOO_annotated".
        name = QString::fromStdString(std::filesystem::path(SuggestedStackFileName().toStdString()).stem().string());
    } else if (const FrameRow* row = m_needs.State.SelectedRow()) {
        name = QString::fromStdString(std::filesystem::path(row->Result().Path).stem().string());
    }
    const std::optional<SkyNotes> notes = m_needs.ShownSkyNotes();
    if (PictureExport::HasAnnotations(notes ? &*notes : nullptr)) {
        name += QStringLiteral("_annotated");
    }
    return name;
}

std::optional<std::filesystem::path> SavePanel::StackFile() const {
    if (m_needs.Shown.StackShown()) {
        // A shown stack without a stored file does not end the search: the session's stored entry
        // is tried next.
        const std::string shown = m_needs.ShownStackPath();
        if (!shown.empty()) {
            return std::filesystem::path(shown);
        }
    }
    if (const std::optional<StackEntry> entry = m_needs.Entries.EntryOf(m_needs.Shown.ShownStackSession())) {
        return std::filesystem::path(entry->Path);
    }
    return std::nullopt;
}

void SavePanel::SaveStackAsync(const QString& path) {
    // Returns even when the path is empty, so the plain stack is not saved in place of the colour
    // picture.
    if (m_needs.Shown.ShowingColour() && m_needs.SaveColour) {
        if (!path.isEmpty()) {
            m_needs.SaveColour(QString::fromStdString(LocalPath(path).string()));
        }
        return;
    }
    const std::optional<std::filesystem::path> stack = StackFile();
    if (!stack || path.isEmpty()) {
        return;
    }
    const std::filesystem::path target = LocalPath(path);
    // The target's name chooses: a picture format gets a render, and any other name gets the FITS
    // bytes.
    const bool picture = PictureFile::FormatOf(target).has_value();
    const int stretch = m_stretch;
    // The full-resolution switch counts only at stretch 0, where the largest int stands for no
    // limit; at stretch 1 or 2 the side is 2400 whatever the switch says.
    const int side = stretch == 0 && m_needs.FullResolution() ? std::numeric_limits<int>::max() : RenderSide;
    if (picture) {
        m_needs.Status("Saving " + FileName(target) + "...", false);
    }
    Begin();
    m_needs.Runner.Start<bool>(
        [stack = *stack, target, picture, stretch, side](std::stop_token) {
            try {
                if (!picture) {
                    CopyStack(stack, target);
                    return true;
                }
                PictureFile::Save(StackExport::Render(FitsReader::Read(stack), stretch, side), target);
            } catch (const std::exception& error) {
                throw SaveFailure("the stack", target, error);
            }
            return true;
        },
        [this, target](Outcome<bool> outcome) {
            // Comes before the outcome is looked at, so one with neither value nor error, which
            // reports nothing, still lowers the saving count.
            End();
            if (outcome.IsFailed()) {
                m_needs.Status(QString::fromStdString(outcome.Error()), true);
            } else if (outcome.HasValue()) {
                m_needs.Status("Stack saved as " + FileName(target) + ".", false);
            }
        });
}

void SavePanel::SavePictureAsync(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const std::filesystem::path target = LocalPath(path);
    // Decided before the picture is fetched, so the solution can be saved without a bitmap.
    if (PictureExport::IsWcs(target)) {
        m_needs.SaveWcs(QString::fromStdString(target.string()));
        return;
    }
    const QImage picture = m_needs.ShownPicture();
    if (picture.isNull()) {
        return;
    }
    const std::optional<SkyNotes> notes = m_needs.ShownSkyNotes();
    const bool annotated = PictureExport::HasAnnotations(notes ? &*notes : nullptr);
    m_needs.Status("Saving " + FileName(target) + "...", false);
    Begin();
    // QImage shares its pixels until one side writes, so capturing the picture is cheap and a
    // later change by the viewer does not reach the work. Night is captured as a pointer and has
    // to outlive the run.
    m_needs.Runner.Start<Rendered>(
        [picture, notes, target, night = &m_needs.Night](std::stop_token) {
            // Stands outside the try: only a failed write is reworded as a SaveFailure, while a
            // rendering error keeps its own text.
            const QImage rendered = PictureExport::RenderAnnotated(picture, notes ? &*notes : nullptr, *night);
            try {
                PictureExport::Write(rendered, target);
            } catch (const std::exception& error) {
                throw SaveFailure("the picture", target, error);
            }
            return Rendered{rendered.size()};
        },
        [this, target, annotated](Outcome<Rendered> outcome) {
            End();
            if (outcome.IsFailed()) {
                m_needs.Status(QString::fromStdString(outcome.Error()), true);
            } else if (outcome.HasValue()) {
                m_lastSize = outcome.Value().Size;
                m_needs.Status("Picture saved as " + FileName(target) + " (" + SizeText(m_lastSize) + ")" +
                                   (annotated ? ", with its annotations." : "."),
                               false);
            }
        });
}

void SavePanel::CopyPicture() {
    const QImage picture = m_needs.ShownPicture();
    if (picture.isNull()) {
        return;
    }
    const std::optional<SkyNotes> notes = m_needs.ShownSkyNotes();
    const bool annotated = PictureExport::HasAnnotations(notes ? &*notes : nullptr);
    Begin();
    m_needs.Runner.Start<QImage>(
        [picture, notes, night = &m_needs.Night](std::stop_token) {
            return PictureExport::RenderAnnotated(picture, notes ? &*notes : nullptr, *night);
        },
        [this, annotated](Outcome<QImage> outcome) {
            End();
            if (outcome.IsFailed()) {
                m_needs.Status("Could not copy the picture: " + QString::fromStdString(outcome.Error()), true);
                return;
            }
            // The clipboard is reached from the completion, not from the work. Without a value or
            // a clipboard, the last size and the status line stay as they were.
            if (!outcome.HasValue() || !m_needs.CopyImage(outcome.Value())) {
                return;
            }
            m_lastSize = outcome.Value().size();
            m_needs.Status("Picture copied (" + SizeText(m_lastSize) + ")" +
                               (annotated ? ", with its annotations." : "."),
                           false);
        });
}

void SavePanel::Begin() {
    // Two overlapping runs take the count through 0, 1, 2, 1, 0, and only the first and last steps
    // signal. The count changes before the signal, so a slot reading IsSaving sees the new state.
    // It is a plain int, so Begin and End belong on one thread.
    if (m_saving++ == 0) {
        emit SavingChanged();
    }
}

void SavePanel::End() {
    if (--m_saving == 0) {
        emit SavingChanged();
    }
}

} // namespace halvorn::app
