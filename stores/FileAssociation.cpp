/*
 * Ties together the entry file, the user's mime lists and the desktop's cache. Register writes the
 * entry before the defaults that name it and refreshes the cache last; Unregister removes the
 * entry and then its mentions in each list. Errors thrown by these steps are caught here:
 * IsDefault answers false, the other two return a result with a message. The registration lives in
 * the user's files and is read anew on each call; the object itself holds just the program's path.
 */
#include "stores/FileAssociation.h"

#include "stores/AtomicFile.h"
#include "stores/DesktopDatabase.h"
#include "stores/DesktopEntry.h"
#include "stores/MimeAppsList.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr auto NotInstalled = "Could not tell where Veldrin is installed.";
constexpr auto OpensWithUs = "FITS files open with Veldrin.";
constexpr auto ConfirmOnDesktop = "Your desktop asks you to confirm: in its settings for default applications, pick "
                                  "Veldrin for .fits, .fit and .fts files. It is also listed under Open With.";
constexpr auto Unregistered = "Veldrin is no longer registered for FITS files.";

// Throws on an empty folder, since appending a file name to it would give a path relative to the
// current folder. The text starts in lower case because Register and Unregister put it behind
// "Could not ...: ".
fs::path ApplicationsFolder() {
    auto folder = DesktopEntry::ApplicationsFolder();
    if (folder.empty()) {
        throw std::runtime_error("the user has no home folder.");
    }
    return folder;
}

fs::path UserMimeApps() {
    auto file = MimeAppsList::UserFile();
    if (file.empty()) {
        throw std::runtime_error("the user has no home folder.");
    }
    return file;
}

} // namespace

bool FileAssociation::CanRegister() {
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "WAYLAND_DISPLAY", "DISPLAY"}) {
        // A variable set to an empty string counts as not set.
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

bool FileAssociation::IsDefault() {
    try {
        std::error_code error;
        // A list may still name an entry whose file is gone, so the file is checked before the
        // lists.
        if (!fs::is_regular_file(ApplicationsFolder() / DesktopEntry::FitsViewerId, error)) {
            return false;
        }
        std::vector<MimeAppsList> lists;
        for (const auto& file : MimeAppsList::UserFilesInReadOrder()) {
            lists.push_back(MimeAppsList::Read(file));
        }
        for (const auto type : DesktopEntry::FitsMimeTypes) {
            // The first list that names a default for the type decides it.
            for (const auto& list : lists) {
                if (const auto chosen = list.Default(type)) {
                    if (*chosen == DesktopEntry::FitsViewerId) {
                        return true;
                    }
                    // Leaves the search for this type only. If the first list gives image/fits to
                    // another viewer, later lists are not asked about image/fits, but image/x-fits
                    // is still looked up and can make the answer true.
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        // an unreadable list is not a choice of this program
    }
    return false;
}

FileAssociationResult FileAssociation::Register() const {
    std::error_code error;
    // Tested before anything is written, so that no entry is made for a program that is not there;
    // with the error code, a failed query reads as false and does not throw.
    if (m_executable.empty() || !fs::is_regular_file(m_executable, error)) {
        return {false, NotInstalled};
    }
    try {
        // Comes before the folder is created, so a path that is refused leaves nothing behind on
        // the disk.
        DesktopEntry::CheckExecutable(m_executable);
        const auto folder = ApplicationsFolder();
        fs::create_directories(folder);
        AtomicFile::Write(folder / DesktopEntry::FitsViewerId, DesktopEntry::FitsViewer(m_executable));
        const auto mimeApps = UserMimeApps();
        auto list = MimeAppsList::Read(mimeApps);
        for (const auto type : DesktopEntry::FitsMimeTypes) {
            list.SetDefault(type, DesktopEntry::FitsViewerId);
        }
        // SetDefault works on the list in memory; the file is rewritten only when the list reports
        // a change.
        if (list.Changed()) {
            list.Write(mimeApps);
        }
        DesktopDatabase::Refresh(folder);
    } catch (const std::exception& failure) {
        return {false, std::string("Could not register Veldrin: ") + failure.what()};
    }
    // Asks again after writing, because a list read earlier than "mimeapps.list" may name another
    // viewer and win. The registration still counts as done then, and the message tells the user
    // how to confirm it.
    return {true, IsDefault() ? OpensWithUs : ConfirmOnDesktop};
}

FileAssociationResult FileAssociation::Unregister() {
    try {
        const auto folder = ApplicationsFolder();
        const auto entry = folder / DesktopEntry::FitsViewerId;
        std::error_code error;
        // A missing entry is no failure, so Unregister can be called again, for instance after it
        // stopped at a list it could not write.
        if (fs::exists(entry, error)) {
            fs::remove(entry);
        }
        // Goes through all the user's lists in the read order, where Register changes just one
        // file.
        for (const auto& file : MimeAppsList::UserFilesInReadOrder()) {
            auto list = MimeAppsList::Read(file);
            list.Remove(DesktopEntry::FitsViewerId);
            if (list.Changed()) {
                list.Write(file);
            }
        }
        if (fs::is_directory(folder, error)) {
            DesktopDatabase::Refresh(folder);
        }
    } catch (const std::exception& failure) {
        return {false, std::string("Could not undo it: ") + failure.what()};
    }
    return {true, Unregistered};
}

} // namespace halvorn::app
