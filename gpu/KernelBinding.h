#pragma once

#include "ComputeException.h"
#include "KernelArgument.h"
#include "WorkItems.h"

#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace tarnwick {

// A processor kernel with its arguments converted once. Row runs the work items xBegin..xEnd-1 of the current
// item's row in one call, so the kernel is inlined into the loop; Once runs the current item alone (grouped
// launches, whose items switch at barriers).
struct BoundKernel {
    std::function<void(std::size_t xBegin, std::size_t xEnd)> Row;
    std::function<void()> Once;
};
using KernelBinder = BoundKernel (*)(std::string_view name, std::span<const KernelArgument> args);

namespace binding {

template <class T> T Convert(std::string_view name, std::size_t index, const KernelArgument& argument) {
    const auto wrongKind = [&] {
        return ComputeException(fmt::format("Argument {} of kernel {} has the wrong kind", index, name));
    };
    if constexpr (std::is_pointer_v<T>) {
        const auto* view = std::get_if<BufferView>(&argument);
        if (view == nullptr) {
            throw wrongKind();
        }
        auto* first = static_cast<std::byte*>(view->Buffer->Handle()) + view->OffsetBytes;
        return reinterpret_cast<T>(first);
    } else if constexpr (std::is_arithmetic_v<T>) {
        const auto* value = std::get_if<T>(&argument);
        if (value == nullptr) {
            throw wrongKind();
        }
        return *value;
    } else {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* bytes = std::get_if<StructArgument>(&argument);
        if (bytes == nullptr || bytes->Bytes.size() != sizeof(T)) {
            throw wrongKind();
        }
        T value;
        std::memcpy(&value, bytes->Bytes.data(), sizeof(T));
        return value;
    }
}

} // namespace binding

// Binds the launch arguments to a kernel compiled as C++, checking their number and kinds.
template <auto Kernel> BoundKernel Bind(std::string_view name, std::span<const KernelArgument> args) {
    return [&]<class... P>(void (*)(P...)) -> BoundKernel {
        if (args.size() != sizeof...(P)) {
            throw ComputeException(
                fmt::format("Kernel {} takes {} arguments, not {}", name, sizeof...(P), args.size()));
        }
        auto converted = [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::tuple<P...>(binding::Convert<P>(name, I, args[I])...);
        }
        (std::index_sequence_for<P...>{});
        // Without groups each row is one group, so the local index is the global one.
        return {[converted](std::size_t xBegin, std::size_t xEnd) {
                    auto& item = CurrentWorkItem();
                    for (std::size_t x = xBegin; x < xEnd; ++x) {
                        item.GlobalId[0] = x;
                        item.LocalId[0] = x;
                        std::apply(Kernel, converted);
                    }
                },
                [converted] { std::apply(Kernel, converted); }};
    }(Kernel);
}

} // namespace tarnwick
