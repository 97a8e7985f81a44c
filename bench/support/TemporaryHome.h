#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kestrova::bench {

// A temporary home and data folder for one run, both removed with their content. Made
// before the application object, which reads the environment it sets: as the window tests
// run, with a neutral locale, offscreen unless told otherwise.
class TemporaryHome {
public:
    TemporaryHome();

    bool isValid() const { return home_.isValid() && data_.isValid(); }
    QString path() const { return home_.path(); }
    QString filePath(const QString& name) const { return home_.filePath(name); }
    // Where the window writes its session log.
    QString dataPath() const { return data_.path(); }

private:
    QTemporaryDir home_;
    QTemporaryDir data_;
};

} // namespace kestrova::bench
