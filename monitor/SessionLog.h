#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <memory>

namespace kestrova {

// The session log: every answer of the instrument and every measurement block of a
// connection (or of the time after a Stop), one file each, flushed after every entry so
// that nothing is lost if the program ends abruptly.
//
// Entries are written as given. The file is opened in text mode: on Windows each line
// feed is stored as CR LF (an entry ending "\r\n" ends CR CR LF there); elsewhere the
// bytes are stored unchanged, so entries end in CR LF as the instrument sends them.
class SessionLog {
public:
    // "Q470Log_hhmmss_ddMMyy.txt" in the data folder, for the given local time.
    static QString fileNameFor(const QString& dataFolder, const QDateTime& localTime);

    // Closes the current file and opens (or empties) the one for this time.
    bool open(const QString& dataFolder, const QDateTime& localTime);
    void close();
    bool isOpen() const;
    QString fileName() const;

    // Writes the text and flushes; does nothing while no file is open.
    void append(const QString& text);

    // At program end: the current file is deleted when it stayed empty.
    void deleteCurrentIfEmpty();

private:
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QTextStream> stream_;
};

} // namespace kestrova
