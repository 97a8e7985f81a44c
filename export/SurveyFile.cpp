#include "SurveyFile.h"

#include "SafeText.h"
#include "SurveyReader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <string_view>
#include <utility>

namespace kestrova {

namespace {

constexpr qint64 pieceSize = qint64(1) << 20;

std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Control characters in a file name or a quoted record are escaped, so a message cannot
// be garbled by them.
QString shown(const QString& text) {
    return QString::fromStdString(escapedText(text.toStdString()));
}

SurveyFile::Loaded failed(SurveyFile::Failure failure, const QString& error) {
    SurveyFile::Loaded loaded;
    loaded.failure = failure;
    loaded.error = error;
    return loaded;
}

} // namespace

SurveyFile::Loaded SurveyFile::load(const QString& path) {
    const QString name = shown(QDir::toNativeSeparators(path));
    // Two-argument arg calls throughout: a '%' in the file name or the record stays text.
    const auto unreadable = [&name](const QFile& file) {
        return failed(Failure::Unreadable,
                      QCoreApplication::translate("SurveyFile", "%1 cannot be read: %2.")
                          .arg(name, file.errorString()));
    };

    QFile file(path);
    // A folder is refused here too, with the toolkit's reason.
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file);
    SurveyReader reader(ReadAs::Content,
                        static_cast<std::size_t>(std::max<qint64>(file.size(), 0)));
    SurveyRead read;
    try {
        for (QByteArray piece; !(piece = file.read(pieceSize)).isEmpty();)
            reader.feed(bytesOf(piece));
        if (file.error() != QFileDevice::NoError)
            return unreadable(file);
        read = reader.finish();
    } catch (const ParseError& e) {
        // The export dialog's sentence, in its context, where it is translated already.
        return failed(Failure::Malformed,
                      QCoreApplication::translate("DialogExport",
                                                  "%1 holds a malformed record at byte %2: %3.")
                          .arg(name, QString::number(static_cast<qulonglong>(e.offset())),
                               shown(QString::fromStdString(e.reason()))));
    }
    // An empty file is no other kind: a survey without data.
    if (read.note == SurveyRead::KindNote::NeitherKind)
        return failed(Failure::UnknownKind,
                      QCoreApplication::translate("SurveyFile",
                                                  "%1 is neither a logged-data text (a "
                                                  "session log) nor an instrument memory "
                                                  "dump.")
                          .arg(name));
    LoggedTrack& track = read.track;
    if (track.records.empty())
        return failed(Failure::NoRecords,
                      QCoreApplication::translate("SurveyFile", "%1 holds no measurement records.")
                          .arg(name));
    Loaded loaded;
    loaded.track = std::move(track);
    return loaded;
}

} // namespace kestrova
