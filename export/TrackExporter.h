#pragma once

#include "MeasurementRecord.h"
#include "OutputFormats.h"

#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <string>

class QWidget;

namespace kestrova {

struct LoggedTrack;

// Saves a track in one output format, the way every window does it: asks for the file
// name with the format's filter, refuses the file the track came from, writes with the
// format's writer, then shows "Done!" with the files written (offering their folder, and
// the file itself where the format says so, as a report in the browser) or the files that
// failed. Its texts are the export dialog's, translated in its context.
class TrackExporter {
public:
    // limits: the alarm limits in band order (wideband, 2140 MHz, 1840 MHz, 940 MHz), for
    // the map's colour ranges and the report's statistics. reportLanguage: the program's
    // language code ("en", "it"). openUrl opens a folder or a report on the desktop; when
    // empty, the desktop's own handler does.
    TrackExporter(QWidget* parent, QString dataFolder, std::array<float, channelSlots> limits,
                  QString reportLanguage, std::function<bool(const QUrl&)> openUrl = {});

    // inputFile: the file the track was read from, which no output may replace (empty when
    // there is none). False when the chosen name was refused, so the caller can let the
    // user choose again; true when the save ended (written, failed and told, or cancelled).
    bool save(const LoggedTrack& track, OutputFormat format, const QString& inputFile);

private:
    // Warns and returns true when output is the input file.
    bool refuseInputAsOutput(const QString& input, const std::string& output);
    void warn(const QString& text);

    QWidget* parent_;
    QString dataFolder_;
    std::array<float, channelSlots> limits_;
    QString reportLanguage_;
    std::function<bool(const QUrl&)> openUrl_;
};

} // namespace kestrova
