#include "SessionLog.h"

#include <QFileInfo>

namespace kestrova {

QString SessionLog::fileNameFor(const QString& dataFolder, const QDateTime& localTime) {
    return dataFolder + QStringLiteral("/Q470Log") +
           localTime.toString(QStringLiteral("_hhmmss_ddMMyy")) + QStringLiteral(".txt");
}

bool SessionLog::open(const QString& dataFolder, const QDateTime& localTime) {
    close();
    kept_.clear();
    keptBytes_ = 0;
    firstWritten_ = 0;
    dropped_ = 0;
    reason_.clear();
    reported_ = Backlog();
    const QString name = fileNameFor(dataFolder, localTime);
    file_ = makeFile ? makeFile(name) : std::make_unique<QFile>(name);
    // Appending: a second opening within the same second gets the same name and must not
    // empty what the first one logged. Unbuffered: a write's count is what the system took.
    return file_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

void SessionLog::close() {
    if (!isOpen())
        return;
    if (!writeKept()) {
        dropped_ += static_cast<int>(kept_.size());
        kept_.clear();
        keptBytes_ = 0;
        firstWritten_ = 0;
    }
    reportIfChanged();
    file_->close();
}

bool SessionLog::isOpen() const {
    return file_ && file_->isOpen();
}

QString SessionLog::fileName() const {
    return file_ ? file_->fileName() : QString();
}

void SessionLog::append(const QString& text) {
    if (!isOpen())
        return;
    QByteArray bytes = text.toLocal8Bit(); // the encoding a text stream would use
#ifdef Q_OS_WIN
    bytes.replace("\n", "\r\n"); // as a text-mode file stores it
#endif
    if (!bytes.isEmpty()) {
        keptBytes_ += bytes.size();
        kept_.push_back(std::move(bytes));
    }
    if (!writeKept())
        keepWithinBounds();
    reportIfChanged();
}

// Oldest first, each from where the last try stopped; false when the system refused
// before all was written.
bool SessionLog::writeKept() {
    while (!kept_.empty()) {
        const QByteArray& first = kept_.front();
        const qint64 written =
            file_->write(first.constData() + firstWritten_, first.size() - firstWritten_);
        if (written <= 0) {
            reason_ = file_->errorString();
            return false;
        }
        firstWritten_ += written;
        if (firstWritten_ < first.size())
            continue; // a short write; the next one says why
        keptBytes_ -= first.size();
        kept_.pop_front();
        firstWritten_ = 0;
    }
    reason_.clear();
    return true;
}

// The oldest entries go first, but never the newest one, nor one whose beginning is in the
// file already: its line would stay cut.
void SessionLog::keepWithinBounds() {
    const std::size_t oldest = firstWritten_ > 0 ? 1 : 0;
    while ((kept_.size() > static_cast<std::size_t>(maxKeptEntries) || keptBytes_ > maxKeptBytes) &&
           kept_.size() > oldest + 1) {
        keptBytes_ -= kept_[oldest].size();
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(oldest));
        ++dropped_;
    }
}

SessionLog::Backlog SessionLog::backlog() const {
    return {fileName(), static_cast<int>(kept_.size()), dropped_, reason_};
}

void SessionLog::reportIfChanged() {
    const Backlog now = backlog();
    const bool changed = (now.keptEntries > 0) != (reported_.keptEntries > 0) ||
                         now.droppedEntries != reported_.droppedEntries ||
                         now.reason != reported_.reason;
    if (!changed)
        return;
    reported_ = now;
    if (backlogChanged)
        backlogChanged(now);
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
