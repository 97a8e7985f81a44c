#include "FileDialogs.h"

#include <QFileDialog>

namespace kestrova {

QString FileDialogs::getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString FileDialogs::getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

namespace {

std::unique_ptr<FileDialogs>& current() {
    static std::unique_ptr<FileDialogs> dialogs = std::make_unique<FileDialogs>();
    return dialogs;
}

} // namespace

FileDialogs& fileDialogs() {
    return *current();
}

std::unique_ptr<FileDialogs> setFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    std::swap(current(), dialogs);
    return dialogs;
}

} // namespace kestrova
