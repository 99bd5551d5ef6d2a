/*
 * Starts an outside program detached, with the file as its last argument, and turns a failed start
 * into a message.
 */
#include "ExternalApp.h"

#include <QProcess>
#include <QStringList>

#include <filesystem>

namespace halvorn::app {

std::optional<std::string> ExternalApp::Open(const std::string& file) const {
    QStringList arguments;
    for (const auto& argument : LeadingArguments) {
        arguments << QString::fromStdString(argument);
    }
    std::error_code ignored;
    // The error-code overload does not throw on a system error but returns an empty path; the file
    // name is then passed as given.
    const auto absolute = std::filesystem::absolute(file, ignored);
    arguments << QString::fromStdString(absolute.empty() ? file : absolute.string());
    QProcess process;
    process.setProgram(QString::fromStdString(Program));
    process.setArguments(arguments);
    if (process.startDetached()) {
        return std::nullopt;
    }
    return "Could not start " + Name + ": " + process.errorString().toStdString();
}

} // namespace halvorn::app
