#include "AcquisitionRig.h"

#include "AcquisitionOptions.h"
#include "LinkOptions.h"
#include "MessageBoxes.h"
#include "Resources.h"
#include "TemporaryHome.h"
#include "ViewerUi.h"
#include "YesToEverything.h"

#include <QApplication>
#include <QDir>
#include <QPixmapCache>

#include <cstdio>
#include <random>

namespace kestrova::bench {

AcquisitionRig::AcquisitionRig() = default;

AcquisitionRig::~AcquisitionRig() = default;

bool AcquisitionRig::open(const AcquisitionOptions& o, const TemporaryHome& home) {
    initialiseResources();
    QDir::setCurrent(home.path());
    setMessageBoxes(std::make_unique<YesToEverything>());
    if (!o.styleSheet.isEmpty())
        qApp->setStyleSheet(o.styleSheet);
    if (o.pixmapCacheKb > 0)
        QPixmapCache::setCacheLimit(o.pixmapCacheKb);

    seed_ = o.seed ? *o.seed : std::random_device{}();
    blockLog_ = home.filePath(QStringLiteral("blocks.log"));
    if (o.mode == "soak")
        simulatorFaults_ =
            QStringList{QStringLiteral("--split-frames"), QStringLiteral("--garbage"),
                        QStringLiteral("--seed=%1").arg(seed_),
                        QStringLiteral("--block-log=%1").arg(blockLog_)};

    QStringList arguments;
    if (!o.simProgram.isEmpty()) {
        if (!simulator_.start(o.simProgram, o.periodMs, simulatorFaults_)) {
            std::fprintf(stderr, "cannot start %s\n", qPrintable(o.simProgram));
            return false;
        }
        QString device = simulator_.device();
        if (o.mode == "latency") {
            relay_ = std::make_unique<Relay>();
            if (!relay_->open(device.toStdString())) {
                std::perror("relay");
                return false;
            }
            device = QString::fromStdString(relay_->device());
        }
        arguments = QStringList{QStringLiteral("--port"), device};
    } else {
        qputenv("KESTROVA_SIM_PERIOD", QByteArray::number(o.periodMs));
        qputenv("KESTROVA_SIM_ERASE_TIME", "0");
        arguments = QStringList{QStringLiteral("--d2xx"), o.d2xxLibrary};
    }
    QString error;
    const std::optional<LinkOptions> link = LinkOptions::parse(arguments, error);
    if (!link) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }

    window_ = std::make_unique<ViewerUi>(*link, home.dataPath());
    window_->endProcess = [](int) {};
    window_->show();
    window_->initialiseAfterSplash();
    if (!window_->instrumentConnected()) {
        std::fprintf(stderr, "the simulated instrument did not connect\n");
        return false;
    }
    logPath_ = window_->sessionLog().fileName();
    return true;
}

} // namespace kestrova::bench
