#include "AcquisitionOptions.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace kestrova::bench {

std::optional<AcquisitionOptions> AcquisitionOptions::parse(int argc, char** argv) {
    if (argc < 3)
        return std::nullopt;
    AcquisitionOptions o;
    o.mode = argv[1];
    o.amount = std::atof(argv[2]);
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const QString value = QString::fromLocal8Bit(argv[i + 1]);
        // Absolute: the working folder changes before they are used.
        if (name == "--sim")
            o.simProgram = QFileInfo(value).absoluteFilePath();
        else if (name == "--d2xx")
            o.d2xxLibrary = QFileInfo(value).absoluteFilePath();
        else if (name == "--period")
            o.periodMs = value.toInt();
        else if (name == "--pixmap-cache-kb")
            o.pixmapCacheKb = value.toInt();
        else if (name == "--style-sheet")
            o.styleSheet = value;
        else if (name == "--sample")
            o.sampleSeconds = std::max(1, value.toInt());
        else if (name == "--seed")
            o.seed = value.toUInt();
        else
            return std::nullopt;
    }
    if ((argc - 3) % 2 != 0 || o.amount <= 0 || o.simProgram.isEmpty() == o.d2xxLibrary.isEmpty())
        return std::nullopt;
    if (o.mode == "cpu")
        o.periodMs = o.periodMs > 0 ? o.periodMs : 1000;
    else if (o.mode == "memory" || (o.mode == "soak" && !o.simProgram.isEmpty()))
        o.periodMs = o.periodMs > 0 ? o.periodMs : 50;
    else if (o.mode == "latency" && !o.simProgram.isEmpty())
        o.periodMs = o.periodMs > 0 ? o.periodMs : 500;
    else
        return std::nullopt;
    return o;
}

} // namespace kestrova::bench
