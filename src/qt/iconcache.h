#pragma once
// Decoded pictures by the model's source: "builtin:StandardSm" / "builtin:StandardBg" are the
// control's own icons (compiled in as resources), anything else is a Windows path of the
// installation, mapped by the platform. An ICO file may hold several images; the one nearest
// the size asked for is drawn. Sources that cannot be read are remembered as empty.
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <string>

namespace quv::qt {

class IconCache {
public:
    // The image of source nearest to pixels wide (device pixels), null when there is none.
    QImage image(const std::string& source, int pixels);
    // The frames of source, decoded on first use.
    const QList<QImage>& frames(const std::string& source);
    // The frame nearest to pixels wide; nullptr for no frames.
    static const QImage* nearest(const QList<QImage>& frames, int pixels);

private:
    static QString fileOf(const std::string& source);
    QHash<QString, QList<QImage>> frames_;
};

}  // namespace quv::qt
