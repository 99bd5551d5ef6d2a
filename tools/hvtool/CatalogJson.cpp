/*
 * Turns the catalogue's records into the JSON that the commands print. Small helpers at the bottom
 * of the chain decide how a number, a text or a list of points is written, and the record
 * functions nest their results: a target check holds candidates, and a candidate holds an object.
 * The ordered JSON type keeps members in the order they are written here, so moving a line changes
 * the output.
 */
#include "CatalogJson.h"

#include <cmath>
#include <span>
#include <string>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

// Stores the null in the tree itself, since JSON has no way to write NaN or infinity as a number.
Json Number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// Passes a present value on to the overload above, so an absent value and a present NaN both end
// as null.
Json Number(const std::optional<double>& value) {
    return value ? Number(*value) : Json(nullptr);
}

// An empty text that is present stays "", which keeps it distinct from an absent one.
Json Text(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Writes points as nested pairs, for example [[10.5,20.0],[11.0,21.5]]. A coordinate that isn't
// finite becomes null inside its pair, so the point keeps its place and the list its length.
Json Points(std::span<const PixelPoint> points) {
    Json list = Json::array();
    for (const auto& point : points) {
        list.push_back(Json::array({Number(point.X), Number(point.Y)}));
    }
    return list;
}

// Braced pairs that start with a text become the members of one object. Family and TypeName are
// worked out by the mark's methods, while the other members are copied from its fields.
Json DsoMarkJson(const DsoMark& mark) {
    return {{"Label", mark.Label},
            {"Detail", Text(mark.Detail)},
            {"X", Number(mark.X)},
            {"Y", Number(mark.Y)},
            {"SizePx", Number(mark.SizePx)},
            {"Outline", Points(mark.Outline)},
            {"Rank", Number(mark.Rank)},
            {"Magnitude", Number(mark.Magnitude)},
            {"MajorArcmin", Number(mark.MajorArcmin)},
            {"CommonName", Text(mark.CommonName)},
            {"Family", ToString(mark.Family())},
            {"TypeName", mark.TypeName()}};
}

// Lines nests three deep: the list of lines, the points of a line, and the x and y of a point. The
// separate lines must not be joined, or a reader would draw strokes between their ends.
Json ConstellationJson(const ConstellationMark& mark) {
    Json lines = Json::array();
    for (const auto& line : mark.Lines) {
        lines.push_back(Points(line));
    }
    return {{"Abbreviation", mark.Abbreviation},
            {"Name", mark.Name},
            {"Lines", lines},
            {"Stars", Points(mark.Stars)},
            {"LabelAt", Json::array({Number(mark.LabelAt.X), Number(mark.LabelAt.Y)})},
            {"Visible", Number(mark.Visible)}};
}

// Without a projection the member is null instead of an object full of nulls. The matrix is
// written row by row, so Cd[0][1] in the JSON is cd[0][1] here.
Json ProjectionJson(const std::optional<Wcs>& wcs) {
    if (!wcs) {
        return nullptr;
    }
    const auto& cd = wcs->Cd();
    return {{"RefRa", Number(wcs->RefRa())},
            {"RefDec", Number(wcs->RefDec())},
            {"RefX", Number(wcs->RefX())},
            {"RefY", Number(wcs->RefY())},
            {"Cd", Json::array({Json::array({Number(cd[0][0]), Number(cd[0][1])}),
                                Json::array({Number(cd[1][0]), Number(cd[1][1])})})}};
}

} // namespace

// Takes an optional so that a lookup result can be passed straight in; no match gives null.
// DisplayName comes from the object's own method, beside the raw Designation and CommonName.
Json ObjectJson(const std::optional<DeepSkyObject>& object) {
    if (!object) {
        return nullptr;
    }
    return {{"Designation", object->Designation},
            {"CommonName", Text(object->CommonName)},
            {"DisplayName", object->DisplayName()},
            {"Aliases", object->Aliases},
            {"RaDeg", Number(object->RaDeg)},
            {"DecDeg", Number(object->DecDeg)},
            {"MajorArcmin", Number(object->MajorArcmin)},
            {"MinorArcmin", Number(object->MinorArcmin)},
            {"PositionAngleDeg", Number(object->PositionAngleDeg)},
            {"Magnitude", Number(object->Magnitude)},
            {"Type", Text(object->Type)}};
}

Json CandidateJson(const TargetCandidate& candidate) {
    return {{"Object", ObjectJson(candidate.Object)},
            {"SeparationArcmin", Number(candidate.SeparationArcmin)},
            {"CentreInside", candidate.CentreInside},
            {"Score", Number(candidate.Score)}};
}

// Suggestions keep the order in which the check holds them, and Named is null when the check has
// no named object.
Json TargetCheckJson(const TargetCheck& check) {
    Json suggestions = Json::array();
    for (const auto& candidate : check.Suggestions) {
        suggestions.push_back(CandidateJson(candidate));
    }
    return {{"Kind", ToString(check.Kind)}, {"Named", ObjectJson(check.Named)}, {"Suggestions", suggestions}};
}

Json AnnotationsJson(const SkyAnnotations& annotations) {
    // Starting from an explicit array makes an empty list print as [] and not as null, which a
    // default JSON value would give. The lists below start the same way.
    Json objects = Json::array();
    for (const auto& mark : annotations.Objects) {
        objects.push_back(DsoMarkJson(mark));
    }
    Json stars = Json::array();
    for (const auto& star : annotations.Stars) {
        stars.push_back(
            {{"Name", star.Name}, {"X", Number(star.X)}, {"Y", Number(star.Y)}, {"Magnitude", Number(star.Magnitude)}});
    }
    Json grid = Json::array();
    for (const auto& line : annotations.Grid) {
        // The label position is stored apart from the line's points, so a reader can place the
        // text without searching the line.
        grid.push_back({{"Points", Points(line.Points)},
                        {"Label", line.Label},
                        {"IsRightAscension", line.IsRightAscension},
                        {"LabelX", Number(line.LabelX)},
                        {"LabelY", Number(line.LabelY)}});
    }
    Json constellations = Json::array();
    for (const auto& mark : annotations.Constellations) {
        constellations.push_back(ConstellationJson(mark));
    }
    const CompassVectors& compass = annotations.Compass;
    return {{"SensorWidth", annotations.SensorWidth},
            {"SensorHeight", annotations.SensorHeight},
            {"Objects", objects},
            {"Stars", stars},
            {"Grid", grid},
            {"GridStepDeg", Number(annotations.GridStepDeg)},
            {"Constellations", constellations},
            {"Detected", Points(annotations.Detected)},
            {"Compass",
             {{"NorthX", Number(compass.NorthX)},
              {"NorthY", Number(compass.NorthY)},
              {"EastX", Number(compass.EastX)},
              {"EastY", Number(compass.EastY)}}},
            {"Projection", ProjectionJson(annotations.Projection)}};
}

} // namespace halvorn::hvtool
