#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvorn {

// One declared input or output of an ONNX graph.
struct OnnxValueInfo {
    std::string Name;
    int ElementType = 0;                             // ONNX element type: 1 is 32-bit float; 0 when not a tensor
    std::optional<std::vector<std::int64_t>> Dims{}; // declared dimensions, -1 for a named or unknown one

    bool operator==(const OnnxValueInfo&) const = default;
    std::string ToString() const;
};

// The inputs and outputs an ONNX model declares, read straight from the model file (a protocol buffer), since the
// inference runtime does not list them.
struct OnnxGraph {
    static constexpr int FloatElement = 1;

    std::vector<OnnxValueInfo> Inputs{};  // graph inputs that are not initializers (weights), in order
    std::vector<OnnxValueInfo> Outputs{}; // graph outputs, in order

    // Reads a model file's bytes. Throws InvalidDataException when they are not a well-formed model: a length or a
    // number running past the end, an unknown wire type, or no graph.
    static OnnxGraph Read(std::span<const std::byte> model);

    bool operator==(const OnnxGraph&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
