#pragma once

// A disk that fills up, for the session log: the files it makes are real files whose
// writes the disk takes only while it has room, as the system does when a disk is full
// (a write that finds some room is cut short; one that finds none fails with the system's
// words). Tests fill it, leave a few bytes of room or free it at the moment they choose.

#include <QFile>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

namespace kestrova::test {

class FillingDisk {
public:
    static constexpr qint64 unlimited = -1;
    static constexpr const char* fullReason = "No space left on device";

    void fill() { *room_ = 0; }
    void leaveRoom(qint64 bytes) { *room_ = bytes; }
    void free() { *room_ = unlimited; }

    // For SessionLog::makeFile.
    std::function<std::unique_ptr<QFile>(const QString&)> files() const {
        return [room = room_](const QString& name) -> std::unique_ptr<QFile> {
            return std::make_unique<File>(name, room);
        };
    }

private:
    class File : public QFile {
    public:
        File(const QString& name, std::shared_ptr<qint64> room)
            : QFile(name), room_(std::move(room)) {}

    protected:
        qint64 writeData(const char* data, qint64 length) override {
            if (*room_ == unlimited)
                return QFile::writeData(data, length);
            const qint64 taken = std::min(length, *room_);
            if (taken == 0) {
                setErrorString(QString::fromLatin1(fullReason));
                return -1;
            }
            const qint64 written = QFile::writeData(data, taken);
            if (written > 0)
                *room_ -= written;
            return written;
        }

    private:
        std::shared_ptr<qint64> room_;
    };

    std::shared_ptr<qint64> room_ = std::make_shared<qint64>(unlimited);
};

} // namespace kestrova::test
