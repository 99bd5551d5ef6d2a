#include "TransformJson.h"

namespace halvorn::hvtool {

nlohmann::ordered_json TransformJson(const SimilarityTransform& transform) {
    nlohmann::ordered_json json;
    json["Ar"] = transform.Ar;
    json["Ai"] = transform.Ai;
    json["Br"] = transform.Br;
    json["Bi"] = transform.Bi;
    json["Sx"] = transform.Sx;
    json["Sy"] = transform.Sy;
    return json;
}

} // namespace halvorn::hvtool
