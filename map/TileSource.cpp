#include "TileSource.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>

namespace kestrova {

namespace {

// Decoded tiles kept in memory: about 250 tiles of 256 x 256, several screens full.
constexpr int memoryCacheKb = 64 * 1024;
static_assert(TileSource::maximumDecodedBytes / 1024 < memoryCacheKb / 2,
              "a decoded tile must always fit the memory cache");

// The picture in bytes, as it is drawn; null when it is none or too large.
QImage decode(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > TileSource::maximumTileBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A size the header does not tell would be learnt only by decoding, which may be what
    // takes the memory. Every picture is drawn as 32 bits a pixel.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        qint64(size.width()) * size.height() * 4 > TileSource::maximumDecodedBytes)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull() ||
        qint64(image.width()) * image.height() * 4 > TileSource::maximumDecodedBytes)
        return {};
    // Converted once here rather than at every paint (tiles often come as palettes).
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

} // namespace

TileSource::TileSource(QObject* parent) : QObject(parent), images_(memoryCacheKb) {}

TileSource::~TileSource() = default;

QString TileSource::clipped(const QString& text, int characters) {
    if (text.size() <= characters)
        return text;
    // The middle goes: a path keeps its file name, an address its host and tile pattern.
    int head = std::max(0, (characters - 1) / 2);
    int tail = std::max(0, characters - 1 - head);
    // A character outside the basic plane is two UTF-16 units: never cut between them.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + QChar(0x2026) + text.right(tail);
}

bool TileSource::keepDecoded(const TileId& id, const QByteArray& bytes) {
    const QImage image = decode(bytes);
    if (image.isNull())
        return false;
    const int kb = std::max(1, int(image.sizeInBytes() / 1024));
    return images_.insert(id.key(), new QImage(image), kb);
}

QImage TileSource::kept(const TileId& id) const {
    const QImage* image = images_.object(id.key());
    return image ? *image : QImage();
}

bool TileSource::isKept(const TileId& id) const {
    return images_.contains(id.key());
}

} // namespace kestrova
