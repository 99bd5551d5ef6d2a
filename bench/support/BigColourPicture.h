#pragma once

#include "viewmodels/editor/EditorSource.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace halvorn::bench {

// A 6000×4000 colour sky with a gradient and a sprinkle of stars, as a stack hands it to the editor; made once.
inline const app::LinearPicture& BigColourPicture() {
    static const app::LinearPicture picture = [] {
        app::LinearPicture made{.Width = 6000, .Height = 4000};
        for (int p = 0; p < 3; ++p) {
            std::vector<float> plane(static_cast<std::size_t>(made.Width) * made.Height);
            for (std::size_t i = 0; i < plane.size(); ++i) {
                const auto x = static_cast<float>(i % 6000);
                plane[i] = 0.04f + 0.01f * static_cast<float>(p) + 0.05f * x / 6000.0f +
                           ((i * 2654435761u) % 9973 == 0 ? 0.9f : 0);
            }
            made.Planes.push_back(std::move(plane));
        }
        return made;
    }();
    return picture;
}

// The editor's source of that picture.
inline app::EditorSource BigSource() {
    return app::EditorSource{.Title = "sky", .Detail = "/bench", .FileStem = "sky", .Picture = BigColourPicture()};
}

} // namespace halvorn::bench
