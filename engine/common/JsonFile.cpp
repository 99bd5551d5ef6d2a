#include "common/JsonFile.h"

#include "common/EchoedText.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace halvorn {

nlohmann::ordered_json ReadJsonFile(const std::string& path, std::string_view what) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    const std::string shown = EchoedPath(path);
    if (status.type() == std::filesystem::file_type::not_found) {
        throw std::runtime_error(fmt::format("The {} {} does not exist.", what, shown));
    }
    if (status.type() == std::filesystem::file_type::directory) {
        throw std::runtime_error(fmt::format("The {} {} is a folder, not a file.", what, shown));
    }
    if (!error && status.type() != std::filesystem::file_type::regular) {
        throw std::runtime_error(fmt::format("The {} {} is not a regular file.", what, shown));
    }
    const std::string unreadable = fmt::format("Could not read the {} {}.", what, shown);
    std::string text;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            throw std::runtime_error(unreadable);
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            throw std::runtime_error(unreadable);
        }
    } catch (const std::ios_base::failure&) {
        throw std::runtime_error(unreadable);
    }
    return nlohmann::ordered_json::parse(text, nullptr, false);
}

} // namespace halvorn
