/*
 * Registers a small shell script as the program for FITS files and for a link scheme, then judges
 * the result from outside with the desktop's own tools and by reading the written files.
 * FileAssociationTest supplies the script, the folders and the checks, while ExecProgram undoes
 * the escaping of the Exec line independently of the code that wrote it. The tests cover awkward
 * program paths, a clean removal, a desktop's own list that outranks the user's, and entries that
 * must not be rewritten needlessly.
 */
#include "stores/DesktopEntry.h"
#include "stores/FileAssociation.h"
#include "stores/UriSchemeRegistrar.h"

#include "support/Process.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::RunProcess;

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The program's path as a desktop reads the Exec line back: the string rule's escapes first, then the quoted
// argument's (a backslash before '"', '`', '$' or '\' stands for that character), then "%%" as one "%".
std::optional<std::string> ExecProgram(const std::string& entry) {
    // The leading newline keeps a key that merely ends in "Exec", such as TryExec, from matching.
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) {
        return std::nullopt;
    }
    // The 6 is the length of "\nExec=". The search for the line's end starts one past the newline
    // that was matched, or it would find that one again. Without a closing newline the count is
    // huge and substr stops at the end of the text.
    const auto value = entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Only doubled backslashes are folded here; a single one stays for the next pass. One
        // backslash in the path is therefore four in the file: four become two here, and the loop
        // below turns two into one.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == '\\') {
            ++i;
        }
        unescaped += value[i];
    }
    if (unescaped.empty() || unescaped[0] != '"') {
        return std::nullopt;
    }
    std::string program;
    for (std::size_t i = 1; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (c == '"') {
            return program;
        }
        if (c == '\\' && i + 1 < unescaped.size()) {
            program += unescaped[++i];
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            program += unescaped[++i];
        } else {
            program += c;
        }
    }
    // The text ran out before the closing quote, so there is no complete argument to return.
    return std::nullopt;
}

