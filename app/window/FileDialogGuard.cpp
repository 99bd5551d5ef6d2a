#include "window/FileDialogGuard.h"

#include "window/ShownItem.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>

namespace halvorn::app {

namespace {

constexpr auto Root = "/";
// FileDialog.SaveFile, the file dialog's mode that asks for a name.
constexpr int SaveFileMode = 2;
constexpr auto FileScheme = "file://";

QString LocalPathOf(const QUrl& url) {
    return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
}

QUrl UrlOf(const QString& path) {
    return QUrl::fromLocalFile(path);
}

bool IsReturn(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

FileDialogGuard::FileDialogGuard(QObject* parent) : QObject(parent) {}

FileDialogGuard::~FileDialogGuard() = default;

QString FileDialogGuard::ExistingFolder(const QString& wanted, const QString& fallback) {
    if (wanted.isEmpty() || !QDir::isAbsolutePath(wanted)) {
        return fallback;
    }
    QString folder = QDir::cleanPath(wanted);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder) {
            return fallback;
        }
        folder = parent;
    }
    return folder;
}

bool FileDialogGuard::ChangeCrashes(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty() || from == to) {
        return false;
    }
    const qsizetype at = from.indexOf(to);
    if (at < 0) {
        return false;
    }
    const QString rest = from.mid(at + to.size());
    return rest.count(QLatin1Char('/')) == rest.size();
}

QString FileDialogGuard::Resolve(const QString& typed, const QString& folder) {
    QString text = typed.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    if (text.startsWith(QLatin1String(FileScheme))) {
        text = QUrl(text).toLocalFile();
    } else if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/"))) {
        text = QDir::homePath() + text.mid(1);
    }
    if (!QDir::isAbsolutePath(text)) {
        text = folder + QLatin1Char('/') + text;
    }
    return QDir::cleanPath(text);
}

void FileDialogGuard::SetDialog(QObject* dialog) {
    if (dialog == m_dialog) {
        return;
    }
    if (m_dialog) {
        disconnect(m_dialog, nullptr, this, nullptr);
    }
    m_dialog = dialog;
    if (m_dialog) {
        connect(m_dialog, SIGNAL(visibleChanged()), this, SLOT(OnVisibleChanged()));
        connect(m_dialog, SIGNAL(currentFolderChanged()), this, SLOT(OnSelectionChanged()));
        const char* selection = IsFolderDialog() ? SIGNAL(selectedFolderChanged()) : SIGNAL(selectedFileChanged());
        connect(m_dialog, selection, this, SLOT(OnSelectionChanged()));
    }
    emit DialogChanged();
}

bool FileDialogGuard::IsSaveDialog() const {
    return m_dialog && m_dialog->property("fileMode").toInt() == SaveFileMode;
}

bool FileDialogGuard::IsFolderDialog() const {
    return m_dialog && m_dialog->metaObject()->indexOfProperty("selectedFolder") >= 0;
}

QString FileDialogGuard::Folder() const {
    return m_dialog ? LocalPathOf(m_dialog->property("currentFolder").toUrl()) : QString();
}

void FileDialogGuard::StepAside(const QString& folder) {
    // Qt's dialog keeps its own part between openings; the change that can crash is its part's. From the root
    // every folder is a step down, and the root is a step up from every folder.
    QObject* own = m_impl ? m_impl.data() : m_dialog.data();
    const QString from = LocalPathOf(own->property("currentFolder").toUrl());
    if (ChangeCrashes(from, folder) && folder != QLatin1String(Root)) {
        own->setProperty("currentFolder", UrlOf(QString::fromLatin1(Root)));
    }
}

void FileDialogGuard::GoTo(const QString& folder) {
    StepAside(folder);
    if (m_impl) {
        m_impl->setProperty("currentFolder", UrlOf(folder));
    }
    if (Folder() != folder) {
        m_dialog->setProperty("currentFolder", UrlOf(folder));
    }
}

