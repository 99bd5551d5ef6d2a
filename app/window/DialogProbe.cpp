/*
 * Finds the program's file dialogs by walking Qt's object trees, reports them as JSON and answers
 * the visible one from a text request. Dialogs are reached through property names and meta-object
 * calls. Each call searches afresh, so no dialog pointer outlives the call that found it.
 */
#include "window/DialogProbe.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlProperty>
#include <QUrl>
#include <QVariantList>
#include <QWindow>

#include <sstream>
#include <vector>

namespace halvorn::app {
namespace {

using Json = nlohmann::ordered_json;

// A window without a standingBy property yields an invalid variant, which reads as false, so it is
// searched.
std::vector<QObject*> Dialogs() {
    std::vector<QObject*> dialogs;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->property("standingBy").toBool()) {
            // Built ahead of its opening: its dialogs are no user's yet.
            continue;
        }
        for (QObject* child : window->findChildren<QObject*>()) {
            if (DialogProbe::IsFileDialog(*child) && !child->objectName().isEmpty()) {
                dialogs.push_back(child);
            }
        }
    }
    return dialogs;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// Null when no dialog is visible; Answer then drops the command.
QObject* OpenDialog() {
    for (QObject* dialog : Dialogs()) {
        if (dialog->property("visible").toBool()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

// A missing picker property converts to a null pointer, so such an object is turned down.
bool DialogProbe::IsFileDialog(const QObject& object) {
    return object.inherits("QQuickDialog") && object.property("picker").value<QObject*>() != nullptr;
}

Json DialogProbe::List() {
    Json dialogs = Json::array();
    for (QObject* dialog : Dialogs()) {
        Json filters = Json::array();
        for (const QString& filter : dialog->property("nameFilters").toStringList()) {
            filters.push_back(Utf8(filter));
        }
        const QUrl folder = dialog->property("currentFolder").toUrl();
        dialogs.push_back({{"name", Utf8(dialog->objectName())},
                           {"title", Utf8(dialog->property("title").toString())},
                           {"visible", dialog->property("visible").toBool()},
                           {"folder", Utf8(folder.isLocalFile() ? folder.toLocalFile() : folder.toString())},
                           {"nameFilters", std::move(filters)}});
    }
    return dialogs;
}

void DialogProbe::Answer(const std::string& request) {
    std::istringstream lines(request);
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "dialog-reject") {
            if (QObject* dialog = OpenDialog()) {
                QMetaObject::invokeMethod(dialog, "reject");
            }
        } else if (line == "dialog-accept") {
            // The paths follow, one a line, up to a blank line or the end.
            QVariantList urls;
            // Shares the stream with the outer loop, so path lines are used up here even with no
            // dialog open, and a path is never read as a command.
            while (std::getline(lines, line) && !line.empty()) {
                urls.push_back(QUrl::fromLocalFile(QString::fromStdString(line)));
            }
            if (QObject* dialog = OpenDialog()) {
                QMetaObject::invokeMethod(dialog, "acceptPaths", Q_ARG(QVariant, QVariant(urls)));
            }
        }
    }
}

} // namespace halvorn::app
