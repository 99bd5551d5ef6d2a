/*
 * Checks how a device is chosen, surveyed and described, without needing real hardware. FakeOpener
 * stands in for opening and verifying: it fails for the names it is given and records each
 * attempt, so the tests can compare the order of attempts as well as the result. The tests share
 * one device list, and their expected names, orders and indices depend on it.
 */
#include "gpu/DeviceChoice.h"

#include "gpu/ComputeException.h"
#include "gpu/ProcessorAccelerator.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// 64 bits wide, because the 20 GiB used in the note test does not fit in 32.
constexpr std::uint64_t MiB = 1024 * 1024;

DeviceInfo Device(AcceleratorKind kind, std::string name, std::string type = "GPU") {
    return {.Kind = kind, .Platform = "Test", .Name = std::move(name), .Type = std::move(type), .MemoryBytes = 8 * MiB};
}

// Opens every device as a processor accelerator that carries the device's description; devices named in the sets
// fail to open or to verify. Remembers the order devices were tried in.
class FakeOpener final : public DeviceOpener {
public:
    std::set<std::string> FailOpen;
    std::set<std::string> FailVerify;
    // Mutable because Open and Verify are const in the interface.
    mutable std::vector<std::string> Opened;
    mutable std::vector<std::string> Verified;

    std::unique_ptr<Accelerator> Open(const DeviceInfo& device) const override {
        // Recorded before the failure check, so the list holds failed attempts too.
        Opened.push_back(device.Name);
        if (FailOpen.contains(device.Name)) {
            throw ComputeException(device.Name + " would not open");
        }
        return std::make_unique<ProcessorAccelerator>(device);
    }

    void Verify(Accelerator& accelerator) const override {
        Verified.push_back(accelerator.Info().Name);
        if (FailVerify.contains(accelerator.Info().Name)) {
            // A plain std::runtime_error, where a failed Open throws ComputeException: the choice
            // has to move on after either.
            throw std::runtime_error(accelerator.Info().Name + " computed nonsense");
        }
    }
};

// Deliberately not in order of preference: the processor comes first and PoCL precedes the cards,
// so taking the first entry would give a wrong answer. The survey test reads verdicts by these
// positions.
const std::vector<DeviceInfo> Machine{
    Device(AcceleratorKind::Cpu, "processor", "CPU"),
    Device(AcceleratorKind::OpenCl, "pocl", "CPU"),
    Device(AcceleratorKind::OpenCl, "card A"),
    Device(AcceleratorKind::Cuda, "cuda card"),
    Device(AcceleratorKind::OpenCl, "card B"),
};

TEST(DeviceChoice, KindOrderPutsTheRequestFirstWithoutRepeats) {
    using enum AcceleratorKind;
    EXPECT_EQ(AcceleratorKindOrder(std::nullopt), (std::vector{Cuda, OpenCl, Cpu}));
    EXPECT_EQ(AcceleratorKindOrder(Cpu), (std::vector{Cpu, Cuda, OpenCl}));
    EXPECT_EQ(AcceleratorKindOrder(OpenCl), (std::vector{OpenCl, Cuda, Cpu}));
    EXPECT_EQ(AcceleratorKindOrder(Cuda), (std::vector{Cuda, OpenCl, Cpu}));
}

