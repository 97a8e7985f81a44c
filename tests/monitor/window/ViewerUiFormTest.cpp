// The monitoring window's form, built on a plain main window: object names, classes, captions,
// fonts, size limits, layout structure and the menus. The window code finds its widgets by these
// names (and connects slots by them), and the language switch relies on every caption being
// translatable in the "ViewerUi" context.
#include "ui_ViewerUi.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGridLayout>
#include <QLayout>
#include <QMainWindow>
#include <QStringList>
#include <QTranslator>
#include <QVector>

namespace {

// QWIDGETSIZE_MAX is Qt's default maximum for a widget, so a table row with this value expects
// that the form sets no upper limit in that direction.
constexpr int unbounded = QWIDGETSIZE_MAX;

// GoogleTest builds a new fixture for each test, so a test may change texts, as the translation
// test does, without disturbing the others.
class ViewerUiForm : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so window exists when setupUi() fills it.
    // The form's objects become part of the window's object tree, which is what lets object() find
    // them by name.
    ViewerUiForm() { ui.setupUi(&window); }

    // The one object of that name; fails the test when it is missing or not unique.
    QObject* object(const char* name) {
        // The search is recursive and asks for QObject, so the same lookup serves widgets, nested
        // layouts, menus and actions.
        const auto found = window.findChildren<QObject*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function with
        // a return type cannot do. With duplicates the test is marked as failed, but the first
        // match is still returned.
        EXPECT_EQ(found.size(), 1) << name;
        return found.isEmpty() ? nullptr : found.first();
    }

    // Gives the named object as a T, or nullptr. qobject_cast passes a null through, so a missing
    // name reports two failures, one from object() and one here. Subclasses are accepted:
    // as<QWidget>("pbStart") succeeds on a QPushButton.
    template <typename T> T* as(const char* name) {
        auto* typed = qobject_cast<T*>(object(name));
        EXPECT_NE(typed, nullptr) << name;
        return typed;
    }

    QMainWindow window;
    // Holds plain pointers into the window's object tree and frees nothing itself, so its pointers
    // are valid just as long as window lives.
    Ui::ViewerUi ui;
};

// Reads the text a user sees, whichever property holds it: title for group boxes and menus, text
// for buttons, labels and actions. The classes tested do not derive from one another, so the order
// of the casts does not matter.
QString captionOf(const QObject* object) {
    if (auto* box = qobject_cast<const QGroupBox*>(object))
        return box->title();
    if (auto* button = qobject_cast<const QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(object))
        return label->text();
    if (auto* menu = qobject_cast<const QMenu*>(object))
        return menu->title();
    if (auto* action = qobject_cast<const QAction*>(object))
        return action->text();
    // Must stay the same string as the marker in widgetRows. It differs from an empty caption:
    // lbSpeed is a label with no text and gives "", while the plain QFrame "frame" ends up here.
    return QStringLiteral("<no caption>");
}

// A layout item as "name" of its widget or layout, so a layout's content reads as a list.
QString itemName(QLayoutItem* item) {
    // A layout item is a widget, a nested layout or a spacer; widget() and layout() return null
    // for the other kinds, so the first non-null answer decides.
    if (QWidget* widget = item->widget())
        return widget->objectName();
    if (QLayout* layout = item->layout())
        return layout->objectName();
    return QStringLiteral("<spacer>");
}

// Lists the items in the order the layout holds them. In a box layout that is the order along its
// direction; in a grid it says nothing about cells, which is why the band test also asks for each
// item's position.
QStringList itemNames(const QLayout* layout) {
    QStringList names;
    for (int i = 0; i < layout->count(); ++i)
        names << itemName(layout->itemAt(i));
    return names;
}

// Menu entries as object names: submenus by their menu's name, separators as "-".
QStringList entryNames(const QList<QAction*>& actions) {
    QStringList names;
    for (const QAction* action : actions) {
        // Tested first, so a separator gives "-" whatever its object name is. In the menuLanguages
        // row the expected list is just that one "-".
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->menu())
            names << action->menu()->objectName();
        else
            names << action->objectName();
    }
    return names;
}

