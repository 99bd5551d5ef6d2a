#pragma once

#include "measure/Star.h"

#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvorn::app {

// The stars found in frames that were not measured, by path, so blinking against the same frames reads each once.
// Bounded: past the capacity the least recently used entry goes. Safe to use from several threads.
class StarCache {
public:
    struct Entry {
        std::vector<Star> Stars;
        int Width = 0;
        int Height = 0;
    };

    explicit StarCache(std::size_t capacity) : m_capacity(capacity) {}

    // The path's entry, made by `find` (outside the lock) when it is missing. A failure of `find` is not kept.
    std::shared_ptr<const Entry> Get(const std::string& path, const std::function<Entry()>& find);
    std::size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::size_t m_capacity;
    std::list<std::string> m_recent; // most recent first
    std::map<std::string, std::pair<std::shared_ptr<const Entry>, std::list<std::string>::iterator>> m_entries;
};

} // namespace halvorn::app
