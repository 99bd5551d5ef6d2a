/*
 * Scores batches of image patches with OpenCV networks built from one ONNX model held in memory.
 * The constructor reads the file, builds a first network to prove that the model loads, and takes
 * the declared input and output from the same bytes. Classify checks its arguments and the
 * declared shapes, takes an idle network or builds another, runs it outside the lock and returns
 * it to the pool. After construction the pool is the only member that changes, so concurrent
 * callers meet only at its mutex.
 */
#include "scoring/OnnxClassifier.h"

#include "common/ReaderErrors.h"
#include "pictures/ReadOnlyFile.h"
#include "scoring/OnnxGraph.h"

#include <fmt/format.h>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

// The classifier on OpenCV's dnn module, which runs ONNX models on the processor.
namespace halvorn {

namespace {

constexpr int Channels = 3;
constexpr int Classes = 2;
// A protocol buffer cannot be larger than this.
constexpr std::int64_t LargestModel = std::numeric_limits<std::int32_t>::max();

std::vector<char> ReadModel(const std::filesystem::path& path) {
    const ReadOnlyFile file(path);
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (file.Size() > LargestModel) {
        throw InvalidDataException(
            fmt::format("The scoring model {} is larger than an ONNX model can be", path.string()));
    }
    std::vector<char> bytes(static_cast<std::size_t>(file.Size()));
    const std::size_t read = file.ReadAt(0, std::as_writable_bytes(std::span(bytes)));
    // After a short read the buffer shrinks to what arrived; otherwise the zero-filled tail would
    // be parsed as model data.
    bytes.resize(read);
    return bytes;
}

// The runtime reports its errors through the exception; its own log lines would only repeat them on stderr.
void SilenceRuntimeLog() {
    // The log level belongs to the whole process, so one call serves every classifier, even when
    // several are built at once.
    static std::once_flag once;
    std::call_once(once, [] { cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT); });
}

std::string ShapeText(const OnnxValueInfo& value) {
    if (!value.Dims) {
        return "no declared shape";
    }
    std::string text = "the shape [";
    for (std::size_t i = 0; i < value.Dims->size(); ++i) {
        // Open dimensions print as a question mark: {-1, 3, 64, 64} becomes "the shape [?, 3, 64,
        // 64]".
        text += (i > 0 ? ", " : "") + ((*value.Dims)[i] < 0 ? std::string("?") : std::to_string((*value.Dims)[i]));
    }
    return text + "]";
}

// A declared dimension fits when it is the wanted one or left open.
bool Fits(std::int64_t declared, std::int64_t wanted) {
    return declared < 0 || declared == wanted;
}

} // namespace

// Path, Model, Input and Output are set by the constructor and only read afterwards, so they need
// no lock; PoolLock guards Idle alone.
struct OnnxClassifier::Impl {
    std::filesystem::path Path;
    // Kept after loading because each further network is parsed from these bytes again.
    std::vector<char> Model;
    OnnxValueInfo Input;
    OnnxValueInfo Output;
    std::mutex PoolLock;
    std::vector<std::unique_ptr<cv::dnn::Net>> Idle; // networks not running a batch now

    std::unique_ptr<cv::dnn::Net> NewNetwork() const {
        try {
            return std::make_unique<cv::dnn::Net>(cv::dnn::readNetFromONNX(Model.data(), Model.size()));
        } catch (const cv::Exception& error) {
            throw InvalidDataException(
                fmt::format("The scoring model {} could not be loaded: {}", Path.string(), error.err));
        }
    }

    // The lock covers only the pop. Building a network is slow, so it happens after the lock is
    // released. With one idle network and three callers at once, one pops it and two build their
    // own, and the pool holds three once all have succeeded.
    std::unique_ptr<cv::dnn::Net> Take() {
        {
            const std::lock_guard lock(PoolLock);
            if (!Idle.empty()) {
                auto network = std::move(Idle.back());
                Idle.pop_back();
                return network;
            }
        }
        return NewNetwork();
    }

    void GiveBack(std::unique_ptr<cv::dnn::Net> network) {
        const std::lock_guard lock(PoolLock);
        Idle.push_back(std::move(network));
    }

