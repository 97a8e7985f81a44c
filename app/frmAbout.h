#pragma once

#include <QMainWindow>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace Ui {
class frmAbout;
}

namespace kestrova {

struct ReleaseInfo;

// The maker's addresses. The form shows the same texts (so they stay translatable entries
// of the form); a test keeps the two equal.
inline constexpr char webSiteAddress[] = "www.tavrin-vq.example";
inline constexpr char supportEmailAddress[] = "support@tavrin-vq.example";

class FrmAboutEventFilter;
class LbInternetEventFilter;
class LbEmailEventFilter;
class MouseMoveFraInternetEventFilter;
class MouseMoveFraEmailEventFilter;

// The About window: logo, web site and support e-mail. Built once by the monitoring window
// and only hidden by its close button. Its texts keep the language it was built in; only
// the title, made on every show, follows a later language change.
class frmAbout : public QMainWindow {
    Q_OBJECT

public:
    // The release facts are read on every show, so a later refresh shows in the next title;
    // they must outlive the window.
    explicit frmAbout(const ReleaseInfo& release);
    ~frmAbout() override;

    Ui::frmAbout* ui() const { return ui_.get(); }

    // Hands an address to the desktop (browser or mail program). A failure is not reported.
    std::function<bool(const QUrl&)> openUrl;

public slots:
    void FormLoad();
    void MouseMove_lbInternet();
    void MouseMove_lbEmail();
    void MouseMove_FraInternet();
    void MouseMove_FraEmail();
    void click_lbInternet();
    void click_lbEmail();

private:
    std::unique_ptr<Ui::frmAbout> ui_;
    const ReleaseInfo& release_;
    std::unique_ptr<FrmAboutEventFilter> frmAboutFilter_;
    std::unique_ptr<LbInternetEventFilter> lbInternetFilter_;
    std::unique_ptr<LbEmailEventFilter> lbEmailFilter_;
    std::unique_ptr<MouseMoveFraInternetEventFilter> fraInternetFilter_;
    std::unique_ptr<MouseMoveFraEmailEventFilter> fraEmailFilter_;
};

// The window's reactions come through these filters rather than signals: labels and group
// boxes have no click or hover signals. A filter that acts swallows the event; every other
// event passes.

// On the window: each show builds the title.
class FrmAboutEventFilter : public QObject {
    Q_OBJECT
public:
    explicit FrmAboutEventFilter(frmAbout* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAbout* window_;
};

// On lbInternet: a press opens the web site, a move shows the pointing hand.
class LbInternetEventFilter : public QObject {
    Q_OBJECT
public:
    explicit LbInternetEventFilter(frmAbout* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAbout* window_;
};

// On lbEmail: a press starts a mail, a move shows the pointing hand.
class LbEmailEventFilter : public QObject {
    Q_OBJECT
public:
    explicit LbEmailEventFilter(frmAbout* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAbout* window_;
};

// On FraInternet: a move (the pointer has left the label) restores the arrow.
class MouseMoveFraInternetEventFilter : public QObject {
    Q_OBJECT
public:
    explicit MouseMoveFraInternetEventFilter(frmAbout* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAbout* window_;
};

// On FraEmail: the same for the e-mail box.
class MouseMoveFraEmailEventFilter : public QObject {
    Q_OBJECT
public:
    explicit MouseMoveFraEmailEventFilter(frmAbout* window, QObject* parent = nullptr);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmAbout* window_;
};

} // namespace kestrova
