/*
 * Extracts the declared inputs and outputs of an ONNX model by walking its protocol buffer bytes,
 * without building the network. A Message steps through the fields of one message, and a nested
 * message is read by handing a field's bytes to another Message, going down from model to graph,
 * value, type, tensor and shape. The spans point into the caller's buffer, which must outlive the
 * call to Read, while names and dimensions are copied out. Fields the readers don't look for are
 * stepped over, and a broken length or number ends in an exception.
 */
#include "scoring/OnnxGraph.h"

#include "common/ReaderErrors.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace halvorn {

namespace {

// Protocol buffer wire types.
constexpr int Varint = 0;
constexpr int Fixed64 = 1;
constexpr int LengthDelimited = 2;
constexpr int Fixed32 = 5;
// Each byte carries 7 bits, so nine bytes hold 63 and a 64-bit number can need a tenth.
constexpr int MaxVarintBytes = 10;

// Field numbers of the ONNX messages read here (onnx.proto).
constexpr std::uint64_t ModelGraph = 7;
constexpr std::uint64_t GraphInitializer = 5;
constexpr std::uint64_t GraphInput = 11;
constexpr std::uint64_t GraphOutput = 12;
constexpr std::uint64_t TensorName = 8;
constexpr std::uint64_t ValueName = 1;
constexpr std::uint64_t ValueType = 2;
constexpr std::uint64_t TypeTensor = 1;
constexpr std::uint64_t TensorElementType = 1;
constexpr std::uint64_t TensorShape = 2;
constexpr std::uint64_t ShapeDim = 1;
constexpr std::uint64_t DimValue = 1;

[[noreturn]] void Malformed(const char* what) {
    throw InvalidDataException(fmt::format("The model file is not a well-formed ONNX model ({})", what));
}

// One field of a message: its number and either its number value or its bytes.
struct Field {
    std::uint64_t Number = 0;
    int WireType = 0;
    std::uint64_t Value = 0;          // varint and fixed fields
    std::span<const std::byte> Bytes; // length-delimited fields
};

// Walks the fields of one message, every length checked against what is left.
class Message {
public:
    explicit Message(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    // Returns false only when the position is exactly at the end; a field cut short throws
    // instead. The key holds the number above the three wire type bits: 0x3A is 58, which gives
    // number 7 and wire type 2, the graph field of a model.
    bool Next(Field& field) {
        if (m_position == m_bytes.size()) {
            return false;
        }
        const std::uint64_t key = ReadVarint();
        field.Number = key >> 3;
        field.WireType = static_cast<int>(key & 7);
        field.Bytes = {};
        switch (field.WireType) {
        case Varint:
            field.Value = ReadVarint();
            break;
        case Fixed64:
            // The bytes are passed over without being decoded, so Value keeps what an earlier
            // field left there. Readers must test WireType before they use Value.
            Skip(8);
            break;
        case Fixed32:
            Skip(4);
            break;
        case LengthDelimited: {
            const std::uint64_t length = ReadVarint();
            // Compared with the bytes left rather than added to the position, because a huge
            // 64-bit length could make that sum wrap around and pass.
            if (length > m_bytes.size() - m_position) {
                Malformed("a field runs past the end of its message");
            }
            field.Bytes = m_bytes.subspan(m_position, static_cast<std::size_t>(length));
            m_position += static_cast<std::size_t>(length);
            break;
        }
        default:
            // Malformed never returns, so no field with an unset meaning reaches the caller.
            Malformed("unknown wire type");
        }
        return true;
    }

private:
    // The lowest 7 bits come first, and a clear top bit marks the last byte. The bytes 0xAC 0x02
    // give 44 + (2 << 7) = 300.
    std::uint64_t ReadVarint() {
        std::uint64_t value = 0;
        for (int i = 0; i < MaxVarintBytes; ++i) {
            if (m_position == m_bytes.size()) {
                Malformed("a number runs past the end of its message");
            }
            const auto byte = static_cast<std::uint8_t>(m_bytes[m_position++]);
            // Widened to 64 bits before the shift, which reaches 63 on the tenth byte.
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        Malformed("a number is longer than ten bytes");
    }

    void Skip(std::size_t count) {
        if (count > m_bytes.size() - m_position) {
            Malformed("a field runs past the end of its message");
        }
        m_position += count;
    }

    std::span<const std::byte> m_bytes;
    std::size_t m_position = 0;
};

std::string Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Gives one entry per dimension in file order, open ones included, so that an index into the
// result is the position of the axis.
std::vector<std::int64_t> ReadShape(std::span<const std::byte> bytes) {
    std::vector<std::int64_t> dims;
    Message shape(bytes);
    Field field;
    while (shape.Next(field)) {
        if (field.Number != ShapeDim || field.WireType != LengthDelimited) {
            continue;
        }
        std::int64_t dim = -1; // a named dimension (dim_param) or none given
        Message dimension(field.Bytes);
        Field part;
        while (dimension.Next(part)) {
            if (part.Number == DimValue && part.WireType == Varint) {
                // A negative size is stored as a ten-byte number and the cast restores its sign,
                // so it counts as open just like the -1 above.
                dim = static_cast<std::int64_t>(part.Value);
            }
        }
        dims.push_back(dim);
    }
    return dims;
}

// A value without a tensor type keeps ElementType 0 and no Dims, which callers can tell from a
// real tensor.
OnnxValueInfo ReadValueInfo(std::span<const std::byte> bytes) {
    OnnxValueInfo info;
    Message value(bytes);
    Field field;
    while (value.Next(field)) {
        if (field.Number == ValueName && field.WireType == LengthDelimited) {
            info.Name = Text(field.Bytes);
        } else if (field.Number == ValueType && field.WireType == LengthDelimited) {
            Message type(field.Bytes);
            Field kind;
            while (type.Next(kind)) {
                if (kind.Number != TypeTensor || kind.WireType != LengthDelimited) {
                    continue;
                }
                Message tensor(kind.Bytes);
                Field part;
                while (tensor.Next(part)) {
                    if (part.Number == TensorElementType && part.WireType == Varint) {
                        info.ElementType = static_cast<int>(part.Value);
                    } else if (part.Number == TensorShape && part.WireType == LengthDelimited) {
                        // Set even when the shape message is empty: a scalar has a shape with no
                        // dimensions, which differs from having no declared shape.
                        info.Dims = ReadShape(part.Bytes);
                    }
                }
            }
        }
    }
    return info;
}

// Stops at the name. The weights are at most stepped over as a span and never copied, so large
// tensors cost little here.
std::string TensorNameOf(std::span<const std::byte> bytes) {
    Message tensor(bytes);
    Field field;
    while (tensor.Next(field)) {
        if (field.Number == TensorName && field.WireType == LengthDelimited) {
            return Text(field.Bytes);
        }
    }
    return "";
}

} // namespace

std::string OnnxValueInfo::ToString() const {
    // A list of dimensions prints as [-1, 3, 64, 64]; formatting the vector relies on
    // fmt/ranges.h.
    return fmt::format("OnnxValueInfo(Name=\"{}\" ElementType={} Dims={})", Name, ElementType,
                       Dims ? fmt::format("{}", *Dims) : "none");
}

std::string OnnxGraph::ToString() const {
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    for (const auto& input : Inputs) {
        inputs.push_back(input.ToString());
    }
    for (const auto& output : Outputs) {
        outputs.push_back(output.ToString());
    }
    return fmt::format("OnnxGraph(Inputs={} Outputs={})", inputs, outputs);
}

OnnxGraph OnnxGraph::Read(std::span<const std::byte> model) {
    std::span<const std::byte> graphBytes;
    bool found = false;
    Message message(model);
    Field field;
    while (message.Next(field)) {
        if (field.Number == ModelGraph && field.WireType == LengthDelimited) {
            graphBytes = field.Bytes;
            found = true;
        }
    }
    if (!found) {
        Malformed("it has no graph");
    }

    OnnxGraph graph;
    // Inputs wait here until the whole graph has been walked, since fields may come in any order
    // and an initializer can follow the input it names.
    std::vector<OnnxValueInfo> declared;
    std::set<std::string> initializers;
    Message body(graphBytes);
    while (body.Next(field)) {
        // Inputs, outputs and initializers are all nested messages, so one test covers the three
        // branches below.
        if (field.WireType != LengthDelimited) {
            continue;
        }
        if (field.Number == GraphInput) {
            declared.push_back(ReadValueInfo(field.Bytes));
        } else if (field.Number == GraphOutput) {
            graph.Outputs.push_back(ReadValueInfo(field.Bytes));
        } else if (field.Number == GraphInitializer) {
            initializers.insert(TensorNameOf(field.Bytes));
        }
    }
    // Older models list their weights among the inputs too; they are not inputs a caller feeds.
    std::copy_if(declared.begin(), declared.end(), std::back_inserter(graph.Inputs),
                 [&](const OnnxValueInfo& input) { return !initializers.contains(input.Name); });
    return graph;
}

} // namespace halvorn
