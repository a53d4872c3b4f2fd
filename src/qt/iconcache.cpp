/*
 * Turns a picture's source string into decoded frames and picks one by width. image() asks
 * frames() for the whole list, which is read through the path from fileOf() on the first request,
 * and nearest() then chooses from it. The list is kept under the source string itself, so a failed
 * source is not tried again while the entry stays.
 */
#include "qt/iconcache.h"

#include <QBuffer>
#include <QImageReader>
#include <cstdlib>

#include "form/picture.h"
#include "platform/platform.h"
#include "platform/textfile.h"

namespace quv::qt {

QString IconCache::fileOf(const std::string& source)
{
    if (source.starts_with(form::builtinPrefix)) {
        const std::string name = source.substr(form::builtinPrefix.size());
        if (name == "StandardSm") return QStringLiteral(":/quvdiag/icons/standard_sm.ico");
        if (name == "StandardBg") return QStringLiteral(":/quvdiag/icons/standard_bg.ico");
        return {};
    }
    try {
        return QString::fromStdString(platform::current().locate(source).string());
    } catch (...) {
        // A path the platform cannot map names no picture.
        return {};
    }
}

const QList<QImage>& IconCache::frames(const std::string& source)
{
    const QString key = QString::fromStdString(source);
    auto it = frames_.find(key);
    if (it != frames_.end()) return *it;
    QList<QImage> list;
    const QString file = fileOf(source);
    // The built-in icons are resources; every other file comes through the platform's reader,
    // which refuses a FIFO or an oversized file at once instead of waiting on it.
    QByteArray bytes;
    // The buffer refers to bytes instead of copying it, so the reader sees what is assigned
    // further down.
    QBuffer buffer(&bytes);
    bool readable = file.startsWith(QLatin1Char(':'));
    if (!file.isEmpty() && !readable) {
        std::string raw;
        readable = platform::readFileOrNote(file.toStdString(), platform::limits::kIcon, raw);
        bytes = QByteArray(raw.data(), static_cast<qsizetype>(raw.size()));
    }
    if (readable) {
        QImageReader reader;
        if (file.startsWith(QLatin1Char(':'))) reader.setFileName(file);
        else reader.setDevice(&buffer);
        // A frame that fails to decode ends the loop; those decoded before it are kept.
        do {
            QImage img = reader.read();
            if (img.isNull()) break;
            list.push_back(img.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        } while (reader.jumpToNextImage());
    }
    // The reference points into the hash, and a later insert may move it: finish with it before
    // asking for another source.
    return *frames_.insert(key, list);
}

const QImage* IconCache::nearest(const QList<QImage>& frames, int pixels)
{
    // On a tie the earlier frame stays: for 24 pixels, frames 16 and 32 wide both differ by 8, and
    // the first listed wins.
    const QImage* best = nullptr;
    for (const QImage& img : frames)
        if (!best || std::abs(img.width() - pixels) < std::abs(best->width() - pixels)) best = &img;
    return best;
}

QImage IconCache::image(const std::string& source, int pixels)
{
    if (source.empty()) return {};
    const QImage* best = nearest(frames(source), pixels);
    return best ? *best : QImage();
}

}  // namespace quv::qt
