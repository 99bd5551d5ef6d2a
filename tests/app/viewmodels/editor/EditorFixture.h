#pragma once

#include "../ManualServices.h"
#include "process/tools/OutsideTools.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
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
