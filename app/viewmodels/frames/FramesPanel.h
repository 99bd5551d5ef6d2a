#pragma once

#include "viewmodels/FrameRow.h"

#include <QObject>
#include <QString>

#include <span>

namespace halvorn::app {

// The frame list's counts: every frame, the good and the rejected ones, and the line that says how many are shown.
// The owner keeps the rows and has them counted after every change.
class FramesPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int FrameCount READ FrameCount NOTIFY FrameCountChanged)
    Q_PROPERTY(int GoodCount READ GoodCount NOTIFY GoodCountChanged)
    Q_PROPERTY(bool HasGood READ HasGood NOTIFY GoodCountChanged)
    Q_PROPERTY(int BadCount READ BadCount NOTIFY BadCountChanged)
    Q_PROPERTY(bool HasRejected READ HasRejected NOTIFY BadCountChanged)
    Q_PROPERTY(QString ResultSummary READ ResultSummary NOTIFY ResultSummaryChanged)

public:
    explicit FramesPanel(QObject* parent = nullptr) : QObject(parent) {}

    int FrameCount() const { return m_frameCount; }
    int GoodCount() const { return m_goodCount; }
    bool HasGood() const { return m_goodCount > 0; }
    int BadCount() const { return m_badCount; }
    bool HasRejected() const { return m_badCount > 0; }
    const QString& ResultSummary() const { return m_resultSummary; }

    // Counts the rows: good are those read without error and judged good, rejected those judged bad.
    void Count(std::span<FrameRow* const> rows);
    void SetResultSummary(const QString& text);

signals:
    void FrameCountChanged();
    void GoodCountChanged();
    void BadCountChanged();
    void ResultSummaryChanged();

private:
    int m_frameCount = 0;
    int m_goodCount = 0;
    int m_badCount = 0;
    QString m_resultSummary;
};

} // namespace halvorn::app
