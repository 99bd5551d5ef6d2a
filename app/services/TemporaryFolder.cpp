#include "services/TemporaryFolder.h"

#include "common/AsciiCase.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <random>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {

namespace {

// TMPDIR is what this platform's programs read; TMP and TEMP are set too for tools that look for those.
constexpr std::array<const char*, 3> Variables = {"TMPDIR", "TMP", "TEMP"};

constexpr double BytesPerGigabyte = 1073741824.0;

// The values the variables had before the program first changed them; an absent variable stays absent.
struct Captured {
    std::array<std::optional<std::string>, Variables.size()> Values;
};

std::optional<Captured>& CapturedVariables() {
    static std::optional<Captured> captured;
    return captured;
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string ProbeName() {
    std::random_device random;
    return fmt::format(".veldrin-{:08x}", static_cast<std::uint32_t>(random()));
}

// Creates the folder and proves it takes a file; the error of the first step that failed, or none.
std::optional<std::error_code> Probe(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        return error;
    }
    const auto probe = folder / ProbeName();
    const int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        return std::error_code(errno, std::generic_category());
    }
    const bool written = write(file, "x", 1) == 1;
    const int writeErrno = errno;
    const bool closed = close(file) == 0;
    const int closeErrno = errno;
    if (unlink(probe.c_str()) != 0 && written && closed) {
        return std::error_code(errno, std::generic_category());
    }
    if (!written || !closed) {
        return std::error_code(!written ? writeErrno : closeErrno, std::generic_category());
    }
    return std::nullopt;
}


} // namespace

std::optional<std::string> TemporaryFolder::Apply(const std::string& folder) {
    auto& captured = CapturedVariables();
    if (!captured) {
        captured.emplace();
        for (std::size_t i = 0; i < Variables.size(); ++i) {
            if (const char* value = std::getenv(Variables[i]); value != nullptr) {
                captured->Values[i] = value;
            }
        }
    }
    if (IsBlank(folder)) {
        for (std::size_t i = 0; i < Variables.size(); ++i) {
            if (captured->Values[i]) {
                setenv(Variables[i], captured->Values[i]->c_str(), 1);
            } else {
                unsetenv(Variables[i]);
            }
        }
        return std::nullopt;
    }
    if (const auto error = Probe(folder)) {
        return "Cannot use " + folder + ": " + error->message();
    }
    for (const char* variable : Variables) {
        setenv(variable, folder.c_str(), 1);
    }
    return std::nullopt;
}

std::int64_t TemporaryFolder::FreeBytes(const std::string& folder) {
    std::error_code error;
    auto path = std::filesystem::absolute(folder, error);
    if (error) {
        return -1;
    }
    // A folder not made yet lives on the file system of its nearest existing parent.
    while (!std::filesystem::exists(path, error) && path.has_relative_path()) {
        path = path.parent_path();
    }
    const auto space = std::filesystem::space(path, error);
    if (error || space.available == static_cast<std::uintmax_t>(-1)) {
        return -1;
    }
    return static_cast<std::int64_t>(std::min<std::uintmax_t>(space.available, INT64_MAX));
}

std::string TemporaryFolder::Gigabytes(std::int64_t bytes) {
    // At most one decimal and no trailing zero, rounded half away from zero, without group separators.
    const double tenths = std::round(static_cast<double>(bytes) / BytesPerGigabyte * 10);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const bool whole = std::fmod(tenths, 10) == 0;
    const auto number = locale.toString(tenths / 10, 'f', whole ? 0 : 1);
    return number.toStdString() + " GB";
}

bool TemporaryFolder::IsOutOfSpace(const std::exception& error) {
    if (dynamic_cast<const std::system_error*>(&error) == nullptr) {
        return false;
    }
    const std::string_view message = error.what();
    return ContainsIgnoringCase(message, "quota") || ContainsIgnoringCase(message, "No space left") ||
           ContainsIgnoringCase(message, "not enough space") || ContainsIgnoringCase(message, "disk full");
}

} // namespace halvorn::app
