/*
 * Moves pairs of edit layers out to raw float files and reads them back on demand. Spill makes
 * room in the budget, then builds a Spilled whose background task writes the files while holding
 * the layers. The Spilled itself keeps weak references, so the pixels leave memory once the writer
 * and every other holder let go. Restore tries those references first, and otherwise waits for the
 * writer and reads the files. Forget marks a spill as gone and deletes its files; the budget loop
 * and both destructors call it.
 */
#include "viewmodels/editor/HistorySpill.h"

#include "common/PartFile.h"
#include "common/ScratchFolder.h"
#include "services/TemporaryFolder.h"

#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvorn::app {

namespace {

// What a layer needs besides its planes to come back as it was let go.
struct LayerFacts {
    int Width = 0;
    int Height = 0;
    bool IsStars = false;
    std::optional<EditLayer::SkyStretchBaseline> Baseline{};
    bool Corrected = false;
    std::vector<std::filesystem::path> Files{}; // one per plane
};

// The caller's counter runs on across layers and spills, so no two planes of one HistorySpill
// share a file name: a first picture of three planes takes 1.plane to 3.plane, and its stars go on
// at 4.plane.
LayerFacts FactsOf(const EditLayer& layer, const std::filesystem::path& folder, std::uint64_t& files) {
    LayerFacts facts{.Width = layer.Width(),
                     .Height = layer.Height(),
                     .IsStars = layer.IsStars(),
                     .Baseline = layer.SkyBaseline(),
                     .Corrected = layer.SkyNeutralized()};
    for (int plane = 0; plane < layer.PlaneCount(); ++plane) {
        facts.Files.push_back(folder / fmt::format("{}.plane", ++files));
    }
    return facts;
}

// A missing layer counts 0, so callers can add up a pair without testing the stars. The cast comes
// first so that the whole product is 64-bit: 3 planes of 6000 x 4000 floats give 288,000,000
// bytes.
std::int64_t BytesOf(const EditLayer* layer) {
    if (layer == nullptr) {
        return 0;
    }
    return static_cast<std::int64_t>(layer->PlaneCount()) * layer->Width() * layer->Height() *
           static_cast<std::int64_t>(sizeof(float));
}

// The files are bare samples in memory order, without a header; size and flags exist only in the
// LayerFacts, so a file means nothing without them.
void WriteLayer(const EditLayer& layer, const LayerFacts& facts) {
    for (std::size_t plane = 0; plane < facts.Files.size(); ++plane) {
        const std::vector<float>& values = layer.Planes()[plane];
        WriteThroughPart(facts.Files[plane], [&](const std::filesystem::path& part) {
            std::ofstream file;
            // A failed open, write or close now throws std::ios_base::failure, a
            // std::system_error. The future stores it, and Holds and Restore catch it under that
            // type.
            file.exceptions(std::ios::failbit | std::ios::badbit);
            file.open(part, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(values.data()),
                       static_cast<std::streamsize>(values.size() * sizeof(float)));
            // Closed by hand because this flushes the last buffer while errors still throw; the
            // stream's destructor would swallow them.
            file.close();
        });
    }
}

std::shared_ptr<EditLayer> ReadLayer(const LayerFacts& facts, int previewSize) {
    const std::size_t samples = static_cast<std::size_t>(facts.Width) * static_cast<std::size_t>(facts.Height);
    EditLayer::PlaneList planes;
    for (const std::filesystem::path& path : facts.Files) {
        std::vector<float> values(samples);
        std::ifstream file(path, std::ios::binary);
        file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(samples * sizeof(float)));
        // One short or unreadable plane gives up the whole layer, so no partly filled picture is
        // ever returned.
        if (!file || file.gcount() != static_cast<std::streamsize>(samples * sizeof(float))) {
            return nullptr;
        }
        planes.push_back(std::move(values));
    }
    auto layer = std::make_shared<EditLayer>(std::move(planes), facts.Width, facts.Height, previewSize, facts.IsStars);
    if (facts.Baseline) {
        layer->SetSkyBaseline(*facts.Baseline);
    }
    if (facts.Corrected) {
        layer->ClaimCorrection();
    }
    return layer;
}

} // namespace

