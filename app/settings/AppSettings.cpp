#include "settings/AppSettings.h"

#include "settings/SettingsJson.h"
#include "stores/SyncPaths.h"
#include "stores/AtomicFile.h"

#include <QByteArray>
#include <QStringConverter>
#include <QStringDecoder>

#include <fstream>
#include <iterator>
#include <system_error>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr auto FileName = "app.json";
constexpr auto BadCopySuffix = ".bad";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + path.string());
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw std::system_error(errno, std::generic_category(), "Could not read " + path.string());
    }
    return text;
}

// The file as UTF-8 text: a UTF-8 byte-order mark is dropped, a UTF-16 or UTF-32 one says how to decode.
std::string AsUtf8(std::string bytes) {
    if (std::string_view(bytes).starts_with(Utf8Bom)) {
        return bytes.substr(Utf8Bom.size());
    }
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const auto encoding = QStringConverter::encodingForData(view);
    if (!encoding || *encoding == QStringConverter::Utf8) {
        return bytes;
    }
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(view);
    if (decoder.hasError()) {
        throw SettingsFormatError("the settings file is not valid text");
    }
    return text.toUtf8().toStdString();
}

// An unreadable file is set aside before the next save replaces it, so a hand edit that went wrong is not lost.
void KeepBadCopy(const fs::path& path, const std::string& bytes) {
    try {
        AtomicFile::Write(fs::path(path) += BadCopySuffix, bytes);
    } catch (const std::system_error&) {
        // Without the copy the settings still load as defaults; nothing more can be done about it here.
    }
}

} // namespace

std::string AppSettings::ToString() const {
    return SettingsJson::Text(*this);
}

fs::path AppSettings::FilePath() {
    return SyncPaths::Directory() / FileName;
}

AppSettings AppSettings::Load() {
    const auto path = FilePath();
    std::error_code error;
    if (!fs::exists(path, error)) {
        return {};
    }
    std::string bytes;
    try {
        bytes = ReadWholeFile(path);
    } catch (const std::system_error&) {
        return {}; // a file that cannot be opened is left alone: its content is unknown
    }
    try {
        auto loaded = SettingsJson::Read(AsUtf8(bytes));
        if (!loaded) {
            return {};
        }
        // A scale edited into the file by hand counts as the user's choice.
        if (!(loaded->UiScale == 1)) {
            loaded->UiScalePicked = true;
        }
        return *std::move(loaded);
    } catch (const SettingsFormatError&) {
        KeepBadCopy(path, bytes);
        return {};
    }
}

void AppSettings::Save() const {
    try {
        const auto path = FilePath();
        fs::create_directories(path.parent_path());
        AtomicFile::Write(path, SettingsJson::Write(*this));
    } catch (const std::system_error&) {
        // Ignored on purpose: the values stay in memory and the next change saves them again.
    }
}

} // namespace halvorn::app
