#pragma once

#include "measure/FrameResult.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

// The measured light frames of the scan database, which each rig's baseline is taken from. The rows are kept as
// their stored texts and each is rebuilt the first time it is asked for: a scan's own frames are graded from their
// rows, so their stored copies (most of the history right after a scan) are never rebuilt at all.
//
// Except may be called from several threads at once; the records it gives live as long as the history.
class MeasuredHistory {
public:
    struct StoredRow {
        std::string Path;
        std::string Result; // the record's stored text
    };

    MeasuredHistory() = default;
    explicit MeasuredHistory(std::vector<StoredRow> rows);

    // The rows read, rebuilt or not.
    std::size_t StoredCount() const { return m_entries.size(); }

    // The records of the rows whose path is not among `except`, in the order they were read: each rebuilt once,
    // side by side with the others. Damaged rows, and rows that are not measured light frames with stars, are
    // left out.
    std::vector<const FrameResult*> Except(const std::set<std::string>& except) const;

private:
    struct Entry {
        std::string Path;
        std::string Text; // emptied once rebuilt
        std::once_flag Rebuilt;
        std::optional<FrameResult> Record;
    };

    static void Rebuild(Entry& entry);

    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace halvorn::app
