/*
 * Checks the store that keeps aligned frames cut into slabs of rows, in device memory, host memory
 * or scratch files. Planes go in frame by frame and come out slab by slab, with the rows of all
 * active frames together. The tests fill planes with values that name their own position, so a
 * sample from the wrong place shows up as a wrong number. TMPDIR is pointed at a private folder in
 * the tests that count scratch folders; it must be set up before the stores are built and outlive
 * them. A processor posing as a card lets the device tier run without one.
 */
#include "BothBackEnds.h"
#include "support/FaultyAccelerator.h"
#include "support/TempDir.h"

#include "gpu/SlabScratchStore.h"
#include "measure/SkyPolynomial2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <regex>

namespace tarnwick {
namespace {

using halvorn::testing::TempDir;

// Points TMPDIR at a fresh folder for one test, so that scratch folders can be found and counted.
class ScopedTemporaryFolder {
public:
    // The folder member is built before this body runs and removed after the destructor's body, so
    // TMPDIR does not name it before it exists or after it is gone. The environment belongs to the
    // whole process, so two of these must not overlap on different threads.
    ScopedTemporaryFolder() {
        const char* previous = std::getenv("TMPDIR");
        if (previous != nullptr) {
            // Copied at once, because the setenv below may invalidate the pointer that getenv
            // returned.
            m_previous = previous;
        }
        ::setenv("TMPDIR", m_folder.Path().c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (m_previous) {
            ::setenv("TMPDIR", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    const std::filesystem::path& Path() const { return m_folder.Path(); }
    // Counts direct entries only, so a scratch folder is one entry however many slab files it
    // holds.
    int Entries() const { return static_cast<int>(std::distance(std::filesystem::directory_iterator(Path()), {})); }

private:
    TempDir m_folder;
    // Empty if TMPDIR was not set, which the destructor restores by unsetting it; a variable set
    // to an empty text is kept apart from that.
    std::optional<std::string> m_previous;
};

// A plane whose every sample tells its slot, plane, row and column.
std::vector<float> TaggedPlane(int slot, int plane, int width, int height) {
    // Slot 1, plane 0, row 2, column 3 gives 100203. A tag belongs to one sample as long as there
    // are at most 100 columns, 100 rows and 10 planes; wider planes repeat tags from row to row.
    // The values stay far below 2^24, so a float holds them exactly.
    std::vector<float> values(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            values[static_cast<std::size_t>(y) * width + x] =
                static_cast<float>(slot * 100000 + plane * 10000 + y * 100 + x);
        }
    }
    return values;
}

// Slab k of a plane as stored, every active slot's rows, from whichever tier the store took.
std::vector<float> StoredSlab(const SlabScratchStore& store, Stream& stream, int plane, int slab) {
    // Sized by the active frame count, which starts at the store's full capacity, so the result
    // also covers slots a test has not written.
    std::vector<float> values(static_cast<std::size_t>(store.ActiveFrameCount()) * store.RowsOf(slab) * store.Width());
    if (store.StorageTier() == SlabScratchStore::Tier::Device) {
        stream.Download<float>(store.GetVramSlabView(plane, slab, values.size()), values);
    } else {
        store.ReadCoalescedSlab(plane, slab, values);
    }
    return values;
}

TEST(SlabScratchStore, CutsTheHeightIntoSlabs) {
    struct Case {
        int SlabRows;
        int Slabs;
        int FirstRows;
        int LastRows;
    };
    // 100 rows in slabs of 16 make six full slabs and one of 4. A slab height of zero or less
    // counts as 1, and one above the plane's height is cut down to it.
    for (const Case c : {Case{16, 7, 16, 4}, Case{0, 100, 1, 1}, Case{-3, 100, 1, 1}, Case{500, 1, 100, 100}}) {
        const SlabScratchStore store(2, 1, 3, 100, c.SlabRows, nullptr);
        EXPECT_EQ(store.NumSlabs(), c.Slabs) << c.SlabRows;
        EXPECT_EQ(store.RowsOf(0), c.FirstRows) << c.SlabRows;
        EXPECT_EQ(store.RowsOf(store.NumSlabs() - 1), c.LastRows) << c.SlabRows;
    }
    EXPECT_THROW(SlabScratchStore(2, 1, 3, 0, 16, nullptr), std::invalid_argument);
}

class SlabStoreTiers : public BothBackEnds {
protected:
    // The processor's description under the kind of a card, so that the device tier is tried on every machine.
    static DeviceInfo ProcessorAsCard() {
        // A copy of the description, so the processor itself keeps reporting its own kind.
        DeviceInfo card = Processor().Info();
        card.Kind = AcceleratorKind::OpenCl;
        return card;
    }

    // Devices whose slabs take the device tier: the processor posing as a card, and PoCL where it is found.
    std::vector<Accelerator*> CardTierDevices() {
        // The pointer refers to a member of the fixture and is good for the length of one test.
        std::vector<Accelerator*> devices = {&m_posing};
        if (OpenCl() != nullptr) {
            devices.push_back(OpenCl());
        }
        return devices;
    }

private:
    // Passes work on to the real processor under the altered description; no allocation is set to
    // fail here.
    testing::FaultyAccelerator m_posing{Processor(), {.Device = ProcessorAsCard()}};
};

TEST_F(SlabStoreTiers, ChoosesTheTierBySize) {
    ScopedTemporaryFolder temporary;
    // 4 frames x 1 plane x 10 x 10 floats: 1,600 bytes.
    constexpr std::uint64_t total = 1600;
    struct Case {
        const char* Name;
        Accelerator* Device;
        std::uint64_t HostLimit;
        std::optional<std::uint64_t> DeviceBudget;
        SlabScratchStore::Tier Tier;
        const char* Description;
    };
    // Without a device, or with the processor as device, the size is held against the host limit,
    // which may be met exactly: 1600 bytes fit a limit of 1600 but not one of 1596.
    std::vector<Case> cases = {
        {"host limit met exactly", nullptr, total, std::nullopt, SlabScratchStore::Tier::Host, "Host RAM slabs"},
        {"4 bytes over the host limit", nullptr, total - 4, std::nullopt, SlabScratchStore::Tier::File,
         "NVMe scratch slabs"},
        {"processor back end, any budget", &Processor(), total, total * 10, SlabScratchStore::Tier::Host,
         "Host RAM slabs"},
    };
    if (OpenCl() != nullptr) {
        // The host limit of 0 leaves files as the only other choice, so a missed device tier
        // cannot pass unnoticed. The next case is one byte short of budget and falls to the host;
        // the last gives no budget and leaves it to the device.
        cases.push_back({"device budget met", OpenCl(), 0, total, SlabScratchStore::Tier::Device,
                         "GPU VRAM resident (zero PCIe copy)"});
        cases.push_back(
            {"device budget short", OpenCl(), total, total - 1, SlabScratchStore::Tier::Host, "Host RAM slabs"});
        cases.push_back({"device's own budget", OpenCl(), 0, std::nullopt, SlabScratchStore::Tier::Device,
                         "GPU VRAM resident (zero PCIe copy)"});
    }
    for (const Case& c : cases) {
        const SlabScratchStore store(4, 1, 10, 10, 4, c.Device, c.HostLimit, c.DeviceBudget);
        EXPECT_EQ(store.StorageTier(), c.Tier) << c.Name;
        EXPECT_EQ(store.StorageTierDescription(), c.Description) << c.Name;
    }
    EXPECT_EQ(temporary.Entries(), 0) << "every scratch folder goes with its store";
}

// Every tier returns the slabs in the same layout: frames outermost, then rows, then columns.
TEST_F(SlabStoreTiers, EveryTierKeepsTheSameLayout) {
    ScopedTemporaryFolder temporary;
    constexpr int width = 7;
    constexpr int height = 11;
    constexpr int frames = 3;
    constexpr int planes = 2;
    Accelerator& device = OpenCl() != nullptr ? *OpenCl() : Processor();
    const auto source = device.AllocateOf<float>(static_cast<std::size_t>(width) * height);
    std::vector<float> staging(static_cast<std::size_t>(width) * height);
    Stream& stream = device.DefaultStream();
    struct Case {
        std::uint64_t HostLimit;
        std::optional<std::uint64_t> DeviceBudget;
    };
    // With OpenCL the three cases give the device, host and file tiers. On the processor, which
    // does not take the device tier, the first case ends in files as well. The 11 rows make slabs
    // of 4, 4 and 3, so a short last slab is met too.
    for (const Case c : {Case{0, 1ULL << 30}, Case{1ULL << 30, 0}, Case{0, 0}}) {
        SlabScratchStore store(frames, planes, width, height, 4, &device, c.HostLimit, c.DeviceBudget);
        for (int slot = 0; slot < frames; ++slot) {
            for (int plane = 0; plane < planes; ++plane) {
                const auto values = TaggedPlane(slot, plane, width, height);
                stream.Upload<float>(values, source.View());
                store.WriteAlignedFramePlaneFromGpu(stream, slot, plane, source.View(), staging);
            }
        }
        // Waits for the queued copies before the slabs are read back.
        stream.Synchronize();
        // All three slots were written, but only two are read from here on. With frames outermost,
        // leaving out the last slot shortens a slab without moving the others.
        store.SetActiveFrameCount(2);
        for (int plane = 0; plane < planes; ++plane) {
            for (int k = 0; k < store.NumSlabs(); ++k) {
                const int rows = store.RowsOf(k);
                const std::size_t n = static_cast<std::size_t>(rows) * 2 * width;
                std::vector<float> slab(n);
                if (store.StorageTier() == SlabScratchStore::Tier::Device) {
                    stream.Download<float>(store.GetVramSlabView(plane, k, n), slab);
                } else {
                    store.ReadCoalescedSlab(plane, k, slab);
                    std::vector<float> block(static_cast<std::size_t>(rows) * width);
                    store.ReadSlabBlock(plane, k, 1, block);
                    // Slot 1's block starts one block of rows x width samples into the slab.
                    EXPECT_TRUE(std::equal(block.begin(), block.end(), slab.begin() + rows * width))
                        << store.StorageTierDescription() << " plane " << plane << " slab " << k;
                    EXPECT_THROW(store.ReadSlabBlock(plane, k, 2, block), std::out_of_range) << "an inactive slot";
                }
                for (int f = 0; f < 2; ++f) {
                    for (int r = 0; r < rows; ++r) {
                        for (int x = 0; x < width; ++x) {
                            const int y = k * 4 + r;
                            // The frame's stride is the rows of this slab, not the nominal 4. In
                            // slab 2, with 3 rows, frame 1, row 1, column 3 is sample (1 * 3 + 1)
                            // * 7 + 3 = 31 and comes from plane row 9; in plane 1 its value is
                            // 110903.
                            ASSERT_EQ(slab[(static_cast<std::size_t>(f) * rows + r) * width + x],
                                      static_cast<float>(f * 100000 + plane * 10000 + y * 100 + x))
                                << store.StorageTierDescription() << " plane " << plane << " slab " << k;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(temporary.Entries(), 0);
}

// A plane may sit anywhere in a device buffer (here one sample and a row in, off any alignment); a view that is
// short, ragged, past its buffer or of no buffer is refused in every tier before anything is read.
TEST_F(SlabStoreTiers, TakesAPlaneFromWhereItsViewStartsAndRefusesBrokenViews) {
    ScopedTemporaryFolder temporary;
    constexpr int width = 5;
    constexpr int height = 6;
    constexpr std::size_t plane = width * height;
    constexpr std::size_t bytes = plane * sizeof(float);
    constexpr std::size_t lead = (width + 1) * sizeof(float);
    for (Accelerator* device : CardTierDevices()) {
        Stream& stream = device->DefaultStream();
        // 37 floats or 148 bytes: the plane's 120 bytes start at 24 and end at 144, which leaves
        // one float behind them.
        const auto buffer = device->AllocateOf<float>(plane + width + 2);
        std::vector<float> staging(plane);
        const auto values = TaggedPlane(1, 0, width, height);
        stream.Upload<float>(values, buffer.View(lead, bytes));
        struct BrokenView {
            const char* Name;
            BufferView View;
        };
        // Each view breaks one rule. The ragged one ends at byte 146, still inside the buffer, so
        // it is wrong only in starting off a float's boundary; the one past the buffer would end
        // at 156.
        const BrokenView broken[] = {{"short", buffer.View(lead, bytes - sizeof(float))},
                                     {"ragged", BufferView{&buffer, lead + 2, bytes}},
                                     {"past its buffer", BufferView{&buffer, lead + 3 * sizeof(float), bytes}},
                                     {"of no buffer", BufferView{nullptr, 0, bytes}}};
        // Each pair is a host limit and a device budget, which lead to the device, host and file
        // tiers in turn.
        for (const auto& [hostLimit, deviceBudget] :
             {std::pair<std::uint64_t, std::uint64_t>{0, 1ULL << 30}, {1ULL << 30, 0}, {0, 0}}) {
            SlabScratchStore store(2, 1, width, height, 4, device, hostLimit, deviceBudget);
            const auto tier = std::string(store.StorageTierDescription()) + " on " + device->Info().Name;
            for (const auto& [name, view] : broken) {
                EXPECT_THROW(store.WriteAlignedFramePlaneFromGpu(stream, 1, 0, view, staging), std::out_of_range)
                    << name << ", " << tier;
            }
            // The good view is written to the same store after the refusals, which shows that they
            // left it usable.
            store.WriteAlignedFramePlaneFromGpu(stream, 1, 0, buffer.View(lead, bytes), staging);
            stream.Synchronize();
            for (int k = 0; k < store.NumSlabs(); ++k) {
                const std::size_t block = static_cast<std::size_t>(store.RowsOf(k)) * width;
                const auto slab = StoredSlab(store, stream, 0, k);
                const auto rows = values.begin() + static_cast<std::ptrdiff_t>(k * 4 * width);
                // Slot 0 was not written, so the comparison skips its block and looks at slot 1's
                // alone.
                EXPECT_TRUE(std::equal(slab.begin() + static_cast<std::ptrdiff_t>(block), slab.end(), rows))
                    << tier << " slab " << k;
            }
        }
    }
    EXPECT_EQ(temporary.Entries(), 0);
}

// A frame's sky gradient comes off its pixels with data on every device; pixels without data stay without.
TEST_F(SlabStoreTiers, SkyGradientComesOffPixelsWithDataOnEveryDevice) {
    constexpr int width = 13;
    constexpr int height = 10;
    // The scales stretch the column and row ranges to a span of 2 each: 2 / 12 for 13 columns and
    // 2 / 9 for 10 rows.
    const kernels::SkyPolynomial2D sky{
        5.0f, 1.5f, -0.75f, 0.25f, 0.5f, -0.125f, width, height, 2.0f / (width - 1), 2.0f / (height - 1)};
    auto values = TaggedPlane(1, 0, width, height);
    // Sample 17 is column 4 of row 1, and sample 58 is column 6 of row 4.
    values[17] = std::numeric_limits<float>::quiet_NaN();
    values[58] = std::numeric_limits<float>::quiet_NaN();
    for (Accelerator* device : CardTierDevices()) {
        Stream& stream = device->DefaultStream();
        const auto buffer = device->AllocateOf<float>(values.size());
        stream.Upload<float>(values, buffer.View());
        stream.Launch("SubtractPolynomialGradientInPlaceKernel", LaunchExtent::Plane(width, height),
                      {buffer.View(), StructArgument::Of(sky)});
        const auto taken = stream.Read<float>(buffer.View());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int x = static_cast<int>(i % width);
            const int y = static_cast<int>(i / width);
            // The host's polynomial gets the same coefficients and serves as the reference for the
            // kernel.
            const halvorn::SkyPolynomial2D host{sky.C0,  sky.Cx,    sky.Cy,     sky.Cxx,    sky.Cxy,
                                                sky.Cyy, sky.Width, sky.Height, sky.ScaleX, sky.ScaleY};
            if (std::isnan(values[i])) {
                EXPECT_TRUE(std::isnan(taken[i])) << i;
            } else {
                // Near 100,000 neighbouring floats lie about 0.008 apart, so the tolerance allows
                // for a few roundings but not for a wrong term.
                EXPECT_NEAR(taken[i], values[i] - host.At(x, y), 0.05) << i;
            }
        }
    }
}

// A device that cannot hold every slab after all gives back what it took; the slabs go to the host or to files.
TEST_F(SlabStoreTiers, FallsBackWhenADeviceSlabCannotBeAllocated) {
    ScopedTemporaryFolder temporary;
    DeviceInfo card = ProcessorAsCard();
    card.Type = "GPU";
    // The baseline is taken before any store is built, since other objects may hold allocations on
    // the shared processor.
    const std::int64_t live = Processor().Counters().LiveAllocations;
    for (const std::uint64_t hostLimit : {std::uint64_t{1} << 20, std::uint64_t{0}}) {
        // Ten rows in slabs of 4 make 3 slabs for each of 2 planes, so the failure comes when some
        // of the 6 are already held. A new device in each round starts the count afresh.
        testing::FaultyAccelerator device(Processor(), {.FailingAllocation = 3, .Device = card});
        const SlabScratchStore store(4, 2, 10, 10, 4, &device, hostLimit, 1ULL << 30);
        EXPECT_EQ(store.StorageTier(), hostLimit > 0 ? SlabScratchStore::Tier::Host : SlabScratchStore::Tier::File);
        // Checked while the store is still alive: the slabs must be given back on falling back,
        // not when the store goes.
        EXPECT_EQ(Processor().Counters().LiveAllocations, live);
    }
    EXPECT_EQ(temporary.Entries(), 0);
}

TEST(SlabScratchStore, FileTierWritesNamedRawSlabsAndRemovesThem) {
    ScopedTemporaryFolder temporary;
    constexpr int width = 1000;
    // Declared outside the block below, so that the path can be looked up once both stores are
    // gone.
    std::filesystem::path folder;
    {
        // No device and a host limit of 0 force the file tier. The 70 rows make slabs 0 to 4, the
        // last with 6 rows, and the files exist before anything is written.
        SlabScratchStore store(4, 2, width, 70, 16, nullptr, 0);
        SlabScratchStore other(1, 1, 2, 2, 1, nullptr, 0);
        folder = store.ScratchFolder();
        EXPECT_NE(folder, other.ScratchFolder()) << "two stores at once use two folders";
        EXPECT_EQ(folder.parent_path(), temporary.Path());
        EXPECT_TRUE(std::regex_match(folder.filename().string(), std::regex("Tarnwick-slabs-[0-9a-f]{12}"))) << folder;
        EXPECT_TRUE(std::filesystem::exists(folder / "c0_slab0.bin"));
        EXPECT_TRUE(std::filesystem::exists(folder / "c1_slab4.bin"));
        EXPECT_FALSE(std::filesystem::exists(folder / "c1_slab5.bin"));

        for (int slot = 0; slot < 3; ++slot) {
            store.WriteAlignedFramePlane(slot, 1, TaggedPlane(slot, 1, width, 70));
        }
        // Slab 3 of plane 1 holds rows 48 ... 63; slot 2's block starts after two blocks of 16 rows.
        EXPECT_EQ(std::filesystem::file_size(folder / "c1_slab3.bin"), 3u * 16 * width * 4);
        // Read through a separate stream while the store is open, so a write must have reached the
        // file by the time it returns.
        std::ifstream file(folder / "c1_slab3.bin", std::ios::binary);
        // Row 5 of slot 2's block, column 7: (32 + 5) * 1000 * 4 + 28 = byte 148028.
        file.seekg((2 * 16 + 5) * width * 4 + 7 * 4);
        float sample = 0;
        file.read(reinterpret_cast<char*>(&sample), sizeof sample);
        EXPECT_EQ(sample, 2 * 100000 + 10000 + (48 + 5) * 100 + 7);

        std::vector<float> slab(4u * 16 * width);
        try {
            // The active count is still 4, so the read wants 256,000 bytes from a file of 192,000.
            // It must fail rather than hand back a partly filled slab.
            store.ReadCoalescedSlab(1, 3, slab);
            FAIL() << "only 3 of 4 frames were written";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Unexpected EOF reading scratch slab 3 channel 1");
        }
        std::vector<float> block(16u * width);
        try {
            store.ReadSlabBlock(1, 3, 3, block);
            FAIL() << "slot 3 was never written";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "Unexpected EOF reading scratch slab 3 channel 1");
        }
        store.ReadSlabBlock(1, 3, 2, block);
        EXPECT_EQ(block[5 * width + 7], sample);
        // With three active frames the same read fits the file. The span may be larger than
        // needed, as here, but one that is too short is refused.
        store.SetActiveFrameCount(3);
        store.ReadCoalescedSlab(1, 3, slab);
        EXPECT_EQ(slab[(2 * 16 + 5) * width + 7], sample);
        EXPECT_THROW(store.ReadCoalescedSlab(1, 3, std::span<float>(slab).first(100)), std::out_of_range);
        // A plane has 1000 x 70 samples, so 10 values are refused.
        EXPECT_THROW(store.WriteAlignedFramePlane(0, 0, std::vector<float>(10)), std::out_of_range);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(temporary.Entries(), 0);
}

TEST(SlabScratchStore, ActiveFrameCountStaysWithinTheCapacity) {
    SlabScratchStore store(4, 1, 3, 5, 2, nullptr);
    EXPECT_THROW(store.SetActiveFrameCount(5), std::out_of_range);
    EXPECT_THROW(store.SetActiveFrameCount(-1), std::out_of_range);
    // Zero frames is a valid count: a slab is then empty, and reading it into an empty span
    // succeeds.
    store.SetActiveFrameCount(0);
    std::vector<float> none;
    store.ReadCoalescedSlab(0, 1, none);
    EXPECT_EQ(store.ActiveFrameCount(), 0);
}

} // namespace
} // namespace tarnwick
