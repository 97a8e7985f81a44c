#include "TileSource.h"

namespace kestrova {

TileSource::TileSource(QObject* parent) : QObject(parent) {}

TileSource::~TileSource() = default;

} // namespace kestrova
