// The picture editor's model with its real services on a generated 6000 x 4000 colour picture, each against its
// peer in the same run, alternating, best of 5: saving the picture as 16-bit TIFF against the engine's full render
// and the TIFF writer through a part file alone (target: at most 1.15 times), and a look change to its new
// preview against the preview render alone, and applying a turned crop (4000 x 2500 at 2.5 degrees) against the
// layer's crop of the same box alone (target: at most 1.2 times), and the built-in noise reduction of the picture
// against the engine's wavelets over the same planes alone (best of 3, target: at most 1.25 times). The 16-bit
// JPEG XL writer's time for the picture is printed too. The first save as a project with one stack goes against
// copying that stack, writing the layer and encoding the preview alone (best of 3, target: at most 1.3 times).
#include "support/BenchFolder.h"
#include "support/QtBench.h"

#include "common/PartFile.h"
#include "decorations/PictureFrame.h"
#include "edit/TiffWriter.h"
#include "export/StackImageWriter.h"
#include "pictures/FitsWriter.h"
#include "process/DenoiseOptions.h"
#include "process/GradientFit.h"
#include "process/WaveletDenoise.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace halvorn;
using Clock = std::chrono::steady_clock;

constexpr int Width = 6000;
constexpr int Height = 4000;
constexpr int Rounds = 5;
constexpr double SaveTarget = 1.15;
constexpr double CropTarget = 1.2;
constexpr int DenoiseRounds = 3;
constexpr double DenoiseTarget = 1.25;
constexpr int GradientRounds = 3;
constexpr double GradientTarget = 1.25;
constexpr int FrameRounds = 3;
constexpr double FrameTarget = 1.3;
constexpr int ProjectRounds = 3;
constexpr double ProjectTarget = 1.3;

// A sky with a gradient, a faint nebula and a grid of stars, in three planes of slightly different levels.
app::LinearPicture GeneratedPicture() {
    app::LinearPicture picture{.Width = Width, .Height = Height};
    for (int p = 0; p < 3; ++p) {
        std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                const double dx = (x - Width / 2) / 900.0;
                const double dy = (y - Height / 2) / 700.0;
                const double nebula = 0.05 * std::exp(-(dx * dx + dy * dy));
                const double noise = ((x * 7919 + y * 104729 + p * 31) % 1000) / 1000.0 * 0.004;
                plane[static_cast<std::size_t>(y) * Width + x] =
                    static_cast<float>(0.08 + 0.01 * p + 0.00001 * (x + y) + nebula + noise);
            }
        }
        for (int y = 37; y < Height; y += 113) {
            for (int x = 53; x < Width; x += 127) {
                plane[static_cast<std::size_t>(y) * Width + x] = 0.9f;
            }
        }
        picture.Planes.push_back(std::move(plane));
    }
    return picture;
}

struct Editor {
    bench::BenchFolder Folder{"editor"};
    app::AppSettings Settings;
    app::NightVision Night{false};
    app::QtServices Services;
    app::SettingsSaver Saver{Settings, Services};
    std::unique_ptr<app::EditorViewModel> Model;

    Editor() {
        setenv("XDG_CONFIG_HOME", (Folder / "config").c_str(), 1);
        app::EditorSource source{.Title = "bench", .FileStem = "bench", .Picture = GeneratedPicture()};
        Model = std::make_unique<app::EditorViewModel>(app::EditorOpening::Prepare(std::move(source)),
                                                       app::EditorServices{Services.Services(), Saver, Night});
        WaitUntil([this] { return Model->RenderSettled(); });
    }

    static void WaitUntil(const std::function<bool()>& done) {
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
        }
    }
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

