#include "frmAbout.h"
#include "QtPrinters.h"
#include "ReleaseInfo.h"
#include "ui_frmAbout.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QTranslator>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using kestrova::frmAbout;
using kestrova::FrmAboutEventFilter;
using kestrova::LbEmailEventFilter;
using kestrova::LbInternetEventFilter;
using kestrova::MouseMoveFraEmailEventFilter;
using kestrova::MouseMoveFraInternetEventFilter;
using kestrova::ReleaseInfo;

namespace {

// Answers for (context, source) pairs it holds; installed only for the test's duration.
class TableTranslator : public QTranslator {
public:
    explicit TableTranslator(std::map<std::pair<std::string, std::string>, QString> entries)
        : entries(std::move(entries)) {
        QCoreApplication::installTranslator(this);
    }
    ~TableTranslator() override { QCoreApplication::removeTranslator(this); }

    QString translate(const char* context, const char* source, const char* = nullptr,
                      int = -1) const override {
        const auto found = entries.find({context, source});
        return found == entries.end() ? QString() : found->second;
    }
    bool isEmpty() const override { return false; }

private:
    std::map<std::pair<std::string, std::string>, QString> entries;
};

const std::map<std::pair<std::string, std::string>, QString> italian{
    {{"frmAbout", "About"}, "Riferimenti"},
    {{"frmAbout", "Internet site"}, "Sito internet"},
    {{"frmAbout", "Customer Support"}, "Supporto clienti"},
};

// Sends a buttonless move, as the platform does with mouse tracking on. The application
// delivers it like a real one: a widget that ignores it passes it on to its parent.
void moveOver(QWidget* widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(widget->rect().center()), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void pressOn(QWidget* widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(widget->rect().center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(widget->rect().center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// The window opens its addresses through the seam; no test reaches a real browser.
class frmAboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<frmAbout>(release);
        window->openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
    }
    Ui::frmAbout* ui() const { return window->ui(); }

    ReleaseInfo release{"1.11", "01/09/20", "Setup 2.4"};
    std::unique_ptr<frmAbout> window;
    std::vector<QUrl> opened;
};

TEST_F(frmAboutTest, FormMatchesTheLayout) {
    Ui::frmAbout* ui = this->ui();
    EXPECT_EQ(window->objectName(), "frmAbout");
    EXPECT_EQ(window->windowTitle(), "MainWindow");
    // The form's size is the least the window takes; it grows where its layout needs more.
    EXPECT_EQ(window->minimumSize(), QSize(718, 193).expandedTo(window->minimumSizeHint()));
    EXPECT_EQ(window->size(), QSize(718, 194).expandedTo(window->minimumSize()));
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(window->font().family(), "Arial");
    EXPECT_TRUE(window->hasMouseTracking());
    EXPECT_EQ(window->parentWidget(), nullptr);

    EXPECT_EQ(window->centralWidget(), ui->centralwidget);
    EXPECT_EQ(ui->centralwidget->objectName(), "centralwidget");
    EXPECT_EQ(ui->layoutWidget->objectName(), "layoutWidget");
    EXPECT_EQ(ui->layoutWidget->parentWidget(), ui->centralwidget);
    // Placed by a layout with the margins the form's fixed place had, so it grows with the
    // window.
    EXPECT_EQ(ui->centralwidget->layout(), ui->centralLayout);
    EXPECT_EQ(ui->centralLayout->objectName(), "centralLayout");
    EXPECT_EQ(ui->centralLayout->contentsMargins(), QMargins(10, 0, 4, 26));
    ASSERT_EQ(ui->centralLayout->count(), 1);
    EXPECT_EQ(ui->centralLayout->itemAt(0)->widget(), ui->layoutWidget);
    EXPECT_EQ(ui->layoutWidget->layout(), ui->verticalLayout);
    EXPECT_EQ(ui->verticalLayout->objectName(), "verticalLayout");
    EXPECT_EQ(ui->verticalLayout->contentsMargins(), QMargins(0, 0, 0, 0));
    ASSERT_EQ(ui->verticalLayout->count(), 2);
    EXPECT_EQ(ui->verticalLayout->itemAt(0)->widget(), ui->label);
    EXPECT_EQ(ui->verticalLayout->itemAt(1)->layout(), ui->horizontalLayout);

    EXPECT_EQ(ui->label->objectName(), "label");
    EXPECT_TRUE(ui->label->text().isEmpty());
    EXPECT_TRUE(ui->label->hasScaledContents());
    EXPECT_TRUE(ui->label->hasMouseTracking());
    EXPECT_EQ(ui->label->maximumSize(), QSize(693, 107));
    const QPixmap logo = ui->label->pixmap(Qt::ReturnByValue);
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.toImage(),
              QImage(":/icon/icon/Logo.png").convertToFormat(logo.toImage().format()));

    EXPECT_EQ(ui->horizontalLayout->objectName(), "horizontalLayout");
    ASSERT_EQ(ui->horizontalLayout->count(), 2);
    EXPECT_EQ(ui->horizontalLayout->itemAt(0)->widget(), ui->FraInternet);
    EXPECT_EQ(ui->horizontalLayout->itemAt(1)->widget(), ui->FraEmail);

    struct Box {
        QGroupBox* box;
        const char* name;
        const char* title;
        QGridLayout* grid;
        const char* gridName;
        QLabel* label;
        const char* labelName;
        const char* address;
    };
    for (const Box& b :
         {Box{ui->FraInternet, "FraInternet", "Internet site", ui->gridLayout_2, "gridLayout_2",
              ui->lbInternet, "lbInternet", kestrova::webSiteAddress},
          Box{ui->FraEmail, "FraEmail", "Customer Support", ui->gridLayout, "gridLayout",
              ui->lbEmail, "lbEmail", kestrova::supportEmailAddress}}) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.box->objectName(), b.name);
        EXPECT_EQ(b.box->title(), b.title);
        EXPECT_EQ(b.box->font().family(), "Arial");
        EXPECT_EQ(b.box->font().pointSize(), 10);
        EXPECT_FALSE(b.box->font().bold());
        EXPECT_EQ(b.box->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        EXPECT_TRUE(b.box->hasMouseTracking());
        EXPECT_EQ(b.box->layout(), b.grid);
        EXPECT_EQ(b.grid->objectName(), b.gridName);
        ASSERT_EQ(b.grid->count(), 1);
        EXPECT_EQ(b.grid->itemAtPosition(0, 0)->widget(), b.label);

        EXPECT_EQ(b.label->objectName(), b.labelName);
        // The form's text is the address the code opens.
        EXPECT_EQ(b.label->text(), b.address);
        EXPECT_EQ(b.label->font().family(), "Arial");
        EXPECT_EQ(b.label->font().pointSize(), 10);
        EXPECT_TRUE(b.label->font().bold());
        EXPECT_EQ(b.label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(b.label->frameShape(), QFrame::NoFrame);
        EXPECT_TRUE(b.label->hasMouseTracking());
    }

    ASSERT_NE(window->menuBar(), nullptr);
    EXPECT_EQ(window->menuBar(), ui->menubar);
    EXPECT_EQ(ui->menubar->objectName(), "menubar");
    EXPECT_TRUE(ui->menubar->actions().isEmpty());
}

// The form's fixed place cut the logo's foot; now every part gets what it needs, and the
// window grows when a text does.
TEST_F(frmAboutTest, EveryPartGetsTheRoomItNeeds) {
    window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(ui()->label->height(), ui()->label->maximumHeight()) << "the logo's full height";
    for (QGroupBox* box : {ui()->FraInternet, ui()->FraEmail})
        EXPECT_GE(box->height(), box->minimumSizeHint().height())
            << box->objectName().toStdString();

    QFont large = ui()->lbEmail->font();
    large.setPointSize(40);
    ui()->lbEmail->setFont(large);
    // The change climbs the nested layouts one posted request at a time.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    EXPECT_GE(ui()->lbEmail->width(), ui()->lbEmail->sizeHint().width());
    EXPECT_GE(ui()->lbEmail->height(), ui()->lbEmail->sizeHint().height());
    EXPECT_GT(window->width(), 718);
}

// The slots keep this order in the meta-object.
TEST_F(frmAboutTest, SlotsAreDeclaredInOrder) {
    const QMetaObject* meta = &frmAbout::staticMetaObject;
    int previous = -1;
    for (const char* slot :
         {"FormLoad()", "MouseMove_lbInternet()", "MouseMove_lbEmail()", "MouseMove_FraInternet()",
          "MouseMove_FraEmail()", "click_lbInternet()", "click_lbEmail()"}) {
        const int index = meta->indexOfSlot(slot);
        ASSERT_GE(index, meta->methodOffset()) << slot;
        EXPECT_GT(index, previous) << slot;
        previous = index;
    }
}

// The stay-on-top hint replaced the customised title bar: the usual buttons apply.
TEST_F(frmAboutTest, StaysOnTopWithTheUsualTitleBar) {
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
    EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
}

TEST_F(frmAboutTest, EveryShowGivesTheSameTitle) {
    window->show();
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v1.11   01/09/20");
    window->hide();
    window->show();
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v1.11   01/09/20");
}

// The title reads the monitoring window's facts at each show, so a refresh after a
// connection shows the next time; an empty file at start-up leaves no version.
TEST_F(frmAboutTest, TitleFollowsTheReleaseFacts) {
    window->show();
    window->hide();
    release.versionText = "1.11.3";
    window->show();
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v1.11.3   01/09/20");
    window->hide();
    release = ReleaseInfo{};
    window->show();
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v   ");
}

TEST_F(frmAboutTest, ShowPutsTheWebAddressBack) {
    ui()->lbInternet->setText("changed");
    window->show();
    EXPECT_EQ(ui()->lbInternet->text(), kestrova::webSiteAddress);
}

// Only the title follows a language change made after the window was built.
TEST_F(frmAboutTest, LanguageChangeReachesOnlyTheTitle) {
    window->show();
    window->hide();
    {
        TableTranslator translator(italian);
        QApplication::processEvents(); // the language-change events
        window->show();
        EXPECT_EQ(window->windowTitle(), "Riferimenti - Kestrova v1.11   01/09/20");
        EXPECT_EQ(ui()->FraInternet->title(), "Internet site");
        EXPECT_EQ(ui()->FraEmail->title(), "Customer Support");
        window->hide();
    }
    QApplication::processEvents();
    window->show();
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v1.11   01/09/20");
}

// The start-up language is the one the window is built in.
TEST_F(frmAboutTest, GroupTitlesTakeTheLanguageOfConstruction) {
    TableTranslator translator(italian);
    frmAbout built(release);
    EXPECT_EQ(built.ui()->FraInternet->title(), "Sito internet");
    EXPECT_EQ(built.ui()->FraEmail->title(), "Supporto clienti");
    built.show();
    EXPECT_EQ(built.windowTitle(), "Riferimenti - Kestrova v1.11   01/09/20");
}

// A move over a label is swallowed there; were it not, the label would pass it to its
// group box, which would put the arrow back at once.
TEST_F(frmAboutTest, PointingHandOverTheAddresses) {
    window->show();
    const Qt::CursorShape arrow = Qt::ArrowCursor, hand = Qt::PointingHandCursor;
    const std::vector<std::pair<QWidget*, Qt::CursorShape>> path{
        {ui()->lbInternet, hand},
        {ui()->label, hand}, // onto the logo without crossing a box:
                             // the hand stays
        {ui()->FraInternet, arrow},
        {ui()->label, arrow},
        {ui()->lbEmail, hand},
        {ui()->FraEmail, arrow},
        {ui()->lbEmail, hand},
        {ui()->FraInternet, arrow},
    };
    for (const auto& [widget, shape] : path) {
        moveOver(widget);
        EXPECT_EQ(window->cursor().shape(), shape) << widget->objectName().toStdString();
        // The whole window's cursor: what the pointer shows over any part of it.
        EXPECT_EQ(widget->cursor().shape(), shape) << widget->objectName().toStdString();
    }
}

TEST_F(frmAboutTest, ClickOnTheWebAddressOpensIt) {
    window->show();
    pressOn(ui()->lbInternet);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("http://www.tavrin-vq.example"));
    EXPECT_EQ(opened[0].toString(), "http://www.tavrin-vq.example");
}

TEST_F(frmAboutTest, ClickOnTheEmailAddressStartsAMail) {
    window->show();
    pressOn(ui()->lbEmail);
    ASSERT_EQ(opened.size(), 1u);
    const QUrl& mail = opened[0];
    EXPECT_EQ(mail.scheme(), "mailto");
    EXPECT_EQ(mail.path(), "support@tavrin-vq.example");
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("subject"), "Support Kestrova");
    EXPECT_EQ(mail.toString(QUrl::FullyEncoded),
              "mailto:support@tavrin-vq.example?subject=Support%20Kestrova");
}

