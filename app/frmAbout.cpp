#include "frmAbout.h"

#include "LayoutFloor.h"
#include "ReleaseInfo.h"
#include "ui_frmAbout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>

namespace kestrova {

frmAbout::frmAbout(const ReleaseInfo& release)
    : QMainWindow(nullptr,
                  Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      openUrl(&QDesktopServices::openUrl), ui_(std::make_unique<Ui::frmAbout>()),
      release_(release) {
    ui_->setupUi(this);
    // The stay-on-top hint alone: the platform's usual title-bar buttons, above other windows.
    setWindowFlags(Qt::WindowStaysOnTopHint);

    frmAboutFilter_ = std::make_unique<FrmAboutEventFilter>(this);
    lbInternetFilter_ = std::make_unique<LbInternetEventFilter>(this);
    lbEmailFilter_ = std::make_unique<LbEmailEventFilter>(this);
    fraInternetFilter_ = std::make_unique<MouseMoveFraInternetEventFilter>(this);
    fraEmailFilter_ = std::make_unique<MouseMoveFraEmailEventFilter>(this);
    installEventFilter(frmAboutFilter_.get());
    ui_->lbInternet->installEventFilter(lbInternetFilter_.get());
    ui_->lbEmail->installEventFilter(lbEmailFilter_.get());
    ui_->FraInternet->installEventFilter(fraInternetFilter_.get());
    ui_->FraEmail->installEventFilter(fraEmailFilter_.get());
    // The form's size is the least the window takes; it grows where the fonts need more.
    // Installed last, so that it sees the show the title filter above swallows.
    new LayoutFloor(*this);
}

frmAbout::~frmAbout() = default;

// "About" is looked up on every show, so the title follows a language change made after
// the window was built; the rest of the window keeps its start-up language.
void frmAbout::FormLoad() {
    setWindowTitle(QCoreApplication::translate("frmAbout", "About") + QStringLiteral(" - ") +
                   QStringLiteral("Kestrova") + QStringLiteral(" v") + release_.versionText +
                   QStringLiteral("   ") + release_.releaseDate);
    ui_->lbInternet->setText(QString::fromLatin1(webSiteAddress));
}

void frmAbout::MouseMove_lbInternet() {
    setCursor(Qt::PointingHandCursor);
}

void frmAbout::MouseMove_lbEmail() {
    setCursor(Qt::PointingHandCursor);
}

// Each label sits inside its group box, so leaving a label crosses the box.
void frmAbout::MouseMove_FraInternet() {
    setCursor(Qt::ArrowCursor);
}

void frmAbout::MouseMove_FraEmail() {
    setCursor(Qt::ArrowCursor);
}

// The address carries no scheme; read as a user would type it into a browser it becomes
// an http address, which every desktop opens in the browser (a bare "www..." would be
// taken for a file name on some desktops).
void frmAbout::click_lbInternet() {
    if (openUrl)
        openUrl(QUrl::fromUserInput(QString::fromLatin1(webSiteAddress)));
}

void frmAbout::click_lbEmail() {
    if (openUrl)
        openUrl(QUrl(QStringLiteral("mailto:") + ui_->lbEmail->text() +
                     QStringLiteral("?subject=Support ") + QStringLiteral("Kestrova")));
}

FrmAboutEventFilter::FrmAboutEventFilter(frmAbout* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool FrmAboutEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        window_->FormLoad();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

LbInternetEventFilter::LbInternetEventFilter(frmAbout* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool LbInternetEventFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        window_->click_lbInternet();
        return true;
    case QEvent::MouseMove:
        window_->MouseMove_lbInternet();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

LbEmailEventFilter::LbEmailEventFilter(frmAbout* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool LbEmailEventFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        window_->click_lbEmail();
        return true;
    case QEvent::MouseMove:
        window_->MouseMove_lbEmail();
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

MouseMoveFraInternetEventFilter::MouseMoveFraInternetEventFilter(frmAbout* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool MouseMoveFraInternetEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        window_->MouseMove_FraInternet();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

MouseMoveFraEmailEventFilter::MouseMoveFraEmailEventFilter(frmAbout* window, QObject* parent)
    : QObject(parent), window_(window) {}

bool MouseMoveFraEmailEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        window_->MouseMove_FraEmail();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrova
