#pragma once
// The settings files' bytes as the Qt 5 builds of the program write them. Qt 6's settings
// class writes a float as plain decimal text and other characters than ASCII as raw UTF-8,
// where Qt 5 wrote "@Variant(...)" and "\x" escapes; a Qt 6 build puts those values back
// into Qt 5's form after each write, so a file reads and compares the same whichever build
// wrote it.
#include <QByteArray>
#include <QString>
#include <QVariant>

class QSettings;

namespace kestrova {

// The text right of "key=" that Qt 5's settings class writes for a value of the types the
// program stores (int, bool, float, string); an empty array for any other type.
QByteArray qt5IniValueText(const QVariant& value);

// Rewrites the value of each [General] key named in `values` in Qt 5's form, replacing the
// file whole (never a half-written file). False when the file could not be rewritten; it
// is then left as it was.
bool rewriteInQt5Form(const QString& path, const QVariantMap& values);

// Syncs a settings file; with Qt 6, then rewrites its values in Qt 5's form (a warning when
// that fails).
void syncInQt5Form(QSettings& settings);

} // namespace kestrova