class HistorySpill::Spilled {
public:
    // The picture must not be null, since it is dereferenced here; Spill checks that first. Both
    // sets of facts have to be complete before the writer starts, because its closure takes copies
    // of them.
    Spilled(const std::shared_ptr<EditLayer>& picture, const std::shared_ptr<EditLayer>& stars,
            const std::filesystem::path& folder, std::uint64_t& files)
        : Picture(picture), Stars(stars), PictureFacts(FactsOf(*picture, folder, files)),
          Bytes(BytesOf(picture.get()) + BytesOf(stars.get())) {
        if (stars) {
            StarsFacts = FactsOf(*stars, folder, files);
        }
        // The writer holds the layers until their files are complete; a failed write is kept for Restore.
        Written = std::async(std::launch::async, [picture = picture, stars = stars, pictureFacts = PictureFacts,
                                                  starsFacts = StarsFacts]() mutable {
                      WriteLayer(*picture, pictureFacts);
                      if (stars) {
                          WriteLayer(*stars, *starsFacts);
                      }
                      // Let go by hand, since the future's shared state may keep the closure, and
                      // with it the layers, for as long as someone holds the future. The closure
                      // is mutable for this.
                      picture.reset();
                      stars.reset();
                  }).share();
    }

    ~Spilled() { Forget(); }

    Spilled(const Spilled&) = delete;
    Spilled& operator=(const Spilled&) = delete;

    // Waits for the writer and removes the files; the layers can then no longer be read back.
    void Forget() {
        // Set before the wait, so that Holds, Bytes and a new Restore treat the spill as gone even
        // while its writer still runs.
        Forgotten = true;
        if (Written.valid()) {
            // Files removed earlier could be created again by the running writer. This is wait and
            // not get because a stored write error must not be thrown from here: the destructor
            // calls this too.
            Written.wait();
        }
        std::error_code ignored;
        for (const LayerFacts* facts : {&PictureFacts, StarsFacts ? &*StarsFacts : nullptr}) {
            if (facts != nullptr) {
                for (const std::filesystem::path& path : facts->Files) {
                    std::filesystem::remove(path, ignored);
                }
            }
        }
    }

    std::mutex Lock; // guards the layers read last
    std::weak_ptr<EditLayer> Picture;
    std::weak_ptr<EditLayer> Stars;
    LayerFacts PictureFacts;
    // Empty when the pair had no stars. Restore relies on this to tell such a pair from one whose
    // stars have merely left memory, as the weak reference is empty in both cases.
    std::optional<LayerFacts> StarsFacts{};
    std::int64_t Bytes = 0;
    // Shared, because Holds and Restore may each call get, more than once and from several
    // threads.
    std::shared_future<void> Written;
    std::atomic<bool> Forgotten{false};
};

HistorySpill::HistorySpill(std::int64_t budgetBytes) : m_budget(budgetBytes) {
    ScratchOwner::ReclaimAbandoned(FolderPrefix);
}

