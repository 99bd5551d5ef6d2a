/*
 * Loads pictures from disk and reports on them, writes PNG previews and puts a picture on the
 * clipboard, without using the session. RunPicture looks up the first word in a table and hands
 * the remaining words to that entry's function, and the same table produces the help text. Each
 * function checks its words before it opens a file and throws with its usage line when they do not
 * fit. Copy can also print its own result and keep the process alive for a while.
 */
#include "Commands.h"

#include "decoders/ClipboardPictures.h"
#include "pictures/FitsImage.h"
#include "decoders/PictureFiles.h"
#include "shared/FinishedPicture.h"
#include "shared/PictureJson.h"
#include "stores/AtomicFile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWindow>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvvm {

namespace {

constexpr int DefaultPreviewWidth = 1600;
// The longest hold is one day, 86400 seconds, which also fits easily in an int.
constexpr int MostHoldSeconds = 24 * 60 * 60;
constexpr std::chrono::milliseconds EventWait{50};

constexpr std::string_view LoadUsage = "load FILE [--colour]";
constexpr std::string_view ReadyUsage = "ready FILE";
constexpr std::string_view PreviewUsage = "preview FILE OUT.png [--width N]";
constexpr std::string_view CopyUsage = "copy IN.fits [--hold SECONDS]";

// Marked noreturn, so callers can use the checked words right after it without an else branch.
[[noreturn]] void Refuse(std::string_view usage) {
    throw std::invalid_argument(fmt::format("usage: hvvm picture {}", usage));
}

int ParseCount(const std::string& text, int least, int most, std::string_view usage) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is not part of the number, so "80x" parses as
    // 80 and is refused because the end was not reached. It also takes no leading space or plus
    // sign, and reports overflow as an error. Both bounds are allowed values.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        throw std::invalid_argument(
            fmt::format("'{}' is not a whole number from {} to {}\nusage: hvvm picture {}", text, least, most, usage));
    }
    return value;
}

// The value of `--name VALUE` among the words after the first `positional` ones; none when absent.
std::optional<std::string> Option(const Arguments& args, std::size_t positional, std::string_view name,
                                  std::string_view usage) {
    std::optional<std::string> value;
    // Words are taken in pairs. For "IN OUT --width 800" the loop starts at 2, matches the name
    // and takes "800". Another name, or a name without a value, is refused, and a repeated option
    // keeps its last value.
    for (std::size_t at = positional; at < args.size(); at += 2) {
        if (args[at] != name || at + 1 >= args.size()) {
            Refuse(usage);
        }
        value = args[at + 1];
    }
    return value;
}

FitsImage ReadFrame(const std::filesystem::path& path, bool colour) {
    // Colour loading applies just to files that PictureFiles counts as pictures. For others the
    // switch has no effect and the plain reader is used.
    if (colour && app::PictureFiles::IsPicture(path)) {
        return app::PictureFiles::LoadColour(path);
    }
    return app::PictureFiles::Read(path);
}

Json Load(const Arguments& args) {
    if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "--colour")) {
        Refuse(LoadUsage);
    }
    // Two words can only mean that --colour was given, since the check above refused anything
    // else.
    const FitsImage picture = ReadFrame(args[0], args.size() == 2);
    Json result;
    result["Width"] = picture.Width;
    result["Height"] = picture.Height;
    result["Header"] = tools::PictureJson::Header(picture.Header);
    // Statistics are merged into the same object, so a key with the same name as one set above
    // would replace it.
    result.update(tools::PictureJson::Statistics(picture));
    return result;
}

Json Ready(const Arguments& args) {
    if (args.size() != 1) {
        Refuse(ReadyUsage);
    }
    const FitsImage picture = ReadFrame(args[0], false);
    return Json{{"Ready", app::PictureFiles::IsDisplayReady(args[0], picture)}};
}