    // Runs on each call because the patch size arrives with the batch. An input declared as [-1,
    // 3, 64, 64] accepts a size of 64 and refuses 32. Dims is tested before it is dereferenced, so
    // a model without a declared shape is refused too.
    void CheckContract(int patchSize) const {
        const bool inputFits = Input.ElementType == OnnxGraph::FloatElement && Input.Dims && Input.Dims->size() == 4 &&
                               Fits((*Input.Dims)[1], Channels) && Fits((*Input.Dims)[2], patchSize) &&
                               Fits((*Input.Dims)[3], patchSize);
        if (!inputFits) {
            throw NotSupportedException(fmt::format(
                "The scoring model does not take {0} x {0} pixel patches in 3 channels of 32-bit floats: its input "
                "\"{1}\" has {2}{3}",
                patchSize, Input.Name, ShapeText(Input),
                Input.ElementType == OnnxGraph::FloatElement ? "" : " and is not of 32-bit floats"));
        }
        const bool outputFits = Output.ElementType == OnnxGraph::FloatElement && Output.Dims &&
                                Output.Dims->size() == 2 && Fits((*Output.Dims)[1], Classes);
        if (!outputFits) {
            throw NotSupportedException(fmt::format(
                "The scoring model does not give two 32-bit float scores per patch: its first output \"{}\" has {}{}",
                Output.Name, ShapeText(Output),
                Output.ElementType == OnnxGraph::FloatElement ? "" : " and is not of 32-bit floats"));
        }
    }
};

OnnxClassifier::OnnxClassifier(const std::filesystem::path& modelPath) : m_impl(std::make_unique<Impl>()) {
    SilenceRuntimeLog();
    m_impl->Path = modelPath;
    m_impl->Model = ReadModel(modelPath);
    // Built before the graph is read, so a model that OpenCV rejects is reported with OpenCV's own
    // reason.
    auto first = m_impl->NewNetwork();
    const auto graph = OnnxGraph::Read(std::as_bytes(std::span(m_impl->Model)));
    if (graph.Inputs.empty()) {
        throw InvalidDataException(fmt::format("The scoring model {} has no inputs", modelPath.string()));
    }
    if (graph.Outputs.empty()) {
        throw InvalidDataException(fmt::format("The scoring model {} has no outputs", modelPath.string()));
    }
    m_impl->Input = graph.Inputs.front();
    m_impl->Output = graph.Outputs.front();
    // The network that proved the model loads becomes the pool's first entry, so the first batch
    // need not parse the model again.
    m_impl->Idle.push_back(std::move(first));
}

OnnxClassifier::~OnnxClassifier() = default;

const std::string& OnnxClassifier::InputName() const {
    return m_impl->Input.Name;
}

std::vector<float> OnnxClassifier::Classify(std::span<const float> batch, int count, int patchSize) const {
    const auto side = static_cast<std::size_t>(patchSize);
    // The signs are tested first, so negative numbers never reach the product. Two patches of 64
    // pixels need 2 x 3 x 64 x 64 = 24576 values.
    if (count < 1 || patchSize < 1 || batch.size() != static_cast<std::size_t>(count) * Channels * side * side) {
        throw std::invalid_argument(
            fmt::format("A batch of {} patches of {} pixels cannot hold {} values", count, patchSize, batch.size()));
    }
    m_impl->CheckContract(patchSize);

    const int sizes[] = {count, Channels, patchSize, patchSize};
    cv::Mat tensor(4, sizes, CV_32F);
    // A newly allocated Mat is continuous, so a single copy fills it, in the same patch, channel,
    // row, column order as the batch.
    std::memcpy(tensor.ptr<float>(), batch.data(), batch.size_bytes());

    auto network = m_impl->Take();
    cv::Mat scores;
    try {
        network->setInput(tensor, m_impl->Input.Name);
        // The answer may be the network's own output buffer, which its next batch overwrites: it is copied before
        // the network goes back to the pool, where another caller may take it at once.
        scores = network->forward(m_impl->Output.Name).clone();
    } catch (const cv::Exception& error) {
        // The network may be left half-way through a batch: it is not given back.
        throw std::runtime_error(fmt::format("The scoring model failed on a batch of patches: {}", error.err));
    }
    m_impl->GiveBack(std::move(network));

    // Declared dimensions may be open, so the real result is checked as well: 5 patches must give
    // 10 floats with 5 as the first dimension. The number of dimensions is tested before size[0]
    // is read, and continuity is needed because the values are copied out below as one run.
    if (scores.type() != CV_32F || scores.dims < 2 || scores.size[0] != count ||
        scores.total() != static_cast<std::size_t>(count) * Classes || !scores.isContinuous()) {
        throw NotSupportedException(fmt::format(
            "The scoring model does not give two 32-bit float scores per patch: it gave {} values for {} patches",
            scores.total(), count));
    }
    const float* values = scores.ptr<float>();
    return {values, values + static_cast<std::size_t>(count) * Classes};
}

} // namespace halvorn
