/*
 * Keeps each stored row as text until Except first asks for it, then holds the parsed record in
 * its place. The constructor moves the rows into entries of their own; Except picks entries by
 * path, has Rebuild run in parallel under each entry's once_flag, and gathers those that ended
 * with a record.
 */
#include "stores/MeasuredHistory.h"

#include "common/ReaderErrors.h"

#include <tbb/parallel_for.h>

#include <utility>

namespace halvorn::app {

MeasuredHistory::MeasuredHistory(std::vector<StoredRow> rows) {
    m_entries.reserve(rows.size());
    for (auto& row : rows) {
        // Entries are held by pointer because a once_flag can be neither copied nor moved.
        auto entry = std::make_unique<Entry>();
        entry->Path = std::move(row.Path);
        entry->Text = std::move(row.Result);
        m_entries.push_back(std::move(entry));
    }
}

std::vector<const FrameResult*> MeasuredHistory::Except(const std::set<std::string>& except) const {
    std::vector<Entry*> asked;
    for (const auto& entry : m_entries) {
        if (!except.contains(entry->Path)) {
            asked.push_back(entry.get());
        }
    }
    // Parsing the texts is most of the time.
    tbb::parallel_for(std::size_t{0}, asked.size(),
                      [&](std::size_t i) { std::call_once(asked[i]->Rebuilt, Rebuild, std::ref(*asked[i])); });
    std::vector<const FrameResult*> records;
    records.reserve(asked.size());
    // call_once returns only after the rebuild has finished, even when another thread ran it, so
    // Record can be read here without a lock.
    for (const Entry* entry : asked) {
        if (entry->Record) {
            records.push_back(&*entry->Record);
        }
    }
    return records;
}

void MeasuredHistory::Rebuild(Entry& entry) {
    try {
        auto record = FrameResult::FromJsonText(entry.Text);
        if (record && record->Measured && record->NStars > 0 && record->IsLightFrame()) {
            record->Path = entry.Path;
            entry.Record = std::move(record);
        }
    } catch (const InvalidDataException&) {
        // One damaged row does not hide the others.
    }
    // Swapping with a temporary releases the text's memory, which clear() need not do.
    std::string().swap(entry.Text);
}

} // namespace halvorn::app