TEST(DeviceChoice, PicksTheFirstWorkingDeviceKindByKind) {
    struct Case {
        std::optional<AcceleratorKind> Requested;
        std::set<std::string> FailOpen;
        std::set<std::string> FailVerify;
        bool AllowProcessorOpenCl;
        std::string Chosen;
        std::vector<std::string> Tried;
    };
    // Tried lists each Open call up to the first device that works. With PoCL allowed and the CUDA
    // card failing, PoCL is reached before card A because it stands earlier in the list, so the
    // cards are not tried at all.
    const Case cases[] = {
        // CUDA first, then OpenCL cards in list order.
        {std::nullopt, {}, {}, false, "cuda card", {"cuda card"}},
        {std::nullopt, {"cuda card"}, {}, false, "card A", {"cuda card", "card A"}},
        {std::nullopt, {"cuda card"}, {"card A"}, false, "card B", {"cuda card", "card A", "card B"}},
        // PoCL is passed over unless allowed, and the processor back end ends the list.
        {std::nullopt, {"cuda card", "card A", "card B"}, {}, false, "processor",
         {"cuda card", "card A", "card B", "processor"}},
        {std::nullopt, {"cuda card", "card A", "card B"}, {}, true, "pocl", {"cuda card", "pocl"}},
        // A requested kind without a working device falls through to CUDA, OpenCL and the processor.
        {AcceleratorKind::Cpu, {}, {}, false, "processor", {"processor"}},
        {AcceleratorKind::Cpu, {"processor"}, {}, false, "cuda card", {"processor", "cuda card"}},
        {AcceleratorKind::OpenCl, {"card A", "card B"}, {}, false, "cuda card", {"card A", "card B", "cuda card"}},
    };
    for (const auto& c : cases) {
        FakeOpener opener;
        opener.FailOpen = c.FailOpen;
        opener.FailVerify = c.FailVerify;
        const auto chosen = SelectWorkingAccelerator(Machine, c.Requested, opener, {c.AllowProcessorOpenCl});
        EXPECT_EQ(chosen->Info().Name, c.Chosen);
        // Also proves that a requested kind is not tried again when its turn in the usual order
        // comes.
        EXPECT_EQ(opener.Opened, c.Tried) << c.Chosen;
    }
}

TEST(DeviceChoice, WithNoWorkingDeviceOpensTheProcessorUnverified) {
    FakeOpener opener;
    opener.FailVerify = {"processor", "pocl", "card A", "card B", "cuda card"};
    // The CUDA card, card A, card B and the processor open and fail verification in turn; then the
    // processor is opened once more and returned without a check.
    const auto chosen = SelectWorkingAccelerator(Machine, std::nullopt, opener, {});
    EXPECT_EQ(chosen->Info().Name, "processor");
    EXPECT_EQ(opener.Verified.size(), 4U); // every device but the disallowed PoCL, and not the fallback again

    // The verification failures stay set, so now even the last resort cannot open and an exception
    // is all that is left. An empty device list ends the same way.
    opener.FailOpen = {"processor"};
    EXPECT_THROW(SelectWorkingAccelerator(Machine, std::nullopt, opener, {}), ComputeException);
    EXPECT_THROW(SelectWorkingAccelerator({}, std::nullopt, opener, {}), ComputeException);
}

TEST(DeviceChoice, SurveyGivesEveryDeviceItsVerdict) {
    FakeOpener opener;
    opener.FailOpen = {"cuda card"};
    opener.FailVerify = {"card B"};
    // Verdicts keep the order of the list, and a failing device does not stop the survey.
    const auto verdicts = SurveyDevices(Machine, opener, {});
    ASSERT_EQ(verdicts.size(), Machine.size());
    EXPECT_TRUE(verdicts[0].Usable);
    EXPECT_EQ(verdicts[0].Reason, "");
    EXPECT_FALSE(verdicts[1].Usable);
    // The refusal has to tell the user which setting lifts it.
    EXPECT_NE(verdicts[1].Reason.find("HALVORN_GPU_ALLOW_CPU_OPENCL=1"), std::string::npos);
    EXPECT_TRUE(verdicts[2].Usable);
    EXPECT_EQ(verdicts[3].Reason, "cuda card would not open");
    EXPECT_EQ(verdicts[4].Reason, "card B computed nonsense");
    EXPECT_TRUE(SurveyDevices(Machine, opener, {.AllowProcessorOpenCl = true})[1].Usable);
}

TEST(DeviceChoice, NoteNamesKindDeviceAndMemory) {
    auto device = Device(AcceleratorKind::OpenCl, "Radeon RX 7900");
    // One byte short of 20,481 MiB: the note rounds down to 20480.
    device.MemoryBytes = 20 * 1024 * MiB + MiB - 1;
    EXPECT_EQ(AcceleratorNote(device), "GPU accelerator: OpenCL - Radeon RX 7900 (20480 MB)");
    EXPECT_EQ(AcceleratorNote(Device(AcceleratorKind::Cpu, "Processor back end", "CPU")),
              "GPU accelerator: CPU - Processor back end (8 MB)");
}

} // namespace
} // namespace tarnwick
