/*
 * Turns the view's file URLs into local paths for the model's asynchronous load and save, and
 * lends the copy a window for the clipboard.
 */
#include "window/AnnotateActions.h"

#include "decoders/ClipboardPictures.h"
#include "viewmodels/annotate/AnnotateViewModel.h"
#include "window/EditorSaveActions.h"

namespace halvorn::app {

AnnotateActions::AnnotateActions(AnnotateViewModel& model, QObject* parent) : QObject(parent), m_model(model) {}

QStringList AnnotateActions::PictureFileTypes() {
    return EditorSaveActions::PictureFileTypes();
}

void AnnotateActions::Choose(const QUrl& file) {
    if (file.isLocalFile()) {
        m_model.LoadAsync(file.toLocalFile());
    }
}

void AnnotateActions::Save(const QUrl& file) {
    if (file.isLocalFile()) {
        m_model.SaveAsync(file.toLocalFile());
    }
}

void AnnotateActions::Copy() {
    // The guarded pointer is captured by value, so a window destroyed before the callback runs
    // reads as null there.
    m_model.CopyAsync([window = m_window](const QImage& bitmap) {
        return ClipboardPictures::Put(window ? window.data() : nullptr, bitmap);
    });
}

bool AnnotateActions::Drop(const QList<QUrl>& items) {
    if (m_model.Busy()) {
        return false;
    }
    // Later items are ignored: a web link followed by two local files loads only the first file.
    for (const QUrl& item : items) {
        if (item.isLocalFile()) {
            m_model.LoadAsync(item.toLocalFile());
            break;
        }
    }
    return true;
}

} // namespace halvorn::app
