/*
 * Makes a uniquely named folder for a test and deletes it with the object, and puts that folder's
 * path into test texts.
 */
#include "support/TempDir.h"

#include <atomic>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace halvorn::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device seed;
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process number separates parallel test programs, the shared counter separates
        // objects within one.
        const auto name = "halvorn-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                          std::to_string(seed() % 1000000);
        const auto candidate = base / name;
        // Returns false when the folder already exists, so a folder made elsewhere is never
        // adopted; the next name is tried.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("could not make a temporary test folder");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

std::string InFolder(const std::string& text, const std::filesystem::path& folder) {
    std::string resolved;
    for (const char c : text) {
        resolved += c == '@' ? folder.string() : std::string(1, c);
    }
    return resolved;
}

} // namespace halvorn::testing
