#pragma once

#include "common/ScratchOwner.h"
#include "edit/EditLayer.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace halvorn::app {

// The pixels of the history steps the editor lets go from memory, kept in files of a scratch folder of its own in
// the temporary folder (TMPDIR, which the settings' temporary folder sets) so that those steps can still be undone
// to. A spill is written off the UI thread; until its files are complete the layers stay in memory, and for as long
// as anything else holds them they are taken back as the very same objects. The files of all spills stay within a
// byte budget (and the disk's free space less a reserve): a spill over it forgets the oldest ones first. The folder
// goes with this object; one left by a process that was killed is removed by the next one.
class HistorySpill {
public:
    // Tens of steps of a 24-megapixel colour picture (288 MB a step).
    static constexpr std::int64_t DefaultBudget = std::int64_t{12} << 30;
    // Left free on the scratch disk for everything else that writes there.
    static constexpr std::int64_t FreeReserve = std::int64_t{2} << 30;

    // One pair of layers let go: shared by the steps that held them; its files are removed with its last holder.
    class Spilled;
    using Layers = std::pair<std::shared_ptr<EditLayer>, std::shared_ptr<EditLayer>>;

    // The scratch folders' names: the prefix, the process id, "-" and 12 random hexadecimal digits.
    static constexpr std::string_view FolderPrefix = "Veldrin-history-";

    // The folder is made with the first spill; a budget of 0 spills nothing.
    explicit HistorySpill(std::int64_t budgetBytes);
    ~HistorySpill();
    HistorySpill(const HistorySpill&) = delete;
    HistorySpill& operator=(const HistorySpill&) = delete;

    // Starts writing the picture layer and the stars layer (none without one); none when nothing can be spilled,
    // the pair alone is over the budget or the disk lacks the room.
    std::shared_ptr<Spilled> Spill(const std::shared_ptr<EditLayer>& picture, const std::shared_ptr<EditLayer>& stars);

    // Whether the layers can still be taken back: written or being written, and not forgotten.
    static bool Holds(const Spilled& spilled);

    // Whether the writing has ended, whole or failed: the writer holds the layers no more.
    static bool Written(const Spilled& spilled);

    // The layers back (previews binned for previewSize), the same objects while they live; none when they cannot
    // be had any more (forgotten, or the files could not be written or read). Any thread: a step read back and a
    // project save may ask at once, while the UI thread spills and forgets.
    static std::optional<Layers> Restore(Spilled& spilled, int previewSize);

    // Bytes of the spills held now.
    std::int64_t Bytes() const;

private:
    void ForgetOldest();

    std::filesystem::path m_folder;
    std::unique_ptr<ScratchOwner> m_owner;
    std::int64_t m_budget = 0;
    std::uint64_t m_files = 0;
    std::deque<std::weak_ptr<Spilled>> m_spills; // oldest first
};

} // namespace halvorn::app
