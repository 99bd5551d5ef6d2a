/*
 * Builds a preview panel over rows, services and settings that the test owns, so the test decides
 * when background work runs. Frame() and Add() put rows into one list, which the panel reads both
 * as its full list and as its shown rows, and Select() moves the selection. Status texts from the
 * panel and from the screening land in the same string, where a new text replaces the one before.
 * Memory trims are recorded and not run.
 */
#pragma once

#include "viewmodels/preview/PreviewPanel.h"

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/screening/ScreeningPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

// The viewer over a frame list of its own (every row shown, in the order made), the screening it marks stars with,
// a status line the test reads and the memory trims it asks for.
class PreviewPanelFixture : public ::testing::Test {
protected:
    // A small light frame on disk, good by its record.
    FrameRow* Frame(const std::string& name, std::uint64_t seed) {
        // The file is written first because the record points at it and a render reads it from
        // disk. The figures below are set by hand, not measured; 128 x 128 is the size the tests
        // expect of the picture.
        testing::WriteSmallLight(m_dir / name, seed);
        FrameResult result;
        result.Path = (m_dir / name).string();
        result.ImageType = "Light Frame";
        result.Measured = true;
        result.Object = "M31";
        result.Filter = "Ha";
        result.Verdict = "good";
        result.NStars = 30;
        result.Width = 128;
        result.Height = 128;
        return Add(std::move(result));
    }

    // A row of the record as it stands (no grading).
    FrameRow* Add(FrameResult result) {
        // Rows live behind unique_ptr, so the raw pointers in m_rows and those handed to the panel
        // stay valid when the vector grows.
        m_owned.push_back(std::make_unique<FrameRow>(std::make_shared<FrameResult>(std::move(result)), m_look));
        m_rows.push_back(m_owned.back().get());
        return m_rows.back();
    }

    void Select(FrameRow* row) {
        // The shared state changes before the panel is told, so both name the same row while it is
        // shown. Null clears the selection.
        m_state.SetSelectedRow(row);
        m_panel.ShowPreview(row);
    }

    // Declaration order matters from here on: members are built top down and destroyed bottom up.
    // The panel takes references to members above it, so it stays last and goes first.
    testing::UserFolders m_folders;
    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    NumberCulture m_culture;
    FrameRowLook m_look{m_night};
    QString m_status;
    // The second callback drops the function it is given, so what the screening passes there does
    // not run in these tests.
    ScreeningPanel m_screening{m_saver, [this](const QString& text, bool) { m_status = text; },
                               [](const QString&, const QString&, std::function<void()>) {}};
    std::vector<std::unique_ptr<FrameRow>> m_owned;
    std::vector<FrameRow*> m_rows;
    PanelState m_state; // the selected row
    // The condition and delay of a requested trim, in the order asked.
    std::vector<std::pair<std::function<bool()>, std::chrono::milliseconds>> m_trims;
    QImage m_shownStack; // the stack picture on screen (none: a frame is)
    // All and Shown return m_rows by reference, so rows added after the panel was built are seen
    // without telling it.
    PreviewPanel m_panel{
        m_runner, PreviewPanel::Needs{.Night = m_night,
                                      .Screening = m_screening,
                                      .Culture = m_culture,
                                      .Status = [this](const QString& text, bool) { m_status = text; },
                                      .Rows = {.State = m_state,
                                               .All = [this]() -> const std::vector<FrameRow*>& { return m_rows; },
                                               .Shown = [this]() -> const std::vector<FrameRow*>& { return m_rows; },
                                               .RowOf =
                                                   [this](const QString& path) {
                                                       // Paths are compared as whole text and the first
                                                       // match wins, so two rows of one path would both
                                                       // resolve to the earlier.
                                                       for (FrameRow* row : m_rows) {
                                                           if (row->Result().Path == path.toStdString()) {
                                                               return row;
                                                           }
                                                       }
                                                       // The cast gives both returns one type; with a plain
                                                       // nullptr the lambda's return type could not be
                                                       // deduced.
                                                       return static_cast<FrameRow*>(nullptr);
                                                   }},
                                      .TrimMemory =
                                          [this](std::function<bool()> condition, std::chrono::milliseconds delay) {
                                              m_trims.emplace_back(std::move(condition), delay);
                                          },
                                      .Scanning = std::make_shared<std::atomic<bool>>(false),
                                      .ShownStackPicture = [this] { return m_shownStack; }}};
};

} // namespace halvorn::app