// The mail goes to what the label shows at the moment.
TEST_F(frmAboutTest, MailTakesTheLabelsCurrentText) {
    ui()->lbEmail->setText("help@tavrin-vq.example");
    pressOn(ui()->lbEmail);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].path(), "help@tavrin-vq.example");
}

// Presses elsewhere open nothing.
TEST_F(frmAboutTest, PressesOutsideTheAddressesOpenNothing) {
    window->show();
    for (QWidget* widget :
         {static_cast<QWidget*>(ui()->label), static_cast<QWidget*>(ui()->FraInternet),
          static_cast<QWidget*>(ui()->FraEmail), ui()->centralwidget})
        pressOn(widget);
    EXPECT_TRUE(opened.empty());
}

// The title-bar close button only hides the window; the next show brings it back.
TEST_F(frmAboutTest, CloseOnlyHides) {
    window->show();
    QPointer<frmAbout> alive(window.get());
    EXPECT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(alive.isNull());
    EXPECT_FALSE(window->isVisible());
    window->show();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "About - Kestrova v1.11   01/09/20");
}

// Each filter on its own: the events it acts on are swallowed and have their effect,
// every other event passes untouched.
struct FilterCase {
    const char* name;
    std::function<std::unique_ptr<QObject>(frmAbout*)> make;
    QEvent::Type type;
    bool swallowed;
    const char* effect; // "title", "hand", "arrow", "web", "mail" or "" for none
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

template <class Filter> std::function<std::unique_ptr<QObject>(frmAbout*)> filterOf() {
    return [](frmAbout* window) { return std::make_unique<Filter>(window); };
}

class FilterEvents : public frmAboutTest, public ::testing::WithParamInterface<FilterCase> {};

std::unique_ptr<QEvent> eventOf(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return std::make_unique<QMouseEvent>(type, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                                             Qt::NoModifier);
    case QEvent::MouseMove:
        return std::make_unique<QMouseEvent>(type, QPointF(1, 1), Qt::NoButton, Qt::NoButton,
                                             Qt::NoModifier);
    default:
        return std::make_unique<QEvent>(type);
    }
}

TEST_P(FilterEvents, ActsOnlyOnItsEvents) {
    const FilterCase& c = GetParam();
    window->setCursor(Qt::WaitCursor); // neither hand nor arrow
    const QString titleBefore = window->windowTitle();
    const std::unique_ptr<QObject> filter = c.make(window.get());
    const std::unique_ptr<QEvent> event = eventOf(c.type);

    EXPECT_EQ(filter->eventFilter(ui()->lbInternet, event.get()), c.swallowed);

    std::string effect;
    if (window->windowTitle() != titleBefore)
        effect += "title";
    if (window->cursor().shape() == Qt::PointingHandCursor)
        effect += "hand";
    if (window->cursor().shape() == Qt::ArrowCursor)
        effect += "arrow";
    for (const QUrl& url : opened)
        effect += url.scheme() == "mailto" ? "mail" : "web";
    EXPECT_EQ(effect, c.effect);
}

const QEvent::Type pressType = QEvent::MouseButtonPress, moveType = QEvent::MouseMove,
                   showType = QEvent::Show;

INSTANTIATE_TEST_SUITE_P(
    Filters, FilterEvents,
    ::testing::Values(
        FilterCase{"WindowShow", filterOf<FrmAboutEventFilter>(), showType, true, "title"},
        FilterCase{"WindowHide", filterOf<FrmAboutEventFilter>(), QEvent::Hide, false, ""},
        FilterCase{"WindowMove", filterOf<FrmAboutEventFilter>(), moveType, false, ""},
        FilterCase{"WindowPress", filterOf<FrmAboutEventFilter>(), pressType, false, ""},
        FilterCase{"InternetPress", filterOf<LbInternetEventFilter>(), pressType, true, "web"},
        FilterCase{"InternetMove", filterOf<LbInternetEventFilter>(), moveType, true, "hand"},
        FilterCase{"InternetRelease", filterOf<LbInternetEventFilter>(), QEvent::MouseButtonRelease,
                   false, ""},
        FilterCase{"InternetDoubleClick", filterOf<LbInternetEventFilter>(),
                   QEvent::MouseButtonDblClick, false, ""},
        FilterCase{"InternetShow", filterOf<LbInternetEventFilter>(), showType, false, ""},
        FilterCase{"EmailPress", filterOf<LbEmailEventFilter>(), pressType, true, "mail"},
        FilterCase{"EmailMove", filterOf<LbEmailEventFilter>(), moveType, true, "hand"},
        FilterCase{"EmailRelease", filterOf<LbEmailEventFilter>(), QEvent::MouseButtonRelease,
                   false, ""},
        FilterCase{"EmailEnter", filterOf<LbEmailEventFilter>(), QEvent::Enter, false, ""},
        FilterCase{"FraInternetMove", filterOf<MouseMoveFraInternetEventFilter>(), moveType, true,
                   "arrow"},
        FilterCase{"FraInternetPress", filterOf<MouseMoveFraInternetEventFilter>(), pressType,
                   false, ""},
        FilterCase{"FraInternetLeave", filterOf<MouseMoveFraInternetEventFilter>(), QEvent::Leave,
                   false, ""},
        FilterCase{"FraEmailMove", filterOf<MouseMoveFraEmailEventFilter>(), moveType, true,
                   "arrow"},
        FilterCase{"FraEmailPress", filterOf<MouseMoveFraEmailEventFilter>(), pressType, false, ""},
        FilterCase{"FraEmailShow", filterOf<MouseMoveFraEmailEventFilter>(), showType, false, ""}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

} // namespace