// The expected state of one widget straight after setupUi(). The same rows serve twice: for the
// untranslated captions and, in the last test, as source texts of the translated ones.
struct WidgetRow {
    const char* name;
    const char* className;
    // UTF-8 source text, or "<no caption>" for a class captionOf() has no property for. An empty
    // string means the caption exists and is empty.
    const char* caption;
    // The effective size, after inheritance from the parent widgets, so changing the window's font
    // also changes the result for widgets without a font of their own.
    int pointSize;
    // The minimum set explicitly, not the size hint; {0, 0} means none is set. Equal minimum and
    // maximum pin the size, as for pbGpsLed with 20 by 20.
    QSize minimum;
    QSize maximum;
};

// Fonts of 12 points are the window's, inherited.
const WidgetRow widgetRows[] = {
    {"centralwidget", "QWidget", "<no caption>", 12, {0, 0}, {unbounded, unbounded}},
    {"lbLogNotice", "QLabel", "", 12, {0, 0}, {unbounded, unbounded}},
    {"lbWarning", "QLabel", "Warning! Reduce speed.", 16, {0, 0}, {unbounded, unbounded}},
    {"lbSpeed", "QLabel", "", 16, {0, 0}, {unbounded, unbounded}},
    {"gbWBand", "QGroupBox", "Wideband", 12, {0, 100}, {unbounded, unbounded}},
    {"gbE2", "QGroupBox", "2140MHz", 12, {0, 100}, {unbounded, unbounded}},
    {"gbE3", "QGroupBox", "1840MHz", 12, {0, 100}, {unbounded, unbounded}},
    {"gbE4", "QGroupBox", "940MHz", 12, {0, 100}, {unbounded, unbounded}},
    {"lbWband", "QLabel", "0.000", 45, {250, 0}, {unbounded, unbounded}},
    {"lbE2", "QLabel", "0.000", 45, {250, 0}, {unbounded, unbounded}},
    {"lbE3", "QLabel", "0.000", 45, {250, 0}, {unbounded, unbounded}},
    // 44, not 45, in the form; the start-up font rule gives all four value labels one size.
    {"lbE4", "QLabel", "0.000", 44, {250, 0}, {unbounded, unbounded}},
    {"lbWBandU", "QLabel", "V/m", 34, {0, 0}, {unbounded, unbounded}},
    {"lbE2U", "QLabel", "V/m", 34, {0, 0}, {unbounded, unbounded}},
    {"lbE3U", "QLabel", "V/m", 34, {0, 0}, {unbounded, unbounded}},
    {"lbE4U", "QLabel", "V/m", 34, {0, 0}, {unbounded, unbounded}},
    {"label", "QLabel", "GPS \n Connection", 10, {0, 0}, {100, 50}},
    {"pbGpsLed", "QPushButton", "", 12, {20, 20}, {20, 20}},
    {"gbLat", "QGroupBox", "Latitude", 12, {210, 70}, {unbounded, unbounded}},
    {"gbLong", "QGroupBox", "Longitude", 12, {210, 70}, {unbounded, unbounded}},
    {"gbBat", "QGroupBox", "Battery", 12, {210, 70}, {unbounded, unbounded}},
    {"lbLat", "QLabel", "0.0000", 17, {0, 0}, {unbounded, unbounded}},
    {"lbLong", "QLabel", "0.0000", 17, {0, 0}, {unbounded, unbounded}},
    {"lbBat", "QLabel", "0.0000", 17, {0, 0}, {unbounded, unbounded}},
    {"frame", "QFrame", "<no caption>", 12, {0, 120}, {unbounded, 180}},
    {"pbConnect", "QPushButton", "Connect", 12, {200, 40}, {unbounded, 60}},
    {"pbStart", "QPushButton", "Start", 12, {190, 40}, {unbounded, 60}},
    {"pbPause", "QPushButton", "Pause", 12, {190, 40}, {unbounded, 60}},
    {"pbStop", "QPushButton", "Stop", 12, {190, 40}, {unbounded, 60}},
    {"pbTime", "QPushButton", "Load system \ndate and time", 12, {190, 40}, {unbounded, unbounded}},
    {"pbEraseMemory", "QPushButton", "Delete Memory", 12, {200, 40}, {unbounded, 60}},
    {"pbExportData", "QPushButton", "Export data", 12, {200, 40}, {unbounded, 60}},
    {"pbExit", "QPushButton", "Exit", 12, {200, 40}, {unbounded, 60}},
    {"menubar", "QMenuBar", "<no caption>", 12, {0, 0}, {unbounded, unbounded}},
    {"statusbar", "QStatusBar", "<no caption>", 12, {0, 0}, {unbounded, unbounded}},
};

