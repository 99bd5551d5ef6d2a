#pragma once

#include "DeviceBuffer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <variant>
#include <vector>

namespace tarnwick {

// The bytes of a small struct passed to a kernel by value; its layout must match the kernels' declaration.
struct StructArgument {
    std::vector<std::byte> Bytes;

    template <class T> static StructArgument Of(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        StructArgument argument{std::vector<std::byte>(sizeof(T))};
        std::memcpy(argument.Bytes.data(), &value, sizeof(T));
        return argument;
    }
};

// One argument of a kernel launch, in the order of the kernel's parameters.
using KernelArgument = std::variant<BufferView, std::int32_t, std::uint32_t, float, double, StructArgument>;

} // namespace tarnwick
