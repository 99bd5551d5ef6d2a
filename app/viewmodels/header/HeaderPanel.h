#pragma once

#include "pictures/HeaderCard.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/CommandCache.h"
#include "viewmodels/common/HeaderLine.h"
#include "viewmodels/common/LatestWins.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// The header panel: the cards of the frame on screen, read on a background run (the newest request wins) only
// while the panel is open and only when the frame changed; the filter matches keyword, value or comment.
class HeaderPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool HeaderOpen READ HeaderOpen WRITE SetHeaderOpen NOTIFY HeaderChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleHeaderCommand READ ToggleHeaderCommand CONSTANT)
    Q_PROPERTY(QString HeaderFilter READ HeaderFilter WRITE SetHeaderFilter NOTIFY HeaderChanged)
    Q_PROPERTY(QString HeaderTitle READ HeaderTitle NOTIFY HeaderChanged)
    Q_PROPERTY(QVariantList HeaderShown READ HeaderShownValues NOTIFY HeaderChanged)
    Q_PROPERTY(bool HasHeader READ HasHeader NOTIFY HeaderChanged)
    Q_PROPERTY(QString HeaderCountText READ HeaderCountText NOTIFY HeaderChanged)

public:
    // The frame whose cards the panel shows: its file and its short name.
    struct Frame {
        std::string Path;
        QString Title;
    };

    explicit HeaderPanel(AsyncRunner& runner, QObject* parent = nullptr);

    // The selected frame changed (none: no frame); read at once while the panel is open.
    void ShowFrame(std::optional<Frame> frame);
    // A stack or colour picture came on screen (its stored file, the path empty without one, and its title) or
    // went (none). With no frame selected the panel shows the stack file's cards; a selected frame's title then
    // says that it is not the picture on screen.
    void ShowStack(std::optional<Frame> stack);
    static constexpr auto StackOnScreen = " - the selected frame (a stack is on screen)";

    bool HeaderOpen() const { return m_headerOpen; }
    void SetHeaderOpen(bool open);
    Q_INVOKABLE void ToggleHeader() { SetHeaderOpen(!HeaderOpen()); }
    Command* ToggleHeaderCommand();
    const QString& HeaderFilter() const { return m_headerFilter; }
    void SetHeaderFilter(const QString& filter);
    const QString& HeaderTitle() const { return m_headerTitle; }
    const std::vector<HeaderLine>& HeaderShownLines() const { return m_headerShown; }
    QVariantList HeaderShownValues() const;
    bool HasHeader() const { return !m_headerLines.empty(); }
    QString HeaderCountText() const;
    // The shown lines as text, each ended by CR LF.
    Q_INVOKABLE QString HeaderText() const;
    void RefreshHeader();
    // How many header reads were started, for the driver and the tests.
    int HeaderReadsStarted() const { return m_headerReadsStarted; }
    bool IsReadingHeader() const { return m_headerRead.IsBusy(); }

signals:
    void HeaderChanged();

private:
    void ApplyHeaderFilter();

    // The header shown: the selected frame's, else the stored file of the stack on screen; none without either.
    std::optional<Frame> Source() const;

    CommandCache m_commands;
    LatestWins<std::vector<HeaderCard>> m_headerRead;
    std::optional<Frame> m_frame;
    std::optional<Frame> m_stack;
    bool m_headerOpen = false;
    QString m_headerFilter;
    QString m_headerTitle;
    std::vector<HeaderLine> m_headerLines;
    std::vector<HeaderLine> m_headerShown;
    std::optional<std::string> m_headerPath; // the file the lines were read from; none after a failed read
    int m_headerReadsStarted = 0;
};

} // namespace halvorn::app
