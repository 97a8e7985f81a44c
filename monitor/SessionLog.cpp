#include "SessionLog.h"

#include <QFileInfo>

namespace kestrova {

QString SessionLog::fileNameFor(const QString& dataFolder, const QDateTime& localTime) {
    return dataFolder + QStringLiteral("/Q470Log") +
           localTime.toString(QStringLiteral("_hhmmss_ddMMyy")) + QStringLiteral(".txt");
}

bool SessionLog::open(const QString& dataFolder, const QDateTime& localTime) {
    close();
    file_ = std::make_unique<QFile>(fileNameFor(dataFolder, localTime));
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
        return false;
    stream_ = std::make_unique<QTextStream>(file_.get()); // the system's 8-bit encoding
    return true;
}

void SessionLog::close() {
    stream_.reset();
    if (file_ && file_->isOpen())
        file_->close();
}

bool SessionLog::isOpen() const {
    return file_ && file_->isOpen() && stream_;
}

QString SessionLog::fileName() const {
    return file_ ? file_->fileName() : QString();
}

void SessionLog::append(const QString& text) {
    if (!isOpen())
        return;
    *stream_ << text;
    stream_->flush();
    file_->flush();
}

void SessionLog::deleteCurrentIfEmpty() {
    if (!file_)
        return;
    const QString name = file_->fileName();
    close();
    QFileInfo info(name);
    if (info.exists() && info.size() == 0)
        QFile::remove(name);
}

} // namespace kestrova
