#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

namespace kestrova {

// The session log: every answer of the instrument and every measurement block of a
// connection (or of the time after a Stop), one file each, handed to the system after
// every entry so that nothing is lost if the program ends abruptly.
//
// Entries are written as given, in the system's 8-bit encoding. On Windows each line feed
// is stored as CR LF (an entry ending "\r\n" ends CR CR LF there); elsewhere the bytes are
// stored unchanged, so entries end in CR LF as the instrument sends them.
//
// A full disk must not end the log for the rest of the survey: what the system refuses is
// kept in memory (the last hour of blocks or so) and written, in order, at the next entry
// the disk accepts again. The file is unbuffered, so every byte a write reports has
// reached the system and a record cut by the full disk is completed with exactly the
// bytes it misses.
class SessionLog {
public:
    // How far the file is behind what it was given.
    struct Backlog {
        QString fileName;
        int keptEntries = 0;    // refused by the system, waiting in memory
        int droppedEntries = 0; // given up: over the memory bound, or waiting when it closed
        QString reason;         // the system's words for the last refused write
    };

    // What is kept while the disk refuses: about an hour of blocks at one a second.
    static constexpr int maxKeptEntries = 3600;
    static constexpr qint64 maxKeptBytes = 2 * 1024 * 1024;

    // "Q470Log_hhmmss_ddMMyy.txt" in the data folder, for the given local time.
    static QString fileNameFor(const QString& dataFolder, const QDateTime& localTime);

    // Closes the current file and opens the one for this time. A file of that name (opened
    // earlier in the same second) keeps its content: the new entries go behind it.
    bool open(const QString& dataFolder, const QDateTime& localTime);
    // A last try to write what is kept; what still cannot be written counts as dropped.
    void close();
    bool isOpen() const;
    QString fileName() const;
    // The system's words for why the last open failed.
    QString openError() const { return file_ ? file_->errorString() : QString(); }

    // Writes what is kept, then the text; does nothing while no file is open.
    void append(const QString& text);

    Backlog backlog() const;
    // Called when the file falls behind, catches up, drops entries or is refused for
    // another reason (not at every entry kept while it stays behind).
    std::function<void(const Backlog&)> backlogChanged;

    // How files are made; tests give one whose writes fail as on a full disk.
    std::function<std::unique_ptr<QFile>(const QString& name)> makeFile;

    // At program end: the current file is deleted when it stayed empty.
    void deleteCurrentIfEmpty();

private:
    bool writeKept();
    void keepWithinBounds();
    void reportIfChanged();

    std::unique_ptr<QFile> file_;
    // Entries not yet (or not wholly) in the file, oldest first; the first may be cut.
    std::deque<QByteArray> kept_;
    qint64 keptBytes_ = 0;
    qint64 firstWritten_ = 0; // bytes of the first kept entry already in the file
    int dropped_ = 0;
    QString reason_;
    Backlog reported_;
};

} // namespace kestrova
