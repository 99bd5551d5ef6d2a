#include "FuzzInput.h"

#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace halvorn::fuzz {

namespace {

// Removes the process's input file when the run ends (libFuzzer leaves through exit), so that runs do not leave
// one file per process behind in /dev/shm.
class InputFile {
public:
    explicit InputFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace

std::filesystem::path WriteInput(const uint8_t* data, size_t size, std::string_view extension) {
    static const InputFile input([&] {
        const std::filesystem::path folder =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        return folder / ("halvorn-fuzz-" + std::to_string(getpid()) + std::string(extension));
    }());
    std::ofstream out(input.Path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return input.Path();
}

} // namespace halvorn::fuzz
