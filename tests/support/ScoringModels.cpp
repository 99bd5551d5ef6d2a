/*
 * Makes ONNX test models by running an embedded Python script with the wanted shape and numbers as
 * command-line arguments. KindName turns the enum into the word the script compares, and
 * WriteScoringModel passes the arguments in the order the script reads them from sys.argv. The
 * script builds the graph, checks it and saves it.
 */
#include "support/ScoringModels.h"

#include "support/Process.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn::testing {

namespace {

// The network averages each channel, flattens to [batch, 3] and multiplies by one row of B per
// class. Row 0 is zero; the others hold gain / 3 three times, with a bias of -gain x midpoint. At
// gain 20 and midpoint 0.5, a patch of mean 0.6 scores 0 and 12 - 10 = 2. IR version 3 requires
// initializers to be listed among the graph's inputs, hence that version for WeightsAsInputs. The
// check precedes the save, so a rejected model is not written.
constexpr const char* Script = R"(
import sys
import onnx
from onnx import helper, TensorProto

out, kind, side, classes = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
gain, midpoint = float(sys.argv[5]), float(sys.argv[6])
dim = side if side > 0 else "side"
patches = helper.make_tensor_value_info("patches", TensorProto.FLOAT, ["batch", 3, dim, dim])
scores = helper.make_tensor_value_info("scores", TensorProto.FLOAT, ["batch", classes])
if kind == "NoInputs":
    value = helper.make_tensor("value", TensorProto.FLOAT, [1, 2], [0.0, 1.0])
    nodes = [helper.make_node("Constant", [], ["scores"], value=value)]
    graph = helper.make_graph(nodes, "constant", [], [helper.make_tensor_value_info("scores", TensorProto.FLOAT, [1, 2])])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 6
else:
    weights = [0.0] * 3 + [gain / 3] * (3 * (classes - 1))
    bias = [0.0] + [-gain * midpoint] * (classes - 1)
    b = helper.make_tensor("B", TensorProto.FLOAT, [classes, 3], weights)
    c = helper.make_tensor("C", TensorProto.FLOAT, [classes], bias)
    nodes = [helper.make_node("GlobalAveragePool", ["patches"], ["pooled"]),
             helper.make_node("Flatten", ["pooled"], ["flat"], axis=1),
             helper.make_node("Gemm", ["flat", "B", "C"], ["scores"], transB=1)]
    inputs = [patches]
    if kind == "WeightsAsInputs":
        inputs = [helper.make_tensor_value_info("B", TensorProto.FLOAT, [classes, 3]),
                  helper.make_tensor_value_info("C", TensorProto.FLOAT, [classes]), patches]
    graph = helper.make_graph(nodes, "scorer", inputs, [scores], [b, c])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)])
    model.ir_version = 3 if kind == "WeightsAsInputs" else 6
onnx.checker.check_model(model)
onnx.save(model, out)
)";

// These words must match the script's own; it tests only for NoInputs and WeightsAsInputs, and any
// other word builds the plain network.
const char* KindName(ScoringModelKind kind) {
    switch (kind) {
    case ScoringModelKind::MeanBrightness:
        return "MeanBrightness";
    case ScoringModelKind::WeightsAsInputs:
        return "WeightsAsInputs";
    case ScoringModelKind::NoInputs:
        return "NoInputs";
    }
    return "";
}

} // namespace

void WriteScoringModel(const std::filesystem::path& file, const ScoringModel& model) {
    const auto result =
        RunPython(Script, {file.string(), KindName(model.Kind), std::to_string(model.DeclaredSide),
                           std::to_string(model.Classes), std::to_string(model.Gain), std::to_string(model.Midpoint)});
    // ADD_FAILURE does not leave the test, so the caller runs on after a failure.
    if (result.ExitCode != 0) {
        ADD_FAILURE() << "making the scoring model failed: " << result.Errors;
    }
}

} // namespace halvorn::testing
