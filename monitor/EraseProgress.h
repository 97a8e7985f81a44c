#pragma once

#include <QObject>

#include <functional>

class QTimer;
class QWidget;

namespace kestrova {

class frmPBar;

// The progress window that runs over the monitoring window, with the wait cursor, while the
// instrument erases its memory (up to some minutes).
class EraseProgress : public QObject {
    Q_OBJECT

public:
    explicit EraseProgress(QWidget& owner);

    // Runs erase with the progress shown; what erase returned.
    bool run(const std::function<bool()>& erase);

public slots:
    void slotUpdatePB();

private:
    QWidget& owner_;
    QTimer* timer_ = nullptr;
    frmPBar* window_ = nullptr;
};

} // namespace kestrova
