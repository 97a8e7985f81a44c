#pragma once

// Language codes of the user interface: where they come from (translation file names,
// the system locale) and how the language menu names them.

#include <QString>

class QTranslator;

namespace kestrova {

// The embedded translations: ":lang/Lang/Q470Roamscope_<code>.qm".
extern const char* const languageFolder;
extern const char* const translationPattern; // "Q470Roamscope_%1.qm"
extern const char* const translationFilter;  // "Q470Roamscope_*.qm"
// The name of the INI file that keeps the chosen code under "language".
extern const char* const languageFileName;

// "Q470Roamscope_it.qm" -> "it": between the first '_' and the last '.'.
QString languageCodeOfFile(const QString& fileName);
// "it_IT" -> "it": before the last '_'; a name without '_' gives an empty code.
QString languageCodeOfLocale(const QString& localeName);
// The language's English name; a code the locale database does not know falls to the
// neutral locale, which the menu shows as "Chinese".
QString languageDisplayName(const QString& code);

// Qt's own texts (standard buttons, file dialogs) in the language of the code, from Qt's
// translations folder: installed in the application when a file for the code is there,
// else removed, so Qt's English built-in texts show.
void switchQtTranslator(QTranslator& translator, const QString& code);

// Empty when the file or the key is missing, or when something other than a regular file
// (or a link to one) has the file's name: that is never opened.
QString readLanguageSetting(const QString& path);
// Written to disk at once when the file is writable; a read-only file is left alone, and
// so is an entry that is no regular file (the system language is taken at each start).
// Without a home folder nothing is written (see settingsWritable).
void writeLanguageSetting(const QString& path, const QString& code);

// The language file of the user: in the configuration folder beside the user's settings
// (see userSettingsPath), so a start from the desktop menu, whose working folder is the
// home folder, leaves nothing there. Earlier releases kept it in the working folder: while
// the new file does not exist, a choice found there is moved over (see moveLanguageSetting).
// Without a home folder, the working folder's file, which is then only read.
QString languageSettingPath();
// Moves the choice of the language file `from` into `to`, which is written when nothing is
// there yet, and removes `from` once `to` holds it. Only a regular file (or a link to one)
// holding the key is moved; an entry that is no regular file is neither opened nor removed,
// at either place. False when a choice at `from` could not be moved (the folder of `to`
// cannot be made, or `to` cannot be written): `from` is then still the file to use.
bool moveLanguageSetting(const QString& from, const QString& to);

} // namespace kestrova
