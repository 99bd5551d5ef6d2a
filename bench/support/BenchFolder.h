#pragma once

// A temporary folder for the files a benchmark writes, removed with everything in it when the run ends.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace halvorn::bench {

class BenchFolder {
public:
    // The folder's name begins with "halvorn-bench-" and the given subject.
    explicit BenchFolder(std::string_view subject) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("halvorn-bench-" + std::string(subject) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace halvorn::bench