void FileDialogGuard::OpenNear(const QString& folder, const QString& name) {
    Open(m_chosenIn.isEmpty() ? folder : m_chosenIn, name);
}

void FileDialogGuard::Open(const QString& folder, const QString& name) {
    if (!m_dialog) {
        return;
    }
    const QString start = ExistingFolder(Resolve(folder, QDir::rootPath()), QDir::homePath());
    GoTo(start);
    m_folder = start;
    m_name = name;
    if (IsSaveDialog()) {
        m_dialog->setProperty("selectedFile", name.isEmpty() ? QUrl() : UrlOf(start + QLatin1Char('/') + name));
    }
    QMetaObject::invokeMethod(m_dialog, "open");
    Hook();
}

void FileDialogGuard::Hook() {
    if (!m_dialog || !m_dialog->property("visible").toBool()) {
        return;
    }
    auto* window = qobject_cast<QQuickWindow*>(m_dialog->property("parentWindow").value<QObject*>());
    if (window == nullptr) {
        return;
    }
    if (IsSaveDialog() && !m_nameBox) {
        m_nameBox = FirstShownItem(window->contentItem(), [](const QQuickItem& item) {
            return item.objectName() == QLatin1String("fileNameTextField");
        });
        if (m_nameBox) {
            m_nameBox->installEventFilter(this);
            connect(m_nameBox, SIGNAL(textEdited()), this, SLOT(OnNameEdited()));
        }
    }
    if (!m_pathBox) {
        const auto isBar = [](const QQuickItem& item) { return item.inherits("QQuickFolderBreadcrumbBar"); };
        if (QQuickItem* bar = FirstShownItem(window->contentItem(), isBar)) {
            m_pathBox = bar->property("textField").value<QQuickItem*>();
            m_impl = bar->property("dialog").value<QObject*>();
        }
        if (m_pathBox) {
            m_pathBox->installEventFilter(this);
            connect(m_pathBox, &QQuickItem::visibleChanged, this, &FileDialogGuard::OnPathBoxShown);
        }
    }
    RestoreName();
}

void FileDialogGuard::OnVisibleChanged() {
    if (m_dialog && m_dialog->property("visible").toBool()) {
        // The dialog's items are laid out once it has opened.
        QTimer::singleShot(0, this, &FileDialogGuard::Hook);
    }
}

void FileDialogGuard::OnSelectionChanged() {
    if (m_restoring || !m_dialog || !m_dialog->property("visible").toBool()) {
        return;
    }
    if (Folder() != m_folder) {
        // Qt entered a folder and put its first entry in the name box: the typed name comes back once it is done.
        QTimer::singleShot(0, this, &FileDialogGuard::RestoreName);
        return;
    }
    if (IsSaveDialog()) {
        // A file clicked in the list names the file; Qt's own echo of the typed name (joined to the folder when
        // the box lost the focus) does not.
        const QString selected = LocalPathOf(m_dialog->property("selectedFile").toUrl());
        const QString echoed = QDir::cleanPath(m_folder + QLatin1Char('/') + m_name.trimmed());
        if (!selected.isEmpty() && selected != echoed && QFileInfo(selected).isFile()) {
            m_name = QFileInfo(selected).fileName();
        }
    } else if (IsFolderDialog() && m_dialog->property("selectedFolder").toUrl().isEmpty()) {
        RestoreName();
    }
}

void FileDialogGuard::OnNameEdited() {
    if (!m_nameBox || !m_dialog) {
        return;
    }
    m_name = m_nameBox->property("text").toString();
    // Save works while the box holds a name, without waiting for Return, and not on an empty box.
    const bool hasFile = !m_dialog->property("selectedFile").toUrl().isEmpty();
    if (hasFile == m_name.trimmed().isEmpty()) {
        RestoreName();
    }
}

