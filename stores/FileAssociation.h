#pragma once

#include "stores/FileAssociationResult.h"

#include <filesystem>
#include <string_view>

namespace halvorn::app {

// Makes the program the user's viewer of FITS files (".fits", ".fit", ".fts"), undoes that, and tells whether it
// is the user's choice. On this desktop that is a desktop entry in the user's "applications" folder and the
// defaults of the FITS mime types in the user's "mimeapps.list"; nothing outside the user's own folders is
// touched. All calls block while they read and write files: the program runs them off the UI thread.
class FileAssociation {
public:
    // `executable` is the full path of the program the entry starts; empty when it could not be told.
    explicit FileAssociation(std::filesystem::path executable) : m_executable(std::move(executable)) {}

    // True in a desktop session, where a default viewer means something.
    static bool CanRegister();

    // True when the user's default for one of the FITS mime types is this program's entry (the desktop's own list
    // first, then "mimeapps.list") and the entry exists. False on any error.
    static bool IsDefault();

    // Writes the entry (replacing an older one) and makes it the default of the FITS mime types.
    FileAssociationResult Register() const;

    // Removes the entry and this program from the lists of "mimeapps.list"; every other line stays.
    static FileAssociationResult Unregister();

private:
    std::filesystem::path m_executable;
};

} // namespace halvorn::app
