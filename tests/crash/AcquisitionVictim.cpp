// The program as a user runs it, made to be killed: the monitoring window, connected at
// start-up to the simulated instrument through its driver library (the one argument),
// answers Yes to the erase question, presses Start and acquires. While blocks come in it
//  - reports on standard output every block that has been displayed ("BLOCK " and the
//    block as the session log stores it, without its line end), and
//  - after each displayed block rewrites the settings file and the probe's limits file,
//    through the program's own writers (the Alarm menu entry for the limits). Each write
//    syncs the disk and takes milliseconds, about as long as the rest of a block's
//    handling, so a kill at a random moment may land in a write; "WRITE" before each
//    pair of writes lets the test aim a kill at one.
// Other lines: "FOLDER <data folder>", "LOG <session log>", "ASK <text>" for a question,
// "BOX <text>" for any other message box. Lines go straight to the descriptor, so
// whatever was reported has left the process when the kill comes.
//
// A block counts as displayed when the status bar holds it at a pass of the event loop:
// the acquisition loop processes events only after it has written and flushed the block
// to the log, and the field values are set after that too. (The status bar paints its
// new text at once, before the log write, as the order of a block's handling has it: a
// kill in those microseconds would leave a raw block on screen that is not logged.)
//
// Nothing here ends the process normally; CrashSafetyTest sends SIGKILL. Without one it
// ends itself after two minutes.

#include "DataFolder.h"
#include "LinkOptions.h"
#include "MessageBoxes.h"
#include "Resources.h"
#include "SettingsFiles.h"
#include "ViewerUi.h"
#include "ui_ViewerUi.h"

#include <QApplication>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, static_cast<size_t>(left));
        if (n <= 0)
            _exit(4); // the test has gone
        at += n;
        left -= n;
    }
}

class YesToAll : public kestrova::MessageBoxes {
public:
    void information(QWidget*, const QString&, const QString& t) override { report("BOX ", t); }
    void warning(QWidget*, const QString&, const QString& t) override { report("BOX ", t); }
    void critical(QWidget*, const QString&, const QString& t) override { report("BOX ", t); }
    bool question(QWidget*, const QString&, const QString& t) override {
        report("ASK ", t); // the erase before Start
        return true;
    }
    int offer(QWidget*, const QString&, const QString& t, const QStringList&) override {
        report("BOX ", t);
        return -1;
    }

private:
    static void report(const char* tag, QString t) {
        say(QLatin1String(tag) + t.replace('\n', ' '));
    }
};

// Two complete settings records written in turn: a file that mixed them would show.
kestrova::SampleDistanceSetting settingsRecord(bool second) {
    kestrova::SampleDistanceSetting s = kestrova::defaultSampleDistance();
    if (second) {
        s.sampleDistance = 10.0f;
        s.userDefinedDistance = 12.5f;
        s.distanceChoice = 1;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_victim SIMULATOR_LIBRARY\n");
        return 2;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrin-VQ"));
    QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
    kestrova::initialiseResources();
    kestrova::setMessageBoxes(std::make_unique<YesToAll>());
    QTimer::singleShot(120000, [] { _exit(3); });

    const QString folder = kestrova::createDataFolder(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    say(QStringLiteral("FOLDER ") + folder);
    QString error;
    const auto options = kestrova::LinkOptions::parse(
        {QStringLiteral("--d2xx"), QString::fromLocal8Bit(argv[1])}, error);
    if (!options) {
        say(QStringLiteral("BOX ") + error);
        _exit(2);
    }

    // Deliberately leaked: the process is killed, never closed.
    auto* w = new kestrova::ViewerUi(*options, folder);
    w->timings.readAnswerMs = 5000;
    w->timings.pollIntervalMs = 20;
    w->timings.closingPauseMs = 20;
    w->timings.idlePollMs = 10;
    w->timings.afterBlockMs = 10;
    w->endProcess = [](int) { _exit(5); };
    w->show();
    w->initialiseAfterSplash();
    if (!w->instrumentConnected()) {
        say(QStringLiteral("BOX not connected"));
        _exit(2);
    }
    say(QStringLiteral("LOG ") + w->sessionLog().fileName());

    const QString settingsPath = folder + QStringLiteral("/KestrovaInit.ini");
    QString shown;
    int owed = 0; // rewrites of both files still to do
    bool second = false;

    auto* watch = new QTimer(w);
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, [&] {
        QString now = w->statusBar()->currentMessage();
        if (!now.contains(QStringLiteral("MES=")) || now == shown)
            return;
        shown = now;
        say(QStringLiteral("BLOCK ") + now.replace(QStringLiteral("\r\n"), QStringLiteral(";")));
        ++owed; // from the first block on: the erase before it is left in peace
    });
    watch->start();

    auto* rewrite = new QTimer(w);
    rewrite->setInterval(0);
    QObject::connect(rewrite, &QTimer::timeout, [&] {
        if (owed == 0)
            return;
        --owed;
        say(QStringLiteral("WRITE"));
        w->ui()->actionAlarm->trigger(); // the menu entry writes the limits file
        kestrova::writeSettingsFile(settingsPath, settingsRecord(second));
        second = !second;
    });
    rewrite->start();

    QTimer::singleShot(0, w->ui()->pbStart, &QPushButton::click);
    app.exec();
    _exit(6); // the loop never ends by itself
}
