// Every text of every window fits its widget, in English and in Italian, with the fonts a
// user on Debian has: Liberation Sans (Arial's metrics) where a form asks for Arial, DejaVu
// Sans where it asks for nothing, at the toolkit's default size on such a desktop. Each row
// of the table opens one window as the program would, lets it lay out offscreen, and
// measures each visible text against the room its widget gives it.

#include "DesktopWindowFixture.h"
#include "DialogExport.h"
#include "DialogSampleDistance.h"
#include "LimitsDialog.h"
#include "MainWindow.h"
#include "frmAbout.h"
#include "frmPBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTextDocument>
#include <QtMath>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using namespace kestrova;

namespace {

// QLineEdit keeps this much space either side of its text (a private constant of Qt's).
constexpr int lineEditMargin = 2;

struct Misfit {
    std::string object, text, what;
    int width, needed;
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The room a line edit's paint gives its text, and what a text takes there: the edit scrolls
// unless the text's width and the cursor fit.
int lineEditRoom(const QLineEdit& edit) {
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents =
        edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
    const QMargins margins = edit.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * lineEditMargin;
}

int lineEditNeed(const QLineEdit& edit, const QString& text) {
    return qRound(QFontMetricsF(edit.font()).horizontalAdvance(text)) + 1;
}

bool richText(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// The rectangle a label draws its text in: inside the frame and the margin, less the
// indent on the aligned side (half an "x" when a frame is drawn and no indent is set).
QRect labelTextRoom(const QLabel& label) {
    const int margin = label.margin();
    QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = QFontMetrics(label.font()).horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        const Qt::Alignment align =
            QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        if (align & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        if (align & Qt::AlignRight)
            room.setRight(room.right() - indent);
        if (align & Qt::AlignTop)
            room.setTop(room.top() + indent);
        if (align & Qt::AlignBottom)
            room.setBottom(room.bottom() - indent);
    }
    return room;
}

// Width on one line, or height when wrapped at `wrapWidth`.
QSize labelTextSize(const QLabel& label, int wrapWidth) {
    if (richText(label)) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        if (wrapWidth > 0)
            document.setTextWidth(wrapWidth);
        return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    }
    const QFontMetrics metrics(label.font());
    if (wrapWidth > 0)
        return metrics.boundingRect(QRect(0, 0, wrapWidth, 1 << 20), Qt::TextWordWrap, label.text())
            .size();
    return metrics.size(0, label.text());
}

// Each check returns how many texts it measured.
int checkLabel(const QLabel& label, std::vector<Misfit>& misfits) {
    if (label.text().isEmpty() || !label.pixmap(Qt::ReturnByValue).isNull())
        return 0;
    const QRect room = labelTextRoom(label);
    if (label.wordWrap()) {
        const int needed = labelTextSize(label, room.width()).height();
        if (room.height() < needed)
            misfits.push_back({utf8(label.objectName()), utf8(label.text()), "label height",
                               room.height(), needed});
        return 1;
    }
    const int needed = labelTextSize(label, 0).width();
    if (room.width() < needed)
        misfits.push_back(
            {utf8(label.objectName()), utf8(label.text()), "label", room.width(), needed});
    return 1;
}

int checkLineEdit(QLineEdit& edit, const std::vector<QString>& typed,
                  std::vector<Misfit>& misfits) {
    std::vector<QString> texts{edit.text()};
    if (!edit.isReadOnly())
        texts.insert(texts.end(), typed.begin(), typed.end());
    const int room = lineEditRoom(edit);
    for (const QString& text : texts) {
        const int needed = lineEditNeed(edit, text);
        if (room < needed)
            misfits.push_back({utf8(edit.objectName()), utf8(text), "line edit", room, needed});
    }
    return static_cast<int>(texts.size());
}

int checkButton(const QAbstractButton& button, std::vector<Misfit>& misfits) {
    if (button.text().isEmpty())
        return 0;
    const QSize hint = button.sizeHint();
    if (button.width() < hint.width())
        misfits.push_back({utf8(button.objectName()), utf8(button.text()), "button width",
                           button.width(), hint.width()});
    // Radio and check buttons squeezed in height draw their texts over each other.
    const bool indicator =
        qobject_cast<const QRadioButton*>(&button) || qobject_cast<const QCheckBox*>(&button);
    const int neededHeight = indicator ? hint.height() : QFontMetrics(button.font()).height();
    if (button.height() < neededHeight)
        misfits.push_back({utf8(button.objectName()), utf8(button.text()), "button height",
                           button.height(), neededHeight});
    return 1;
}

// The title is drawn from the label rectangle's left at its full width, clipped by the box.
int checkGroupBox(const QGroupBox& box, std::vector<Misfit>& misfits) {
    if (box.title().isEmpty())
        return 0;
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box.isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const int textWidth = QFontMetrics(box.font()).horizontalAdvance(box.title());
    const int needed = qMax(0, label.left()) + textWidth;
    if (label.left() < 0 || box.width() < needed)
        misfits.push_back(
            {utf8(box.objectName()), utf8(box.title()), "group box title", box.width(), needed});
    return 1;
}

// The window manager draws the title; at the least its text must fit the window's width.
void checkTitle(const QWidget& window, std::vector<Misfit>& misfits) {
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int needed = QFontMetrics(font).horizontalAdvance(window.windowTitle());
    if (window.width() < needed)
        misfits.push_back({utf8(window.objectName()), utf8(window.windowTitle()), "window title",
                           window.width(), needed});
}

class TextFit;

struct WindowCase {
    const char* name;
    // Builds the window and shows it in the state the row is about.
    std::function<std::unique_ptr<QWidget>(TextFit&)> open;
    // What a user types into the window's line edits, by object name.
    std::map<QString, std::vector<QString>> typed = {};
    // A progress window: its title must fit.
    bool titled = false;
    // The splash shows its logo alone: its buttons stay hidden.
    bool showsTexts = true;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

using Row = std::tuple<WindowCase, std::string>;

class TextFit : public test::DesktopWindowFixture, public ::testing::WithParamInterface<Row> {
public:
    // The monitoring window, connected to a fresh simulated instrument or with none attached.
    std::unique_ptr<QWidget> monitoringWindow(bool instrument) {
        if (!instrument)
            qputenv("KESTROVA_SIM_DEVICES", "none");
        return connected();
    }

protected:
    void SetUp() override { setUpDesktop(std::get<1>(GetParam())); }
};

std::unique_ptr<QWidget> limitsDialog(TextFit& t, int bands) {
    t.limits.bandNumber = bands;
    t.limits.wbLimit = 6.0f;
    t.limits.e2Limit = 200.0f;
    t.limits.e3Limit = 0.5f;
    t.limits.e4Limit = 1000.0f;
    t.limits.wbUnit = "mW/m^2";
    auto dialog = std::make_unique<LimitsDialog>(t.limits);
    dialog->show();
    dialog->fillLimitsDialog();
    return dialog;
}

std::unique_ptr<QWidget> progressWindow(std::function<void(frmPBar&)> task) {
    auto window = std::make_unique<frmPBar>(QStringLiteral("Please wait."));
    if (task)
        task(*window);
    window->show();
    return window;
}

const std::vector<QString> limitValues{"200.000", "1000.000"};

const WindowCase windows[] = {
    {"MonitorConnected", [](TextFit& t) { return t.monitoringWindow(true); }},
    {"MonitorUnconnected", [](TextFit& t) { return t.monitoringWindow(false); }},
    {"LimitsOneBand", [](TextFit& t) { return limitsDialog(t, 1); }, {{"leLmtWb", limitValues}}},
    {"LimitsFourBands",
     [](TextFit& t) { return limitsDialog(t, 4); },
     {{"leLmtWb", limitValues},
      {"leLmtE2", limitValues},
      {"leLmtE3", limitValues},
      {"leLmtE4", limitValues}}},
    {"SampleDistance",
     [](TextFit& t) -> std::unique_ptr<QWidget> {
         auto dialog = std::make_unique<DialogSampleDistance>(
             t.distance, t.folder() + QStringLiteral("/KestrovaInit.ini"));
         dialog->show();
         return dialog;
     },
     {{"leUserDef", {"12.75", "100.5"}}}},
    {"Export",
     [](TextFit& t) -> std::unique_ptr<QWidget> {
         auto dialog = std::make_unique<DialogExport>(nullptr, true, t.folder(), t.limits);
         dialog->show();
         return dialog;
     }},
    {"ProgressStart", [](TextFit&) { return progressWindow({}); }, {}, true},
    {"ProgressConnection",
     [](TextFit&) -> std::unique_ptr<QWidget> {
         auto window = std::make_unique<frmPBar>();
         window->show();
         return window;
     },
     {},
     true},
    {"ProgressErase",
     [](TextFit&) {
         return progressWindow([](frmPBar& w) {
             w.setTask(QCoreApplication::translate("ViewerUi", "Please wait, memory erasing"));
         });
     },
     {},
     true},
    {"ProgressDownload",
     [](TextFit&) {
         return progressWindow([](frmPBar& w) {
             w.setTask(
                 QCoreApplication::translate("DialogExport", "Please wait, data downloading."));
         });
     },
     {},
     true},
    {"About",
     [](TextFit& t) -> std::unique_ptr<QWidget> {
         auto window = std::make_unique<frmAbout>(t.release);
         window->show();
         return window;
     }},
    {"Splash",
     [](TextFit&) -> std::unique_ptr<QWidget> {
         auto window = std::make_unique<MainWindow>();
         window->show();
         return window;
     },
     {},
     false,
     false},
};

TEST_P(TextFit, EveryTextHasRoom) {
    const WindowCase& c = std::get<0>(GetParam());
    const std::string& language = std::get<1>(GetParam());
    std::unique_ptr<QWidget> window = c.open(*this);
    ASSERT_TRUE(window);
    test::settleLayouts();
    ASSERT_TRUE(window->isVisible());

    std::vector<Misfit> misfits;
    int measured = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            measured += checkLabel(*label, misfits);
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const auto typed = c.typed.find(edit->objectName());
            measured += checkLineEdit(
                *edit, typed == c.typed.end() ? std::vector<QString>{} : typed->second, misfits);
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            measured += checkButton(*button, misfits);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            measured += checkGroupBox(*box, misfits);
        }
    }
    if (c.titled) {
        checkTitle(*window, misfits);
        ++measured;
    }
    EXPECT_EQ(measured > 0, c.showsTexts) << measured << " texts measured";

    std::ostringstream report;
    for (const Misfit& m : misfits)
        report << "\n  " << c.name << " [" << language << "] " << m.object << " \"" << m.text
               << "\": " << m.what << " " << m.width << " px, needs " << m.needed << " px";
    EXPECT_TRUE(misfits.empty()) << misfits.size() << " cut texts:" << report.str();
}

INSTANTIATE_TEST_SUITE_P(Windows, TextFit,
                         ::testing::Combine(::testing::ValuesIn(windows),
                                            ::testing::Values(std::string("en"),
                                                              std::string("it"))),
                         test::windowRowName<Row>);

} // namespace
