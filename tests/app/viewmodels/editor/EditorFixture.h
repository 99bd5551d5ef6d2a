#pragma once

#include "../ManualServices.h"
#include "process/tools/OutsideTools.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "sky/PlateSolution.h"
#include "support/UserFolders.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

// Generated pictures: a sky with a gradient and a few bright stars, in one or more planes.
inline LinearPicture GeneratedPicture(int planes, int width, int height, float level = 0.1f) {
    LinearPicture picture{.Width = width, .Height = height};
    for (int p = 0; p < planes; ++p) {
        std::vector<float> plane(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                plane[static_cast<std::size_t>(y) * width + x] =
                    level * (1.0f + 0.2f * static_cast<float>(p)) + 0.001f * static_cast<float>(x + y);
            }
        }
        for (int star = 0; star < 5; ++star) {
            const int x = (7 + star * 13) % width;
            const int y = (5 + star * 11) % height;
            plane[static_cast<std::size_t>(y) * width + x] = 0.9f;
        }
        picture.Planes.push_back(std::move(plane));
    }
    return picture;
}

// A solution at M 31 of a picture of the size given, 60″ a pixel, north up.
inline PlateSolution SolvedAtM31(int width, int height) {
    PlateSolution solution;
    solution.RaDeg = 10.6847;
    solution.DecDeg = 41.2690;
    solution.PixelScaleArcsec = 60;
    solution.SensorWidth = width;
    solution.SensorHeight = height;
    constexpr double RadiansPerArcsec = 3.14159265358979323846 / (180 * 3600);
    solution.CdXX = -60 * RadiansPerArcsec;
    solution.CdYY = 60 * RadiansPerArcsec;
    return solution;
}

// A field of round stars of several colours on a slightly noisy sky, the same for the same seed; the stars keep
// clear of the edges. Planes are stored bottom row first, as layers keep them.
// `moved` places each star elsewhere (a shifted and turned copy of the same field).
inline LinearPicture StarField(int planes, int width, int height, int stars, unsigned seed = 7, float sky = 0.05f,
                               const std::function<std::pair<float, float>(float, float)>& moved = {}) {
    LinearPicture picture{.Width = width, .Height = height};
    unsigned state = seed;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<float> noise(static_cast<std::size_t>(width) * height);
    for (float& value : noise) {
        value = (next() - 0.5f) * 0.004f;
    }
    for (int p = 0; p < planes; ++p) {
        picture.Planes.emplace_back(noise.size());
        for (std::size_t i = 0; i < noise.size(); ++i) {
            picture.Planes.back()[i] = sky + noise[i];
        }
    }
    for (int s = 0; s < stars; ++s) {
        float cx = 12 + next() * static_cast<float>(width - 24);
        float cy = 12 + next() * static_cast<float>(height - 24);
        if (moved) {
            std::tie(cx, cy) = moved(cx, cy);
        }
        const float peak = 0.1f + next() * 0.5f;
        const float warmth = 0.7f + next() * 0.6f;
        for (int y = std::max(0, static_cast<int>(cy) - 6); y <= std::min(height - 1, static_cast<int>(cy) + 6); ++y) {
            for (int x = std::max(0, static_cast<int>(cx) - 6); x <= std::min(width - 1, static_cast<int>(cx) + 6);
                 ++x) {
                const float d2 = (static_cast<float>(x) - cx) * (static_cast<float>(x) - cx) +
                                 (static_cast<float>(y) - cy) * (static_cast<float>(y) - cy);
                const float light = peak * std::exp(-d2 / (2 * 1.6f * 1.6f));
                for (int p = 0; p < planes; ++p) {
                    const float tint = planes == 1 ? 1.0f : (p == 0 ? warmth : p == 2 ? 2.0f - warmth : 1.0f);
                    picture.Planes[static_cast<std::size_t>(p)][static_cast<std::size_t>(y) * width + x] += light * tint;
                }
            }
        }
    }
    return picture;
}

inline EditorSource SourceOf(LinearPicture picture, std::optional<LinearPicture> stars = std::nullopt) {
    const std::string label = stars ? "stars" : "";
    return EditorSource{.Title = "stack",
                        .Detail = "/night",
                        .FileStem = "stack",
                        .Picture = std::move(picture),
                        .Stars = std::move(stars),
                        .StarsLabel = label};
}

// Every signal of an object, counted, so that a test sees exactly what a change announced.
class Announcements {
public:
    explicit Announcements(QObject& object) {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                m_spies.push_back(std::make_unique<QSignalSpy>(&object, method));
                m_names.push_back(method.name().toStdString());
            }
        }
    }
    std::set<std::string> Seen() const {
        std::set<std::string> seen;
        for (std::size_t i = 0; i < m_spies.size(); ++i) {
            if (m_spies[i]->count() > 0) {
                seen.insert(m_names[i]);
            }
        }
        return seen;
    }
    int Count(const std::string& name) const {
        for (std::size_t i = 0; i < m_spies.size(); ++i) {
            if (m_names[i] == name) {
                return static_cast<int>(m_spies[i]->count());
            }
        }
        return -1;
    }
    void Clear() {
        for (auto& spy : m_spies) {
            spy->clear();
        }
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
    std::vector<std::string> m_names;
};

// An editor over a generated picture, its services run by hand and its settings in a temporary folder.
// Undo and Redo pressed while a step is read back from its files (a reopened project's, or the scratch folder's):
// where the editor lands once the read has ended.
struct StepPresses {
    const char* Name;
    const char* Presses; // 'u' Undo, 'r' Redo, from the first step read from files
    int Landed;          // steps back from that first step
};

inline const std::vector<StepPresses> StepPressCases{{"OneUndo", "", 0},
                                                     {"TwoUndos", "u", 1},
                                                     {"ThreeUndos", "uu", 2},
                                                     {"UndosAndARedo", "uur", 1},
                                                     {"BackToTheStepShown", "r", -1}};

class EditorFixture : public ::testing::Test {
protected:
    EditorServices Services() {
        return EditorServices{m_services.Services(), m_saver, m_night, NumberCulture::Invariant(), m_tools};
    }

    std::unique_ptr<EditorViewModel> Make(EditorSource source) {
        return std::make_unique<EditorViewModel>(EditorOpening::Prepare(std::move(source)), Services());
    }

    std::unique_ptr<EditorViewModel> Colour() { return Make(SourceOf(GeneratedPicture(3, 64, 48))); }
    std::unique_ptr<EditorViewModel> WithStars() {
        return Make(SourceOf(GeneratedPicture(3, 64, 48), GeneratedPicture(3, 64, 48, 0.01f)));
    }
    std::unique_ptr<EditorViewModel> Mono() { return Make(SourceOf(GeneratedPicture(1, 64, 48))); }

    // Undoes, letting the pool run after each move, until a step waits for its files to be read back (or nothing is
    // left to undo); that read is not run yet. The step aimed at.
    int UndoUntilAStepIsRead(EditorViewModel& editor) {
        while (editor.Steps()->CanUndo()) {
            const int before = editor.Steps()->StepIndex();
            EXPECT_TRUE(editor.Undo());
            if (editor.Steps()->StepIndex() == before) {
                break; // a read started: the step waits for its files
            }
            m_services.Settle();
        }
        return editor.AimedStep();
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    NightVision m_night{false};
    // Outside programs looked for nowhere but where a test puts them.
    std::shared_ptr<OutsideTools> m_tools = std::make_shared<OutsideTools>(
        ProgramSearchRoots{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}});
};

} // namespace halvorn::app
