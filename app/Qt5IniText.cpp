#include "Qt5IniText.h"

#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QList>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>

namespace kestrova {

namespace {

bool isHexDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Qt 5's INI escaping without a text codec: UTF-16 units above 126 and control characters
// as "\x" escapes (a hex digit right after one escaped too, or it would join it), quoted
// when a separator or an outer space would change the reading.
QByteArray escaped(const QString& text) {
    QByteArray out;
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && isHexDigit(c)) {
            out += "\\x" + QByteArray::number(c, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (c) {
        case 0:
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c <= 0x1f || c >= 0x7f) {
                out += "\\x" + QByteArray::number(c, 16);
                escapeNextIfDigit = true;
            } else {
                out += char(c);
            }
        }
    }
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' ')))
        out = '"' + out + '"';
    return out;
}

} // namespace

QByteArray qt5IniValueText(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::Float: {
        // The variant streamed as Qt 4.0 streams it: type 135 (float), then the float's
        // four bytes, big-endian.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << quint32(135) << value.toFloat();
        return escaped(QStringLiteral("@Variant(") +
                       QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')'));
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        return escaped(text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text);
    }
    case QMetaType::Int:
        return QByteArray::number(value.toInt());
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return QByteArray();
    }
}

bool rewriteInQt5Form(const QString& path, const QVariantMap& values) {
    // The settings class's own lock, so no other writer of the file comes in between.
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.lock())
        return false;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = in.readAll().split('\n');
    in.close();

    QByteArray text;
    bool general = false;
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.startsWith('['))
            general = line.trimmed() == "[General]";
        const int equals = line.indexOf('=');
        if (general && equals > 0) {
            const QString key = QString::fromLatin1(line.left(equals));
            const QByteArray value =
                values.contains(key) ? qt5IniValueText(values[key]) : QByteArray();
            if (!value.isEmpty())
                line = line.left(equals + 1) + value;
        }
        text += line;
        if (i + 1 < lines.size())
            text += '\n';
    }

    if (text == lines.join('\n'))
        return true;
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

void syncInQt5Form(QSettings& settings) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // The file as it was stays open until the rewrite is in place, so neither replacement
    // gets its inode again: every write yields a new file, as a single replacement does.
    QFile before(settings.fileName());
    before.open(QIODevice::ReadOnly);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return;
    QVariantMap values;
    for (const QString& k : settings.allKeys())
        values.insert(k, settings.value(k));
    if (!rewriteInQt5Form(settings.fileName(), values))
        qWarning() << "settings file" << settings.fileName() << "could not be given its Qt 5 form";
#else
    settings.sync();
#endif
}

} // namespace kestrova