void FileDialogGuard::RestoreName() {
    if (!m_dialog || !m_dialog->property("visible").toBool()) {
        return;
    }
    m_restoring = true;
    m_folder = Folder();
    if (IsSaveDialog()) {
        // Save is enabled while the dialog has a file; the name box then shows its name, and the typed text (a
        // full path too) goes back over it.
        const QString name = QFileInfo(m_name.trimmed()).fileName();
        const QUrl file = name.isEmpty() ? QUrl() : UrlOf(m_folder + QLatin1Char('/') + name);
        // Qt's own part enables Save by its own file, which the dialog does not always hand on while open.
        if (m_impl) {
            m_impl->setProperty("selectedFile", file);
        }
        m_dialog->setProperty("selectedFile", file);
        if (m_nameBox) {
            m_nameBox->setProperty("text", m_name);
        }
    } else if (IsFolderDialog() && m_dialog->property("selectedFolder").toUrl().isEmpty()) {
        // Open chooses the folder shown when no folder inside it is selected.
        if (m_impl) {
            m_impl->setProperty("selectedFolder", UrlOf(m_folder));
        }
        m_dialog->setProperty("selectedFolder", UrlOf(m_folder));
    }
    m_restoring = false;
}

void FileDialogGuard::OnPathBoxShown() {
    if (m_pathBox && m_pathBox->isVisible()) {
        const QString file = IsSaveDialog() ? LocalPathOf(m_dialog->property("selectedFile").toUrl()) : QString();
        m_pathBox->setProperty("text", file.isEmpty() ? Folder() : file);
    }
}

bool FileDialogGuard::TakePath(const QString& text) {
    const QString path = Resolve(text, Folder());
    QString folder;
    if (QFileInfo(path).isDir()) {
        folder = path;
    } else if (IsSaveDialog() && !path.isEmpty() && QFileInfo(QFileInfo(path).path()).isDir()) {
        m_name = QFileInfo(path).fileName();
        folder = QFileInfo(path).path();
    } else {
        // A folder that is not there is never handed to the dialog: the path box stays open with the text.
        return false;
    }
    // Qt's own Return then goes to the folder and closes the box; from where the step is safe.
    StepAside(folder);
    m_pathBox->setProperty("text", folder);
    return true;
}

bool FileDialogGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!IsReturn(event) || !m_dialog) {
        return QObject::eventFilter(watched, event);
    }
    if (watched == m_pathBox) {
        const QString text = m_pathBox->property("text").toString();
        if (!IsSaveDialog() && !IsFolderDialog() && QFileInfo(Resolve(text, Folder())).isFile()) {
            return false; // a file to open: Qt's own Return takes it
        }
        return !TakePath(text);
    }
    if (watched == m_nameBox) {
        // Return in the name box: a folder typed there is entered, anything else saved.
        const QString path = Resolve(m_nameBox->property("text").toString(), Folder());
        if (!path.isEmpty() && QFileInfo(path).isDir()) {
            m_name.clear();
            GoTo(path);
            RestoreName();
        } else if (!path.isEmpty()) {
            m_name = m_nameBox->property("text").toString();
            QMetaObject::invokeMethod(m_dialog, "accept");
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QUrl FileDialogGuard::ChosenFile() {
    if (!m_dialog) {
        return {};
    }
    if (!m_nameBox) {
        const QUrl selected = m_dialog->property("selectedFile").toUrl();
        m_chosenIn = QFileInfo(LocalPathOf(selected)).path();
        return selected;
    }
    QString path = Resolve(m_name, Folder());
    if (path.isEmpty()) {
        return {};
    }
    const QString suffix = m_dialog->property("defaultSuffix").toString();
    if (QFileInfo(path).suffix().isEmpty() && !suffix.isEmpty()) {
        path += QLatin1Char('.') + suffix;
    }
    m_chosenIn = QFileInfo(path).path();
    return UrlOf(path);
}

QUrl FileDialogGuard::ChosenFolder() {
    if (!m_dialog) {
        return {};
    }
    const QUrl selected = m_dialog->property("selectedFolder").toUrl();
    const QUrl chosen = selected.isEmpty() ? UrlOf(Folder()) : selected;
    m_chosenIn = LocalPathOf(chosen);
    return chosen;
}

} // namespace halvorn::app