// One menu action as the form defines it. The name is what code looks it up by, the text is what
// is translated, and the two need not resemble each other.
struct ActionRow {
    const char* name;
    const char* text;
    bool checkable;
};

const ActionRow actionRows[] = {
    {"actionLimits", "Limits", false},
    {"actionSample_distance", "Sample distance", false},
    {"actionAlarm", "Alarm", true},
    {"actionRelease", "Release", false},
    {"actionSerial_number", "Serial number", false},
    {"actionProbe_calibration_date", "Probe calibration date", false},
    {"actionAbout", "About", false},
    {"actionMapNone", "None", true},
    {"actionMapOnline", "Online", true},
    {"actionMapMbTiles", "MBTiles file…", true},
    {"actionOpenSurvey", "Open survey…", false},
};

struct MenuRow {
    const char* name;
    const char* title;
    // In the notation of entryNames(): an action's object name, a submenu's menu name, or "-" for
    // a separator.
    QStringList entries;
};

const MenuRow menuRows[] = {
    {"menuFile", "Settings", {"actionLimits", "actionSample_distance", "actionAlarm"}},
    {"menuPrefernce", "Preferences", {"menuLanguages", "menuMap"}},
    // The language entries are added after this separator at start-up.
    {"menuLanguages", "Language", {"-"}},
    {"menuMap", "Map", {"actionMapNone", "actionMapOnline", "actionMapMbTiles"}},
    // The map pane's entry is put first at start-up.
    {"menuView", "View", {"actionOpenSurvey"}},
    {"menu", "?", {"menuInfo", "actionAbout"}},
    {"menuInfo", "Info", {"actionRelease", "actionSerial_number", "actionProbe_calibration_date"}},
};

TEST_F(ViewerUiForm, WindowHasItsNameSizeFontAndNoTitleYet) {
    EXPECT_EQ(window.objectName(), "ViewerUi");
    // The window is not shown here, so this is the size the form itself sets, before any layout
    // has adjusted it.
    EXPECT_EQ(window.size(), QSize(840, 686));
    EXPECT_EQ(window.font().pointSize(), 12);
    EXPECT_TRUE(window.windowTitle().isEmpty());
    // These three compare the objects installed in the main window with the form's pointers, so a
    // bar that exists but was not installed fails.
    EXPECT_EQ(window.centralWidget(), ui.centralwidget);
    EXPECT_EQ(window.menuBar(), ui.menubar);
    EXPECT_EQ(window.statusBar(), ui.statusbar);
}

// A missing widget is skipped with continue after as() has recorded the failure, so one run still
// reports on the remaining rows.
TEST_F(ViewerUiForm, WidgetsHaveTheirClassCaptionFontAndSizeLimits) {
    for (const WidgetRow& row : widgetRows) {
        SCOPED_TRACE(row.name);
        auto* widget = as<QWidget>(row.name);
        if (!widget)
            continue;
        // The meta-object gives the exact class, which the cast above does not check: putting a
        // subclass in place of a QLabel would pass as<QWidget>() and fail here.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(captionOf(widget), QString::fromUtf8(row.caption));
        EXPECT_EQ(widget->font().pointSize(), row.pointSize);
        EXPECT_EQ(widget->minimumSize(), row.minimum);
        EXPECT_EQ(widget->maximumSize(), row.maximum);
    }
}

