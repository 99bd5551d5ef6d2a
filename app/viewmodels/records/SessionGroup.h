#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace halvorn::app {

class FrameRow;

// A session: the light frames of one instrument, target, filter, exposure and night. Made whole by the main view
// model's rebuild and never changed afterwards; rows point at their session. UI thread only.
class SessionGroup final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Key READ Key CONSTANT)
    Q_PROPERTY(QString Target READ Target CONSTANT)
    Q_PROPERTY(QString Filter READ Filter CONSTANT)
    Q_PROPERTY(QString Night READ Night CONSTANT)
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(int FrameCount READ FrameCount CONSTANT)

public:
    explicit SessionGroup(QObject* parent = nullptr) : QObject(parent) {}

    QString Key() const { return m_key; }
    QString Target() const { return m_target; }
    QString Filter() const { return m_filter; }
    QString Night() const { return m_night; }
    const std::vector<FrameRow*>& Frames() const { return m_frames; }
    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    // Target, filter and night, the empty ones left out, joined by " · "; "Session" when all are empty.
    QString Label() const;

    // Filled by the rebuild that makes the session.
    void Fill(QString key, QString target, QString filter, QString night, std::vector<FrameRow*> frames);
    // A session standing for a stored stack of which nothing is scanned: its key is that stack's key without the
    // frame set, and it has no frames.
    void FillStored(QString stackKey, QString target, QString filter, QString night);
    // Joins every night of a rig, target and filter: its key is "all", U+001F and the nights' keys.
    bool IsAllNights() const { return m_key.startsWith(QStringLiteral("all\x1f")); }
    // The key is the stack key itself: a session of several nights joined, or one standing for a stored stack.
    bool KeyIsStackKey() const { return m_stored || IsAllNights(); }
    bool IsStored() const { return m_stored; }

private:
    QString m_key;
    QString m_target;
    QString m_filter;
    QString m_night;
    std::vector<FrameRow*> m_frames;
    bool m_stored = false;
};

} // namespace halvorn::app
