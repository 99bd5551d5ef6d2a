#include "decorations/PictureFrame.h"

#include <QCollator>
#include <QFontDatabase>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace halvorn::app {
namespace {

QStringList ReadFamilies() {
    QStringList families;
    QSet<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        if (family.trimmed().isEmpty() || family.startsWith(QLatin1Char('.')) || seen.contains(family)) {
            continue;
        }
        seen.insert(family);
        families.push_back(family);
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(families.begin(), families.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return families;
}

std::mutex& TypefaceLock() {
    static std::mutex lock;
    return lock;
}

// Kept for the whole run and never destroyed: a font let go after the application object is gone would reach
// into the font engines it already freed.
QHash<QString, QFont>& Typefaces() {
    static auto* typefaces = new QHash<QString, QFont>;
    return *typefaces;
}

} // namespace

const QStringList& PictureFrame::Families() {
    static const QStringList families = ReadFamilies();
    return families;
}

QString PictureFrame::FirstFound(std::span<const char* const> candidates) {
    const QStringList& families = Families();
    for (const char* candidate : candidates) {
        const QString name = QString::fromUtf8(candidate);
        for (const QString& family : families) {
            if (family.compare(name, Qt::CaseInsensitive) == 0) {
                return family;
            }
        }
    }
    return families.isEmpty() ? QString() : families.front();
}

QFont PictureFrame::TypefaceOf(const QString& name, bool title) {
    const QString key = (title ? QStringLiteral("t:") : QStringLiteral("s:")) + name;
    {
        const std::scoped_lock lock(TypefaceLock());
        const auto found = Typefaces().constFind(key);
        if (found != Typefaces().constEnd()) {
            return *found;
        }
    }
    const QString family = !name.isEmpty() ? name : FirstFound(title ? SerifFonts() : SansFonts());
    QFont font(family);
    font.setWeight(QFont::Normal);
    font.setStretch(QFont::Unstretched);
    font.setStyle(QFont::StyleNormal);
    // Unhinted outlines keep a line's width the same at every size, so a preview and the saved picture agree.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    const std::scoped_lock lock(TypefaceLock());
    Typefaces().insert(key, font);
    return font;
}

QFont PictureFrame::Sized(QFont font, double pixels) {
    // Points at 96 dots per inch.
    font.setPointSizeF(std::max(pixels, 0.01) * 72.0 / 96.0);
    return font;
}

} // namespace halvorn::app
