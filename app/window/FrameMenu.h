#pragma once

#include <QString>
#include <QVariantMap>

namespace halvorn::app {

// The texts of the frame list's context menu for one frame. An empty text is an entry the menu leaves out; "Copy
// full path" is always there and is not listed.
class FrameMenu {
public:
    struct Facts {
        bool Judgeable = false; // a light frame that could be read: only such frames get verdicts and stacks
        bool Manual = false;    // its verdict was set by hand
        int SelectedCount = 0;  // the rows the menu acts on when the frame is one of two or more selected, else 0
        bool ViewerMode = false;
        QString Filter{};
        QString Target{};
    };

    QString StackSelected{};
    QString Approve{};
    QString Reject{};
    QString Auto{};
    QString StackAll{};

    static FrameMenu For(const Facts& facts);
    // For QML: the texts by the names above.
    QVariantMap ToMap() const;
};

} // namespace halvorn::app
