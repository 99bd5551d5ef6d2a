#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace halvorn::app {

// The display pictures of frames played as a series, kept by path in the order they were added (a lookup does not
// refresh an entry) and made for one render signature: a lookup under another signature empties the cache first.
// At most 24 pictures; the oldest goes first. A picture that is on screen stays valid after it leaves the cache
// (the window holds its own reference). UI thread only.
class PlayCache {
public:
    static constexpr std::size_t Capacity = 24;

    // The cached picture of the path, or a null picture; empties the cache first when the signature changed.
    QImage Lookup(const std::string& path, const QString& signature);
    // Keeps the picture unless the path has one already (that one is returned then); drops the oldest beyond 24.
    QImage Remember(const std::string& path, const QImage& picture);
    void Remove(const std::string& path);
    void Clear();

    std::size_t Size() const { return m_pictures.size(); }
    bool Contains(const std::string& path) const { return m_pictures.contains(path); }
    const std::deque<std::string>& Order() const { return m_order; }

private:
    std::map<std::string, QImage> m_pictures;
    std::deque<std::string> m_order;
    QString m_signature;
};

} // namespace halvorn::app