HistorySpill::~HistorySpill() {
    // Handles may outlive this object, so each living spill is forgotten here. That also waits for
    // its writer, so none is still working in the folder when it is removed.
    for (const std::weak_ptr<Spilled>& held : m_spills) {
        if (const std::shared_ptr<Spilled> spilled = held.lock()) {
            spilled->Forget();
        }
    }
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

std::shared_ptr<HistorySpill::Spilled> HistorySpill::Spill(const std::shared_ptr<EditLayer>& picture,
                                                           const std::shared_ptr<EditLayer>& stars) {
    const std::int64_t bytes = BytesOf(picture.get()) + BytesOf(stars.get());
    // A pair that can never fit is refused before the loop below, which would otherwise forget
    // every older spill for nothing.
    if (!picture || bytes > m_budget) {
        return nullptr;
    }
    // With the default budget of 12,884,901,888 bytes and 288,000,000 a step, 44 steps fit and the
    // 45th forgets the oldest. Entries whose spill is already destroyed count 0 bytes and are
    // dropped on the way.
    while (!m_spills.empty() && Bytes() + bytes > m_budget) {
        ForgetOldest();
    }
    if (!m_owner) {
        try {
            std::filesystem::path folder = NewScratchFolderName(fmt::format("{}{}-", FolderPrefix, ::getpid()));
            // The owner comes first and m_folder is set only after it succeeds, so a throw leaves
            // both unset and the next spill tries again.
            m_owner = std::make_unique<ScratchOwner>(folder);
            m_folder = std::move(folder);
        } catch (const std::filesystem::filesystem_error&) {
            return nullptr; // no temporary folder to write in: the steps are let go as they were
        }
    }
    const std::int64_t free = TemporaryFolder::FreeBytes(m_folder.string());
    // A negative figure skips this test. Otherwise the reserve must remain after the write: a step
    // of 288,000,000 bytes needs at least 2,435,483,648 free.
    if (free >= 0 && free - bytes < FreeReserve) {
        return nullptr;
    }
    auto spilled = std::make_shared<Spilled>(picture, stars, m_folder, m_files);
    // Only a weak reference is kept here; the returned pointer is what keeps the spill and its
    // files alive.
    m_spills.push_back(spilled);
    return spilled;
}

void HistorySpill::ForgetOldest() {
    if (const std::shared_ptr<Spilled> oldest = m_spills.front().lock()) {
        oldest->Forget();
    }
    m_spills.pop_front();
}

std::int64_t HistorySpill::Bytes() const {
    std::int64_t bytes = 0;
    for (const std::weak_ptr<Spilled>& held : m_spills) {
        if (const std::shared_ptr<Spilled> spilled = held.lock(); spilled && !spilled->Forgotten) {
            bytes += spilled->Bytes;
        }
    }
    return bytes;
}

bool HistorySpill::Holds(const Spilled& spilled) {
    if (spilled.Forgotten) {
        return false;
    }
    // While the writer runs the layers are still in memory, so the answer is yes without blocking.
    // Only a finished future reaches get, which rethrows a failed write.
    if (!Written(spilled)) {
        return true;
    }
    try {
        spilled.Written.get();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

bool HistorySpill::Written(const Spilled& spilled) {
    return spilled.Written.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<HistorySpill::Layers> HistorySpill::Restore(Spilled& spilled, int previewSize) {
    if (spilled.Forgotten) {
        return std::nullopt;
    }
    // Of two threads asking at once, the second waits here and then finds the layers the first one
    // read, instead of reading its own copies.
    const std::lock_guard held(spilled.Lock);
    std::shared_ptr<EditLayer> picture = spilled.Picture.lock();
    std::shared_ptr<EditLayer> stars = spilled.Stars.lock();
    // The pair is reused only when it is complete; if just one of two layers is still alive, both
    // are read from the files.
    if (picture && (stars || !spilled.StarsFacts)) {
        return Layers{std::move(picture), std::move(stars)};
    }
    try {
        // Blocks until the files are complete.
        spilled.Written.get();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    picture = ReadLayer(spilled.PictureFacts, previewSize);
    if (spilled.StarsFacts) {
        stars = ReadLayer(*spilled.StarsFacts, previewSize);
    }
    if (!picture || (spilled.StarsFacts && !stars)) {
        return std::nullopt;
    }
    // Remembered weakly, so later calls return these same objects for as long as someone holds
    // them.
    spilled.Picture = picture;
    spilled.Stars = stars;
    return Layers{std::move(picture), std::move(stars)};
}

} // namespace halvorn::app