TEST_F(ViewerUiForm, LabelAlignmentsAndTheWarningStyle) {
    const Qt::Alignment centred = Qt::AlignCenter;
    // In Qt, AlignTrailing has the same value as AlignRight, so this equals right plus vertically
    // centred. Values keep their right edge when the number of digits changes.
    const Qt::Alignment rightMiddle = Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter;
    for (const char* name : {"lbWband", "lbE2", "lbE3", "lbE4"})
        EXPECT_EQ(as<QLabel>(name)->alignment(), rightMiddle) << name;
    for (const char* name :
         {"lbWarning", "lbWBandU", "lbE2U", "lbE3U", "lbE4U", "label", "lbLat", "lbLong", "lbBat"})
        EXPECT_EQ(as<QLabel>(name)->alignment(), centred) << name;

    // lbSpeed takes the warning's font, bold included, but not its colours.
    EXPECT_TRUE(ui.lbWarning->font().bold());
    EXPECT_TRUE(ui.lbSpeed->font().bold());
    // A palette holds separate colours for the active, inactive and disabled states, so each is
    // checked. Red in the first two keeps the warning red when the window loses the focus;
    // disabled, it is grey.
    const QPalette warning = ui.lbWarning->palette();
    EXPECT_EQ(warning.color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(warning.color(QPalette::Inactive, QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(warning.color(QPalette::Disabled, QPalette::WindowText), QColor(190, 190, 190));
    EXPECT_NE(ui.lbSpeed->palette().color(QPalette::Active, QPalette::WindowText),
              QColor(255, 0, 0));

    EXPECT_EQ(ui.frame->frameShape(), QFrame::NoFrame);
    // Works together with the 20 by 20 limits in widgetRows: the lamp neither grows nor shrinks
    // with its row.
    EXPECT_EQ(ui.pbGpsLed->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(ui.pbGpsLed->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(ViewerUiForm, CentralLayoutStacksTheRowsInOrder) {
    auto* layout = as<QVBoxLayout>("verticalLayout");
    ASSERT_NE(layout, nullptr);
    // Finding the layout by name shows that it exists; this shows that it is the one installed on
    // the central widget, and not nested somewhere else.
    EXPECT_EQ(ui.centralwidget->layout(), layout);
    // The status strip under the buttons, then the form's six rows.
    EXPECT_EQ(itemNames(layout), QStringList({"lbLogNotice", "lbWarning", "lbSpeed", "gridLayout",
                                              "horizontalLayout", "frame", "frStatus"}));
    // Two rows, so the window keeps its width in either language: what is connected, the
    // recording and its blocks; the speed and the data's age.
    EXPECT_EQ(itemNames(as<QGridLayout>("gridLayout_status")),
              QStringList({"lbStripInstrument", "lbStripState", "lbStripBlocks", "lbStripSpeed",
                           "lbStripData"}));
    // A QLabel starts with Qt::AutoText, which guesses from the content whether a text is rich
    // text, so the plain format has to be set on each label that shows outside text.
    for (QLabel* strip :
         {ui.lbStripInstrument, ui.lbStripState, ui.lbStripBlocks, ui.lbStripSpeed, ui.lbStripData})
        EXPECT_EQ(strip->textFormat(), Qt::PlainText) << "an instrument's answer is never markup";
    // The log notice is a banner across the top: long paths wrap, and a path is never markup.
    EXPECT_TRUE(ui.lbLogNotice->wordWrap());
    EXPECT_EQ(ui.lbLogNotice->textFormat(), Qt::PlainText);
}

TEST_F(ViewerUiForm, BandBoxesSitInTheGridWithValueThenUnit) {
    auto* grid = as<QGridLayout>("gridLayout");
    ASSERT_NE(grid, nullptr);
    // One band's box, its expected grid cell and the two labels inside it. For gbE3 the test
    // expects row 1, column 0 and the inner list lbE3, lbE3U.
    struct Cell {
        const char* box;
        int row;
        int column;
        const char* value;
        const char* unit;
    };
    const Cell cells[] = {
        {"gbWBand", 0, 0, "lbWband", "lbWBandU"},
        {"gbE2", 0, 1, "lbE2", "lbE2U"},
        {"gbE3", 1, 0, "lbE3", "lbE3U"},
        {"gbE4", 1, 1, "lbE4", "lbE4U"},
    };
    // Rules out an extra item in the grid, which the loop below would not notice because it looks
    // up just the four boxes.
    EXPECT_EQ(grid->count(), 4);
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.box);
        auto* box = as<QGroupBox>(cell.box);
        ASSERT_NE(box, nullptr);
        const int index = grid->indexOf(box);
        // indexOf() answers -1 for a widget that is not in this grid, so the test stops here
        // before using the index.
        ASSERT_GE(index, 0);
        // Start values that no expected cell has, so an output that getItemPosition() did not fill
        // in fails the comparison.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, cell.row);
        EXPECT_EQ(column, cell.column);
        EXPECT_EQ(rowSpan, 1);
        EXPECT_EQ(columnSpan, 1);

        // Reached through the box and not by name. The cast gives null both for a missing layout
        // and for one of another kind, and the assertion after it covers both.
        auto* inner = qobject_cast<QHBoxLayout*>(box->layout());
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->spacing(), 6);
        EXPECT_EQ(inner->contentsMargins(), QMargins(9, 9, 9, 9));
        EXPECT_EQ(itemNames(inner), QStringList({cell.value, cell.unit}));
    }
}

TEST_F(ViewerUiForm, GpsLampAndPositionBoxesShareOneRow) {
    auto* row = as<QHBoxLayout>("horizontalLayout");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(itemNames(row), QStringList({"verticalLayout_41", "gbLat", "gbLong", "gbBat"}));

    auto* lamp = as<QVBoxLayout>("verticalLayout_41");
    ASSERT_NE(lamp, nullptr);
    // Fatal, because itemAt() returns null beyond the last item and the next lines dereference its
    // result.
    ASSERT_EQ(lamp->count(), 2);
    EXPECT_EQ(lamp->itemAt(0)->widget(), ui.label);
    QLayout* ledRow = lamp->itemAt(1)->layout();
    // The LED's row is taken by position. If the second item were a widget, layout() would be null
    // and the cast would fail here, before itemNames() uses the pointer.
    ASSERT_TRUE(qobject_cast<QHBoxLayout*>(ledRow));
    EXPECT_EQ(itemNames(ledRow), QStringList({"pbGpsLed"}));

    const std::pair<const char*, const char*> boxes[] = {
        {"gbLat", "lbLat"}, {"gbLong", "lbLong"}, {"gbBat", "lbBat"}};
    for (const auto& [box, label] : boxes) {
        SCOPED_TRACE(box);
        QLayout* inner = as<QGroupBox>(box)->layout();
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(inner->contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(itemNames(inner), QStringList({label}));
    }
}

TEST_F(ViewerUiForm, ButtonFrameHoldsConnectAndTwoButtonRows) {
    auto* column = as<QVBoxLayout>("verticalLayout_2");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(ui.frame->layout(), column);
    EXPECT_EQ(itemNames(column),
              QStringList({"pbConnect", "horizontalLayout_9", "horizontalLayout_10"}));

    const std::pair<const char*, QStringList> rows[] = {
        {"horizontalLayout_9", {"pbStart", "pbPause", "pbStop", "pbTime"}},
        {"horizontalLayout_10", {"pbEraseMemory", "pbExportData", "pbExit"}},
    };
    for (const auto& [name, buttons] : rows) {
        SCOPED_TRACE(name);
        auto* row = as<QHBoxLayout>(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->spacing(), 6);
        // Just the vertical margins are fixed by this test; the left and right ones may change
        // without failing it.
        const QMargins margins = row->contentsMargins();
        EXPECT_EQ(margins.top(), 5);
        EXPECT_EQ(margins.bottom(), 5);
        EXPECT_EQ(itemNames(row), buttons);
    }
}

TEST_F(ViewerUiForm, ActionsHaveTheirTextsAndOnlyAlarmAndTheMapChoicesAreCheckable) {
    for (const ActionRow& row : actionRows) {
        SCOPED_TRACE(row.name);
        auto* action = as<QAction>(row.name);
        if (!action)
            continue;
        EXPECT_EQ(action->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(action->isCheckable(), row.checkable);
        // Holds for the checkable actions too: the form checks neither the alarm nor one of the
        // three map choices, so a starting choice has to be set by code.
        EXPECT_FALSE(action->isChecked());
    }
}

TEST_F(ViewerUiForm, MenusHoldTheirEntriesInOrder) {
    // The menu bar's entries are submenus, so entryNames() reads their menu names. Names and
    // titles differ: menuFile carries the title "Settings".
    EXPECT_EQ(entryNames(ui.menubar->actions()),
              QStringList({"menuFile", "menuPrefernce", "menuView", "menu"}));
    for (const MenuRow& row : menuRows) {
        SCOPED_TRACE(row.name);
        auto* menu = as<QMenu>(row.name);
        if (!menu)
            continue;
        EXPECT_EQ(menu->title(), QString::fromUtf8(row.title));
        EXPECT_EQ(entryNames(menu->actions()), row.entries);
    }
}

// Tags every text asked for in the window's context, so a caption that was left out of
// translation (or put in another context) shows up untagged.
class TaggingTranslator : public QTranslator {
public:
    // A QTranslator with no file loaded reports itself empty, and installTranslator() returns
    // false for an empty one. This one makes its texts in translate(), so it has to say that it
    // has some.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        // A null string means "no translation here", so Qt goes on and finally shows the source
        // text. A caption in a foreign context therefore appears without brackets.
        if (qstrcmp(context, "ViewerUi") != 0)
            return QString();
        return QStringLiteral("[") + QString::fromUtf8(sourceText) + QStringLiteral("]");
    }
};

TEST_F(ViewerUiForm, EveryCaptionIsTranslatedInTheWindowContext) {
    TaggingTranslator translator;
    // Installing the translator does not change texts already set, and the plain QMainWindow has
    // no code that reacts to a language change, so the test calls retranslateUi() itself.
    QCoreApplication::installTranslator(&translator);
    ui.retranslateUi(&window);
    // The widgets keep the tagged strings they were given, so the checks below still see the
    // brackets. Removed at this point, the translator no longer affects the second retranslateUi()
    // call.
    QCoreApplication::removeTranslator(&translator);

    auto expectTagged = [](const QObject* object, const char* source) {
        const QString text = QString::fromUtf8(source);
        // "Connect" must read "[Connect]". An empty caption must stay empty: the translator would
        // turn it into "[]" if the form asked for its translation.
        const QString expected = text.isEmpty() ? text : "[" + text + "]";
        EXPECT_EQ(captionOf(object), expected) << object->objectName().toStdString();
    };
    for (const WidgetRow& row : widgetRows) {
        // Rows with the marker have no caption to tag; captionOf() would return the marker without
        // brackets and the comparison would fail.
        if (qstrcmp(row.caption, "<no caption>") != 0)
            expectTagged(object(row.name), row.caption);
    }
    for (const ActionRow& row : actionRows)
        expectTagged(object(row.name), row.text);
    for (const MenuRow& row : menuRows)
        expectTagged(object(row.name), row.title);
    // Retranslating must not give the window a title either; the form leaves it empty, as the
    // first test also expects.
    EXPECT_TRUE(window.windowTitle().isEmpty());

    // Retranslating puts the form's own texts back, as the language switch expects.
    ui.lbWBandU->setText(QStringLiteral("mW/m\u00b2"));
    ui.retranslateUi(&window);
    // The unit set a moment ago is overwritten, so code that changes such a label at run time has
    // to set its text again after each retranslateUi(). The result is "V/m" and not "[V/m]"
    // because the translator is gone.
    EXPECT_EQ(ui.lbWBandU->text(), "V/m");
}

} // namespace
