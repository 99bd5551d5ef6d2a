/*
 * Writes the desktop entry that handles the program's link scheme, then makes that entry the
 * scheme's default if none is set, and last refreshes the desktop database. An entry whose text is
 * unchanged skips all three steps, and a standard exception is swallowed so that start-up goes on.
 */
#include "stores/UriSchemeRegistrar.h"

#include "stores/AtomicFile.h"
#include "stores/DesktopDatabase.h"
#include "stores/DesktopEntry.h"
#include "stores/MimeAppsList.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened counts as different, so a missing entry gets written.
bool HoldsText(const fs::path& file, const std::string& text) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return false;
    }
    const std::string current((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return current == text;
}

} // namespace

void UriSchemeRegistrar::EnsureRegistered(const fs::path& executable) noexcept {
    if (executable.empty()) {
        return;
    }
    try {
        DesktopEntry::CheckExecutable(executable);
        const auto folder = DesktopEntry::ApplicationsFolder();
        const auto mimeApps = MimeAppsList::UserFile();
        if (folder.empty() || mimeApps.empty()) {
            return;
        }
        const auto entry = folder / DesktopEntry::LinkHandlerId;
        const auto text = DesktopEntry::LinkHandler(executable);
        if (HoldsText(entry, text)) {
            return;
        }
        fs::create_directories(folder);
        AtomicFile::Write(entry, text);
        auto list = MimeAppsList::Read(mimeApps);
        // A default that is already set stays, even when it names another program's entry; the
        // list is then not rewritten.
        if (!list.Default(DesktopEntry::LinkMimeType)) {
            list.SetDefault(DesktopEntry::LinkMimeType, DesktopEntry::LinkHandlerId);
            list.Write(mimeApps);
        }
        DesktopDatabase::Refresh(folder);
    } catch (const std::exception&) {
        // a link the desktop cannot hand over is the only consequence; the program starts as usual
    }
}

} // namespace halvorn::app
