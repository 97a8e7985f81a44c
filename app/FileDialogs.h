#pragma once

#include <QString>

#include <memory>

class QWidget;

namespace kestrova {

// Every file dialog of the program goes through here, so tests can answer them. The
// defaults are the toolkit's own dialogs; an empty result means the user cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter);
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filter);
};

FileDialogs& fileDialogs();
// Replaces the dialogs (tests); returns the previous ones.
std::unique_ptr<FileDialogs> setFileDialogs(std::unique_ptr<FileDialogs> dialogs);

} // namespace kestrova
