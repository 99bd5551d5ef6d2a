#pragma once

#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace halvorn::testing {

// Sets (or with none, removes) an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
        if (const char* old = std::getenv(m_name.c_str()); old != nullptr) {
            m_old = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(m_old); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

    void Set(const std::optional<std::string>& value) const {
        if (value) {
            setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Points the program's per-user folders at a fresh temporary folder: the roaming data folder becomes
// <temp>/config/Halvorn and the local data folder <temp>/data/Halvorn.
class UserFolders {
public:
    UserFolders()
        : m_config("XDG_CONFIG_HOME", (m_root / "config").string()),
          m_data("XDG_DATA_HOME", (m_root / "data").string()) {}

    std::filesystem::path Root() const { return m_root.Path(); }
    std::filesystem::path Roaming() const { return m_root / "config" / "Halvorn"; }
    std::filesystem::path Local() const { return m_root / "data" / "Halvorn"; }
    std::filesystem::path Reports() const { return Local() / "crash-reports"; }
    std::filesystem::path SettingsFile() const { return Roaming() / "app.json"; }

private:
    TempDir m_root;
    ScopedVariable m_config;
    ScopedVariable m_data;
};

} // namespace halvorn::testing