Json Preview(const Arguments& args) {
    if (args.size() < 2) {
        Refuse(PreviewUsage);
    }
    const auto width = Option(args, 2, "--width", PreviewUsage);
    // Accepts widths from 1 to 65536, and uses 1600 when the option is absent.
    const int displayWidth = width ? ParseCount(*width, 1, 1 << 16, PreviewUsage) : DefaultPreviewWidth;
    const std::filesystem::path input = args[0];
    const std::filesystem::path output = args[1];
    const FitsImage picture = ReadFrame(input, false);
    // The QImage below borrows these pixels without copying them, so preview has to outlive it. A
    // row is Width * 4 bytes: 800 pixels take 3200.
    const auto [preview, curved] = app::PictureFiles::ColourPreview(input, displayWidth, picture);

    // Blue, green, red and alpha bytes are Qt's 32-bit pixels on a little-endian machine.
    const QImage image(preview.Pixels.data(), preview.Width, preview.Height, preview.Width * 4, QImage::Format_ARGB32);
    // The PNG is built in memory first, so a failed encoding throws before the output file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error(fmt::format("The preview of {} could not be encoded as PNG.", input.string()));
    }
    app::AtomicFile::Write(output, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    Json result;
    result["Output"] = output.string();
    result["Width"] = preview.Width;
    result["Height"] = preview.Height;
    result["Curve"] = curved;
    return result;
}

Json Copy(const Arguments& args) {
    if (args.empty()) {
        Refuse(CopyUsage);
    }
    const auto hold = Option(args, 1, "--hold", CopyUsage);
    const int holdSeconds = hold ? ParseCount(*hold, 0, MostHoldSeconds, CopyUsage) : 0;
    QWindow window;
    auto copied = app::ClipboardPictures::CopyAsync(&window, tools::FinishedPicture::Read(args[0]));
    // Events are processed while waiting, so work that needs this thread's event loop can go on.
    // Once the future is finished, result() returns without blocking.
    while (!copied.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        static_cast<int>(EventWait.count()));
    }
    const std::optional<QSize> size = copied.result();
    Json result;
    result["Copied"] = size.has_value();
    // Width and Height are null when nothing was copied, so both keys are present either way.
    result["Width"] = size ? Json(size->width()) : Json(nullptr);
    result["Height"] = size ? Json(size->height()) : Json(nullptr);
    if (holdSeconds == 0) {
        return result;
    }
    // The clipboard is served from this process: it stays pasteable while the event loop runs, so the result is
    // printed before the wait for a caller to act on.
    PrintResult(result);
    QEventLoop loop;
    // The timer quits the loop when the hold ends. It must be started before exec, which blocks
    // until then.
    QTimer::singleShot(std::chrono::seconds(holdSeconds), &loop, &QEventLoop::quit);
    loop.exec();
    // The result has already been printed, so null is returned in its place.
    return nullptr;
}

struct PictureCommand {
    std::string_view Name;
    std::string_view Usage;
    Json (*Run)(const Arguments&);
};

// Adding a command takes one entry here, and dispatch and help both pick it up.
constexpr PictureCommand PictureCommandTable[] = {
    {"load", LoadUsage, Load},
    {"ready", ReadyUsage, Ready},
    {"preview", PreviewUsage, Preview},
    {"copy", CopyUsage, Copy},
};

} // namespace

std::string PictureUsage() {
    std::string usage;
    for (const auto& command : PictureCommandTable) {
        usage += fmt::format("  hvvm picture {}\n", command.Usage);
    }
    return usage;
}

Json RunPicture(Session& /*session*/, const Arguments& args) {
    if (args.empty()) {
        throw std::invalid_argument("usage: hvvm picture load|ready|preview|copy ...\n" + PictureUsage());
    }
    for (const auto& command : PictureCommandTable) {
        if (command.Name == args[0]) {
            // The command's own name is dropped: "load a.fits" calls Load with just "a.fits", so
            // positions in the functions above count from the first argument.
            return command.Run(Arguments(args.begin() + 1, args.end()));
        }
    }
    throw std::invalid_argument(fmt::format("unknown command 'picture {}'\n{}", args[0], PictureUsage()));
}

} // namespace halvorn::hvvm
