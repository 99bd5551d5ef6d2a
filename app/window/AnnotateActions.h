#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

namespace halvorn::app {

class AnnotateViewModel;

// What the Annotate view hands its model from the window: the file chosen or dropped, the name saved to, and the
// clipboard of the window it shows in. Stops silently when the file has no local path.
class AnnotateActions final : public QObject {
    Q_OBJECT
    // The save dialog's file types: every format a finished picture is saved in.
    Q_PROPERTY(QStringList PictureFileTypes READ PictureFileTypes CONSTANT)

public:
    explicit AnnotateActions(AnnotateViewModel& model, QObject* parent = nullptr);

    void Attach(QQuickWindow& window) { m_window = &window; }
    static QStringList PictureFileTypes();

    Q_INVOKABLE void Choose(const QUrl& file);
    Q_INVOKABLE void Save(const QUrl& file);
    Q_INVOKABLE void Copy();
    // Loads the first dropped item with a local path and takes the drop (also when none has one); a busy model
    // leaves the drop to the main view, which answers false.
    Q_INVOKABLE bool Drop(const QList<QUrl>& items);

private:
    AnnotateViewModel& m_model;
    QPointer<QQuickWindow> m_window; // the engine may destroy the window first
};

} // namespace halvorn::app
