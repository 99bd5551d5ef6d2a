#pragma once

#include <memory>
#include <string>
#include <vector>

namespace halvorn {

// What one stamp stroke changed: a rectangle of a layer's full planes in stored coordinates (rows bottom-up), with
// its pixels before and after the stroke (one array of Width x Height per plane, row-major), for undo and redo.
// Equality compares the rectangle and the two arrays by reference.
struct StampPatch {
    using Planes = std::vector<std::vector<float>>;

    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    std::shared_ptr<const Planes> Before{};
    std::shared_ptr<const Planes> After{};

    // Copies the rectangle of source (Before for undo, After for redo) into planes of a picture width pixels
    // across. Throws std::invalid_argument when the planes cannot hold the rectangle.
    void Apply(Planes& planes, int width, const Planes& source) const;

    bool operator==(const StampPatch& other) const;
    // "StampPatch { X = 9, Y = 9, Width = 3, Height = 3, Before = Single[][], After = Single[][] }".
    std::string ToString() const;
};

} // namespace halvorn