double Seconds(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The ratios of the last runs, for the summary.
double SaveRatio = 0;
double LookRatio = 0;
double CropRatio = 0;
double DenoiseRatio = 0;
double GradientRatio = 0;
double FrameRatio = 0;
double OverlayMs = 0;
double ProjectRatio = 0;

// A round that cannot be measured (the model failed, or did not do what was asked).
struct RoundFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Best of `rounds` of each, the two taken in turn, reported as counters in milliseconds; the model's over the
// peer's. Each side times its own work and returns the seconds, so that it can set up or undo outside the clock;
// either may throw RoundFailed, which ends the benchmark with its message.
double Alternate(benchmark::State& state, int rounds, const std::function<double()>& model,
                 const std::function<double()>& peer) {
    double ratio = 0;
    for (auto _ : state) {
        double bestModel = 1e300;
        double bestPeer = 1e300;
        try {
            for (int round = 0; round < rounds; ++round) {
                bestPeer = std::min(bestPeer, peer());
                bestModel = std::min(bestModel, model());
            }
        } catch (const RoundFailed& failure) {
            state.SkipWithError(failure.what());
            return 0;
        }
        state.counters["ModelMs"] = bestModel * 1000;
        state.counters["PeerMs"] = bestPeer * 1000;
        ratio = bestModel / bestPeer;
        state.counters["Ratio"] = ratio;
        state.SetIterationTime(bestModel);
    }
    return ratio;
}

// Alternate for two sides that need no set-up: each is timed whole.
double Alternate(benchmark::State& state, const std::function<void()>& model, const std::function<void()>& peer) {
    return Alternate(
        state, Rounds, [&] { return Seconds(model); }, [&] { return Seconds(peer); });
}

// One step of the editor run and timed until the editor is idle again, then undone outside the clock with its
// preview drawn again, so that every round starts from the same picture; a run that added no step fails the round.
double TimeOneStep(app::EditorViewModel& model, const std::function<void()>& run) {
    const int step = model.Steps()->StepIndex();
    const double seconds = Seconds([&] {
        run();
        Editor::WaitUntil([&] { return !model.Busy(); });
    });
    if (model.Steps()->StepIndex() != step + 1 || model.StatusIsError()) {
        throw RoundFailed(model.Status().toStdString());
    }
    model.Undo();
    Editor::WaitUntil([&] { return model.RenderSettled(); });
    return seconds;
}

void BM_SaveTiffAgainstRenderAndWrite(benchmark::State& state) {
    Editor& editor = TheEditor();
    const fs::path saved = editor.Folder / "saved.tif";
    const fs::path written = editor.Folder / "written.tif";
    SaveRatio = Alternate(
        state,
        [&] {
            editor.Model->SavePictureAsync(QString::fromStdString(saved.string()));
            Editor::WaitUntil([&] { return !editor.Model->Busy(); });
        },
        [&] {
            const StretchedImage picture = editor.Model->Pipeline().RenderFull();
            WriteThroughPart(written, [&](const fs::path& part) { TiffWriter::Write(part, picture); });
        });
    if (editor.Model->StatusIsError()) {
        state.SkipWithError(editor.Model->Status().toStdString().c_str());
    }
}
BENCHMARK(BM_SaveTiffAgainstRenderAndWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_LookChangeAgainstPreviewRender(benchmark::State& state) {
    Editor& editor = TheEditor();
    // Each side turns between two brightnesses of its own, so that every change is a change.
    bool brighter = false;
    bool peerBrighter = false;
    LookRatio = Alternate(
        state,
        [&] {
            brighter = !brighter;
            editor.Model->Look()->SetBrightness(brighter ? 0.2 : 0.15);
            Editor::WaitUntil([&] { return editor.Model->RenderSettled(); });
        },
        [&] {
            peerBrighter = !peerBrighter;
            LayerLook look = editor.Model->Pipeline().Look();
            look.Brightness = peerBrighter ? 0.21 : 0.16;
            editor.Model->Pipeline().SetLook(look);
            benchmark::DoNotOptimize(editor.Model->Pipeline().RenderPreview());
        });
}
BENCHMARK(BM_LookChangeAgainstPreviewRender)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_ApplyCropAgainstLayerCrop(benchmark::State& state) {
    Editor& editor = TheEditor();
    app::EditorViewModel& model = *editor.Model;
    const QRectF box(1000, 750, 4000, 2500);
    constexpr double Angle = 2.5;
    CropRatio = Alternate(
        state, Rounds,
        [&] {
            model.CanvasTools()->SetCropping(true);
            model.CanvasTools()->SetCropSelection(box);
            model.CanvasTools()->SetCropRotation(Angle);
            const double seconds = Seconds([&] {
                model.ApplyCropAsync();
                Editor::WaitUntil([&] { return !model.Busy(); });
            });
            if (model.ImageWidth() != 4000 || model.StatusIsError()) {
                throw RoundFailed(model.Status().toStdString());
            }
            // Back to the whole picture, untimed, with its preview drawn again.
            model.Undo();
            Editor::WaitUntil([&] { return model.RenderSettled(); });
            return seconds;
        },
        [&] {
            const auto picture = model.Pipeline().Layer();
            return Seconds([&] {
                benchmark::DoNotOptimize(picture->Crop(box.center().x(), box.center().y(), 4000, 2500, Angle,
                                                       app::EditorViewModel::PreviewSize));
            });
        });
}
BENCHMARK(BM_ApplyCropAgainstLayerCrop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_DenoiseAgainstWavelets(benchmark::State& state) {
    Editor& editor = TheEditor();
    app::EditorViewModel& model = *editor.Model;
    Editor::WaitUntil([&] { return !model.OutsideToolsFound()->Finding(); });
    if (!model.OutsideToolsFound()->DenoiseIsBuiltIn()) {
        state.SkipWithError("An outside noise-reduction program is set up; the built-in method is not used.");
        return;
    }
    DenoiseRatio = Alternate(
        state, DenoiseRounds, [&] { return TimeOneStep(model, [&] { model.DenoiseAsync(); }); },
        [&] {
            const auto picture = model.Pipeline().Layer();
            const std::vector<std::span<const float>> planes(picture->Planes().begin(), picture->Planes().end());
            const DenoiseOptions options = model.Denoise()->ToOptions();
            return Seconds([&] {
                benchmark::DoNotOptimize(
                    WaveletDenoise::Apply(planes, picture->Width(), picture->Height(), options, {}, {}));
            });
        });
}
BENCHMARK(BM_DenoiseAgainstWavelets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The editor's built-in gradient removal (degree 2) against the fit of the same planes alone.
void BM_RemoveGradientAgainstFit(benchmark::State& state) {
    Editor& editor = TheEditor();
    app::EditorViewModel& model = *editor.Model;
    model.Gradient()->SetMethodIndex(0);
    model.Gradient()->SetDegree(2);
    Editor::WaitUntil([&] { return !model.AssessingGradient(); });
    GradientRatio = Alternate(
        state, GradientRounds, [&] { return TimeOneStep(model, [&] { model.RemoveGradientAsync(); }); },
        [&] {
            const auto picture = model.Pipeline().Layer();
            const std::vector<std::span<const float>> planes(picture->Planes().begin(), picture->Planes().end());
            const GradientOptions options = model.Gradient()->ToOptions();
            return Seconds([&] {
                benchmark::DoNotOptimize(GradientFit::Remove(planes, picture->Width(), picture->Height(),
                                                             options.Degree, options.Local, options.Divide,
                                                             std::stop_token(), true));
            });
        });
}
BENCHMARK(BM_RemoveGradientAgainstFit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A picture saved with a gallery mat, a title and a logo, against the same save without them; best of three each.
void BM_SavePictureAsyncFramedAgainstBare(benchmark::State& state) {
    Editor& editor = TheEditor();
    app::EditorFrame& frame = *editor.Model->Frame();
    const fs::path logo = editor.Folder / "logo.png";
    QImage mark(600, 300, QImage::Format_ARGB32);
    mark.fill(QColor(200, 160, 90, 200));
    mark.save(QString::fromStdString(logo.string()), "PNG");
    const fs::path saved = editor.Folder / "framed.tif";
    // The frame switched on or off and its preview drawn outside the clock; the save alone is timed.
    const auto save = [&](bool framed) {
        frame.SetFrameOn(framed);
        frame.SetLogoOn(framed);
        Editor::WaitUntil([&] { return frame.OverlaysPending() == 0; });
        return Seconds([&] {
            editor.Model->SavePictureAsync(QString::fromStdString(saved.string()));
            Editor::WaitUntil([&] { return !editor.Model->Busy(); });
            if (editor.Model->StatusIsError()) {
                throw RoundFailed(editor.Model->Status().toStdString());
            }
        });
    };
    frame.SetLogo(QString::fromStdString(logo.string()));
    frame.SetFrameTitle(QStringLiteral("M31 \u00b7 Andromeda"));
    frame.SetFrameSubtitle(QStringLiteral("40 \u00d7 300 s"));
    FrameRatio = Alternate(
        state, FrameRounds, [&] { return save(true); }, [&] { return save(false); });
    frame.SetFrameOn(true);
    frame.SetLogoOn(true);
    const std::optional<app::FrameLook> look = frame.FrameLookNow();
    OverlayMs = 1e300;
    for (int round = 0; round < FrameRounds && look; ++round) {
        OverlayMs = std::min(OverlayMs, 1000 * Seconds([&] {
                                            app::PictureFrame::RenderOverlay(*look, Width, Height,
                                                                             app::EditorFrame::OverlaySide);
                                        }));
    }
    state.counters["RenderOverlayMs"] = OverlayMs;
    frame.SetFrameOn(false);
    frame.SetLogoOn(false);
    // No preview may still be drawing on the pool when the program's end takes the fonts away.
    Editor::WaitUntil([&] { return frame.OverlaysPending() == 0; });
}
BENCHMARK(BM_SavePictureAsyncFramedAgainstBare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_JpegXlWrite(benchmark::State& state) {
    Editor& editor = TheEditor();
    const StretchedImage picture = editor.Model->Pipeline().RenderFull();
    const fs::path path = editor.Folder / "saved.jxl";
    for (auto _ : state) {
        app::StackImageWriter::WriteJxl(picture, path);
    }
}
BENCHMARK(BM_JpegXlWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The planes of a layer as the FITS writer takes them.
std::vector<std::span<const float>> PlanesOf(const EditLayer& layer) {
    std::vector<std::span<const float>> planes;
    for (const std::vector<float>& plane : layer.Planes()) {
        planes.emplace_back(plane);
    }
    return planes;
}

// The first save of a picture with one stack as a project (a new editor each round, made outside the clock, so
// every round copies the stack) against copying that stack, writing the layer with the FITS writer through a part
// file and encoding the preview render as JPEG alone.
void BM_SaveProjectAgainstCopyWriteAndPreview(benchmark::State& state) {
    Editor& editor = TheEditor();
    const fs::path stack = editor.Folder / "stack.fits";
    const EditLayer& layer = *editor.Model->Pipeline().Layer();
    FitsWriter::WritePlanes(stack, PlanesOf(layer), layer.Width(), layer.Height());
    int round = 0;
    ProjectRatio = Alternate(
        state, ProjectRounds,
        [&] {
            app::EditorServices services{editor.Services.Services(), editor.Saver, editor.Night};
            services.ProjectsRoot = editor.Folder / fmt::format("projects{}", round++);
            auto model = std::make_unique<app::EditorViewModel>(
                app::EditorOpening::Prepare(app::EditorSource{.Title = "bench",
                                                              .FileStem = "bench",
                                                              .Picture = GeneratedPicture(),
                                                              .Inputs = {stack.string()}}),
                services);
            Editor::WaitUntil([&] { return model->RenderSettled(); });
            const double seconds = Seconds([&] {
                model->SaveProjectAsync(QStringLiteral("bench"));
                Editor::WaitUntil([&] { return !model->Busy(); });
            });
            if (!model->Saving()->HasProject()) {
                throw RoundFailed(model->Status().toStdString());
            }
            return seconds;
        },
        [&] {
            const fs::path peer = editor.Folder / "peer";
            fs::create_directories(peer);
            fs::remove(peer / "stack.fits");
            return Seconds([&] {
                fs::copy_file(stack, peer / "stack.fits");
                const fs::path picture = peer / "picture.fits";
                FitsWriter::WritePlanes(PartPathOf(picture), PlanesOf(layer), layer.Width(), layer.Height());
                fs::rename(PartPathOf(picture), picture);
                const PreviewImage preview = editor.Model->Pipeline().RenderPreview();
                StretchedImage opaque{.Width = preview.Width, .Height = preview.Height, .Channels = 3};
                opaque.Pixels.resize(static_cast<std::size_t>(preview.Width) * preview.Height * 3);
                for (std::size_t i = 0; i < static_cast<std::size_t>(preview.Width) * preview.Height; ++i) {
                    for (int c = 0; c < 3; ++c) {
                        opaque.Pixels[i * 3 + c] = static_cast<std::uint16_t>(preview.Pixels[i * 4 + 2 - c] * 257);
                    }
                }
                app::StackImageWriter::WriteJpeg(opaque, peer / "preview.jpg", app::StackImageWriter::PreviewQuality);
            });
        });
}
BENCHMARK(BM_SaveProjectAgainstCopyWriteAndPreview)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithQt(
        argc, argv, [] { TheEditor(); },
        [](const bench::BenchTimes&) {
            if (SaveRatio > 0) {
                fmt::print("saving a TIFF: {:.3f} times the render and write alone (target at most {:.2f}: {})\n",
                           SaveRatio, SaveTarget, SaveRatio <= SaveTarget ? "met" : "NOT met");
            }
            if (CropRatio > 0) {
                fmt::print("applying a turned crop: {:.3f} times the layer's crop alone (target at most {:.2f}: {})\n",
                           CropRatio, CropTarget, CropRatio <= CropTarget ? "met" : "NOT met");
            }
            if (DenoiseRatio > 0) {
                fmt::print(
                    "the built-in noise reduction: {:.3f} times the wavelets alone (target at most {:.2f}: {})\n",
                    DenoiseRatio, DenoiseTarget, DenoiseRatio <= DenoiseTarget ? "met" : "NOT met");
            }
            if (GradientRatio > 0) {
                fmt::print("the built-in gradient removal: {:.3f} times the fit alone (target at most {:.2f}: {})\n",
                           GradientRatio, GradientTarget, GradientRatio <= GradientTarget ? "met" : "NOT met");
            }
            if (FrameRatio > 0) {
                fmt::print("saving with a frame, a title and a logo: {:.3f} times the bare save (target at most "
                           "{:.2f}: {}); the frame's preview at {} px: {:.1f} ms\n",
                           FrameRatio, FrameTarget, FrameRatio <= FrameTarget ? "met" : "NOT met",
                           app::EditorFrame::OverlaySide, OverlayMs);
            }
            if (ProjectRatio > 0) {
                fmt::print("the first project save with one stack: {:.3f} times copying the stack, writing the layer "
                           "and the preview alone (target at most {:.2f}: {})\n",
                           ProjectRatio, ProjectTarget, ProjectRatio <= ProjectTarget ? "met" : "NOT met");
            }
            if (LookRatio > 0) {
                fmt::print("a look change to its new preview: {:.3f} times the preview render alone\n", LookRatio);
            }
        });
}