// Each test gets its own folder tree, in which the fake program, the desktop entries and
// mimeapps.list live. Program makes a separate folder per name, so the "started" file of one
// program cannot be mistaken for another's.
class FileAssociationTest : public ::testing::Test {
protected:
    fs::path Program(const std::string& folderName) const {
        const auto path = m_folders.Root() / folderName / "veldrin";
        fs::create_directories(path.parent_path());
        // Started from its entry, it writes the path it was started by.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/started\"\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The returned text keeps the newline the tool prints, which is why callers compare with the
    // id plus "\n".
    static std::string DefaultFor(const std::string& mimeType) {
        const auto result = RunProcess("xdg-mime", {"query", "default", mimeType});
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return result.Output;
    }

    static void ExpectValid(const fs::path& entry) {
        const auto result = RunProcess("desktop-file-validate", {entry.string()});
        EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;
        EXPECT_THAT(result.Output, ::testing::Not(HasSubstr("error"))) << result.Output;
    }

    // A desktop's own launcher starts exactly the program from the entry. GLib refuses to load an entry whose
    // program path holds "%" (it looks for the file before it reads "%%" as "%"), so such paths are left out.
    void ExpectLaunches(const fs::path& program) const {
        if (!fs::exists("/usr/bin/gio") || program.string().find('%') != std::string::npos) {
            return;
        }
        const auto started = program.parent_path() / "started";
        const auto result = RunProcess("gio", {"launch", Entry(DesktopEntry::FitsViewerId).string()});
        ASSERT_EQ(result.ExitCode, 0) << result.Errors;
        // The launcher may return before the script has run, so this polls for up to 1000 times 20
        // ms, about 20 seconds. If the file never appears it reads as empty, and the comparison
        // fails.
        for (int wait = 0; wait < 1000 && !fs::exists(started); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ReadAll(started), program.string());
    }

    fs::path Entry(std::string_view id) const { return m_folders.Root() / "data" / "applications" / id; }
    fs::path MimeApps() const { return m_folders.Root() / "config" / "mimeapps.list"; }

    testing::UserFolders m_folders;
    // With no desktop named, no desktop-specific list can take part; the test that wants one sets
    // the variable itself.
    testing::ScopedVariable m_desktop{"XDG_CURRENT_DESKTOP", std::nullopt};
};

TEST_F(FileAssociationTest, RegisteredEntryIsTheDefaultAndLaunchesExactlyTheProgram) {
    // The names hold characters that are special to the Exec line, to a shell or to both. Each
    // round registers over the one before, so the entry must also follow the program to its new
    // folder.
    for (const std::string folder :
         {"plain", "with blanks", "quote\" and 'single'", "dollar $HOME `date` \\ back", "percent 100% \\"}) {
        const auto program = Program(folder);
        const auto result = FileAssociation(program).Register();
        EXPECT_EQ(result, (FileAssociationResult{true, "FITS files open with Veldrin."})) << result.ToString();
        EXPECT_EQ(DefaultFor("application/fits"), std::string(DesktopEntry::FitsViewerId) + "\n");
        EXPECT_TRUE(FileAssociation::IsDefault());
        ExpectValid(Entry(DesktopEntry::FitsViewerId));
        EXPECT_EQ(ExecProgram(ReadAll(Entry(DesktopEntry::FitsViewerId))), program.string()) << folder;
        ExpectLaunches(program);
    }
}

TEST_F(FileAssociationTest, UnregisterTakesOutOnlyThisProgram) {
    const std::string before = "# chosen by hand\n"
                               "[Default Applications]\n"
                               "text/plain=gedit.desktop;\n"
                               "application/fits=siril.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "image/png=gimp.desktop;eog.desktop;\n";
    fs::create_directories(MimeApps().parent_path());
    std::ofstream(MimeApps()) << before;

    ASSERT_TRUE(FileAssociation(Program("bin")).Register().Ok);
    const auto registered = ReadAll(MimeApps());
    // The new entry goes in front of the handler chosen earlier, which stays in the list; a type
    // that had no line gets one of its own.
    EXPECT_THAT(registered, HasSubstr("application/fits=Veldrin.FitsImage.desktop;siril.desktop;\n"));
    EXPECT_THAT(registered, HasSubstr("image/x-fits=Veldrin.FitsImage.desktop;\n"));

    EXPECT_EQ(FileAssociation::Unregister(),
              (FileAssociationResult{true, "Veldrin is no longer registered for FITS files."}));
    // The comparison covers the whole file, so the comment, the blank line and the unrelated types
    // must survive, and the line added for image/x-fits must be gone.
    EXPECT_EQ(ReadAll(MimeApps()), before);
    EXPECT_FALSE(fs::exists(Entry(DesktopEntry::FitsViewerId)));
    EXPECT_FALSE(FileAssociation::IsDefault());
    // Nothing registered: still a success.
    EXPECT_TRUE(FileAssociation::Unregister().Ok);
}

TEST_F(FileAssociationTest, DesktopOwnListDecidesAndAMissingProgramIsRefused) {
    const testing::ScopedVariable desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    fs::create_directories(MimeApps().parent_path());
    // A list named after the desktop, in lower case, takes precedence over mimeapps.list.
    // Registering therefore succeeds, but siril remains the default and the message has to say
    // that more is needed.
    std::ofstream(MimeApps().parent_path() / "gnome-mimeapps.list")
        << "[Default Applications]\napplication/fits=siril.desktop;\nimage/fits=siril.desktop;\n"
           "image/x-fits=siril.desktop;\n";
    const auto result = FileAssociation(Program("bin")).Register();
    EXPECT_TRUE(result.Ok);
    EXPECT_THAT(result.Message, HasSubstr("Your desktop asks you to confirm"));
    EXPECT_FALSE(FileAssociation::IsDefault());

    EXPECT_EQ(FileAssociation(m_folders.Root() / "nowhere" / "veldrin").Register(),
              (FileAssociationResult{false, "Could not tell where Veldrin is installed."}));
    EXPECT_EQ(FileAssociation({}).Register().Message, "Could not tell where Veldrin is installed.");
}

TEST_F(FileAssociationTest, LinkSchemeEntryIsWrittenOnlyWhenItChanges) {
    const auto program = Program("with blanks");
    UriSchemeRegistrar::EnsureRegistered(program);
    const auto entry = Entry(DesktopEntry::LinkHandlerId);
    ExpectValid(entry);
    EXPECT_EQ(DefaultFor("x-scheme-handler/orbisk"), std::string(DesktopEntry::LinkHandlerId) + "\n");
    EXPECT_THAT(ReadAll(entry), HasSubstr("\nNoDisplay=true\n"));

    // Replacing a file by a rename gives it a new inode, so an equal inode number shows that the
    // second call left the entry in place.
    struct stat first {};
    stat(entry.c_str(), &first);
    UriSchemeRegistrar::EnsureRegistered(program);
    struct stat again {};
    stat(entry.c_str(), &again);
    EXPECT_EQ(again.st_ino, first.st_ino) << "an unchanged entry is not rewritten";

    const auto moved = Program("moved");
    UriSchemeRegistrar::EnsureRegistered(moved);
    EXPECT_EQ(ExecProgram(ReadAll(entry)), moved.string());
}

} // namespace
} // namespace halvorn::app
