#pragma once

#include "viewmodels/masters/NightMastersRow.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace halvorn::app {

// "Masters per night" over one stack's nights: its heading, intro and the note on the kinds the calling dialog fixed
// to one file for all nights, and the night rows. Each pick is stored by the rows' owner as it happens, so the
// window has no Cancel: Done and Esc both keep every choice. UI thread.
class NightMastersDialog final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Heading READ Heading CONSTANT)
    Q_PROPERTY(QString Intro READ Intro CONSTANT)
    Q_PROPERTY(QString FixedNote READ FixedNote CONSTANT)
    Q_PROPERTY(bool HasFixedNote READ HasFixedNote CONSTANT)
    Q_PROPERTY(QList<QObject*> Nights READ NightObjects CONSTANT)

public:
    using Rows = std::vector<std::unique_ptr<NightMastersRow>>;

    // `fixedKinds`: the kind names ("flat", "dark", "dark flat", "bias") the calling dialog set to one file.
    NightMastersDialog(const QString& stackName, std::shared_ptr<Rows> rows, const QStringList& fixedKinds,
                       QObject* parent = nullptr);

    static QString Title() { return QStringLiteral("Masters per night"); }
    const QString& Heading() const { return m_heading; }
    const QString& Intro() const { return m_intro; }
    const QString& FixedNote() const { return m_fixedNote; }
    bool HasFixedNote() const { return !m_fixedNote.isEmpty(); }
    const Rows& Nights() const { return *m_rows; }
    QList<QObject*> NightObjects() const;

    static QString IntroFor(int nights);
    // Empty when no kind is fixed.
    static QString FixedNoteFor(const QStringList& fixedKinds);

private:
    std::shared_ptr<Rows> m_rows;
    QString m_heading;
    QString m_intro;
    QString m_fixedNote;
};

} // namespace halvorn::app
