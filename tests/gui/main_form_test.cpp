// The main window as created: controls, texts, order, start-up log.
#include "main_form_fixture.h"
#include "shell/qt/tray_icon.h"
#include "unit/http/loopback_server.h"
#include "unit/http/qt_printers.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <deque>

namespace tevrin::test {
namespace {

// The text a control shows: a label's, an edit box's, a button's, a group's
// caption or a view's whole text.
QString controlText(const QWidget* widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(widget))
        return box->title();
    if (const auto* view = qobject_cast<const QPlainTextEdit*>(widget))
        return view->toPlainText();
    // Any other kind of widget, and a null pointer too, gives an empty string.
    return {};
}

// One expected control. The geometry is relative to the control's parent, as QWidget::pos()
// reports it, so the labels placed at 30,22 and 170,22 are not in window coordinates. For labels
// only the top left corner is compared; their width and height here are not used.
struct ControlRow {
    const char* name;
    QRect geometry;
    const char* text; // nullptr: not checked here
};

TEST_F(MainFormTest, ControlsStandWhereTheyBelongWithTheirTexts)
{
    TMainForm& f = create();
    // The texts are those of a window with an empty hive, so they also pin the default settings.
    // The figures follow from the boxes: 80 Kb within 300 seconds gives 80 / 300 = 0.27 Kb/s
    // expected.
    const std::vector<std::pair<QWidget*, ControlRow>> rows = {
        {f.Label1, {"Label1", {13, 12, 47, 13}, "Webpage"}},
        {f.EditWeb, {"EditWeb", {64, 10, 197, 19}, "http://example.com/"}},
        {f.Label2, {"Label2", {266, 12, 57, 13}, "Expect data"}},
        {f.EditByteCheck, {"EditByteCheck", {328, 10, 30, 19}, "80"}},
        {f.Label3, {"Label3", {361, 12, 62, 13}, "Kb within last"}},
        {f.EditInterval, {"EditInterval", {428, 10, 30, 19}, "300"}},
        {f.Label4, {"Label4", {462, 12, 40, 13}, "seconds"}},
        {f.cbHangUp, {"cbHangUp", {13, 46, 164, 15}, "Auto disconnect modem after"}},
        {f.EditHangUp, {"EditHangUp", {174, 44, 30, 19}, "298"}},
        {f.Label5, {"Label5", {208, 46, 36, 13}, "minutes"}},
        {f.GroupBox, {"GroupBox", {11, 82, 377, 73}, " Last 300 seconds "}},
        {f.LabelExpectData, {"LabelExpectData", {30, 22, 82, 13}, "Expect data 80 Kb"}},
        {f.LabelCurrentData, {"LabelCurrentData", {30, 44, 83, 13}, "Current data 0.00 Kb"}},
        {f.LabelExpectBandwidth,
         {"LabelExpectBandwidth", {170, 22, 109, 13}, "Expect bandwidth average 0.27 Kb/s"}},
        {f.LabelCurrentBandwidth,
         {"LabelCurrentBandwidth", {170, 44, 110, 13}, "Current bandwidth average 0.00 Kb/s"}},
        {f.ButtonTest, {"ButtonTest", {402, 95, 100, 22}, "Test"}},
        {f.ButtonEnable, {"ButtonEnable", {402, 126, 100, 22}, "Enable"}},
        {f.DataLog, {"DataLog", {11, 168, 492, 102}, nullptr}},
        {f.DataWeb, {"DataWeb", {11, 282, 492, 103}, ""}},
    };
    for (const auto& [widget, row] : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(widget->pos(), row.geometry.topLeft());
        // Labels size themselves to their text; everything else has its exact size.
        if (qobject_cast<QLabel*>(widget))
            EXPECT_EQ(widget->size(), widget->sizeHint());
        else
            EXPECT_EQ(widget->size(), row.geometry.size());
        // The null of DataLog skips the text check, while the empty string of DataWeb does demand
        // an empty view.
        if (!row.text)
            continue;
        EXPECT_EQ(controlText(widget), QString::fromUtf8(row.text));
    }
}

// Each control of the window as one line: its place and size, its text with
// the times taken out, its mark, whether it holds the focus, and a view's caret.
QStringList shownControls(const TMainForm& f)
{
    // Matches a time at the start of every line, not just of the whole text, so a log with several
    // lines loses all its times. "1/2/2030 3:04:05 PM - Received" becomes "<time> - Received", and
    // lines written at different moments compare equal.
    static const QRegularExpression time(QStringLiteral("^[0-9/: APM]+ - "),
                                         QRegularExpression::MultilineOption);
    // The pointers are followed below without a check, so the window must have been shown once
    // before this function is called.
    const std::pair<const char*, const QWidget*> controls[] = {
        {"Label1", f.Label1},
        {"EditWeb", f.EditWeb},
        {"Label2", f.Label2},
        {"EditByteCheck", f.EditByteCheck},
        {"Label3", f.Label3},
        {"EditInterval", f.EditInterval},
        {"Label4", f.Label4},
        {"cbHangUp", f.cbHangUp},
        {"EditHangUp", f.EditHangUp},
        {"Label5", f.Label5},
        {"GroupBox", f.GroupBox},
        {"LabelExpectData", f.LabelExpectData},
        {"LabelCurrentData", f.LabelCurrentData},
        {"LabelExpectBandwidth", f.LabelExpectBandwidth},
        {"LabelCurrentBandwidth", f.LabelCurrentBandwidth},
        {"ButtonTest", f.ButtonTest},
        {"ButtonEnable", f.ButtonEnable},
        {"DataLog", f.DataLog},
        {"DataWeb", f.DataWeb},
    };
    QStringList out;
    for (const auto& [name, w] : controls) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const auto* view = qobject_cast<const QPlainTextEdit*>(w);
        QString text = controlText(w);
        text.replace(time, QStringLiteral("<time> - "));
        // Put together piece by piece: a text may hold a % of its own.
        QString line = QStringLiteral("%1 %2,%3 %4x%5 [")
                           .arg(QString::fromUtf8(name))
                           .arg(w->x())
                           .arg(w->y())
                           .arg(w->width())
                           .arg(w->height()) +
                       text + QLatin1Char(']');
        if (button && button->isChecked())
            line += QStringLiteral(" checked");
        // Asks the window which child holds its focus instead of asking the control, since
        // hasFocus() would also need the window to be the active one.
        if (f.focusWidget() == w)
            line += QStringLiteral(" focus");
        if (view)
            line += QStringLiteral(" caret %1").arg(view->textCursor().position());
        out << line;
    }
    return out;
}

// A window that starts in the tray makes no controls until it first shows;
// then they show what they would have shown had they been there from the
// start: the stored settings, the marks and the switch set from the tray,
// the figures of the ticks, the log and the page fetched meanwhile.
TEST_F(MainFormTest, ControlsMadeAtTheFirstShowShowAllThatCameBefore)
{
    LoopbackServer server(
        {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello"});
    // Each number differs from the default (64 for 80, 120 for 300, 77 for 298), so a window that
    // ignored the stored settings would not pass.
    writeHive("Windows Registry Editor Version 5.00\r\n\r\n"
              "[HKEY_CURRENT_USER\\Software\\Garrund Software\\Tevrin\\Option]\r\n"
              "\"Web\"=\"" +
              server.url().toUtf8() +
              "\"\r\n\"ByteCheck\"=\"64\"\r\n\"Interval\"=\"120\"\r\n"
              "\"Disconnect\"=\"77\"\r\n");
    // Added once for both rounds. The connection's counters and nowMs_ run on from the first round
    // into the second, so the final comparison holds only if a window's figures do not depend on
    // traffic from before it was made.
    dialup_.addConnection({.handle = 7});
    // Indexed by fromTheStart: seen[1] is the window shown at once, seen[0] the one shown late.
    QStringList seen[2];
    for (const bool fromTheStart : {true, false}) {
        SCOPED_TRACE(fromTheStart ? "made at the start" : "made at the first show");
        // create() cannot be used here because the window it returns is already visible. The
        // start-up steps are called one by one instead, with show() before them in one round and
        // after them in the other.
        form_ = std::make_unique<TMainForm>(platform_, hook_);
        TMainForm& f = *form_;
        if (fromTheStart)
            f.show();
        f.controller().LoadSettings();
        f.traffic().InitTrafficWindow();
        f.keepAlive().ShowSwitchState();
        f.MenuHangUp->trigger();
        f.TimerStatusTimer();
        dialup_.addTraffic(7, 1'000, 250'000);
        nowMs_ += 1'000;
        f.TimerStatusTimer();
        f.keepAlive().ButtonTestClick();
        // The wait runs the event loop, which lets the reply arrive; the page and its log line
        // must be there before the late window shows.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !http_.Busy(); }, 10'000));
        // Has to be checked before the switch is triggered, because switching puts a tip of its
        // own in the tray.
        ASSERT_TRUE(f.Tray->Hint().contains("Received")) << f.Tray->Hint().toStdString();
        f.MenuTevrin->trigger();
        // The control pointers stay null until the first show, which is how the test knows that
        // the late round really is late.
        EXPECT_EQ(f.DataLog != nullptr, fromTheStart);
        // Nor is a line laid out for a log nobody sees.
        EXPECT_EQ(f.logLines().findChild<QAbstractTextDocumentLayout*>() != nullptr, fromTheStart);
        f.show();
        // Both rounds are read at the same point, after show(), when the controls exist in either
        // case.
        seen[fromTheStart] = shownControls(f);
    }
    EXPECT_EQ(seen[false], seen[true]);
    // What they show is what came, not what both would show for nothing.
    EXPECT_EQ(seen[false].join('\n').count(QStringLiteral("<time> - Received: 5 bytes")), 1)
        << seen[false].join('\n').toStdString();
    // Spot checks on the late window, one for each source: stored settings, the switch and the
    // mark set from the menu, and the fetched page, whose view begins with the headers.
    for (const QString& shown :
         {QStringLiteral("EditWeb 64,10 197x19 [%1]").arg(server.url()),
          QStringLiteral("EditByteCheck 328,10 30x19 [64]"),
          QStringLiteral("ButtonEnable 402,126 100x22 [Disable] focus"),
          QStringLiteral("cbHangUp 13,46 164x15 [Auto disconnect modem after] checked"),
          QStringLiteral("DataWeb 11,282 492x103 [Content-Type: text/plain")})
        EXPECT_TRUE(seen[false].join('\n').contains(shown)) << shown.toStdString();
}

TEST_F(MainFormTest, WindowIsFixedSizeWithoutMaximiseAndUsesTheSmallFont)
{
    TMainForm& f = create();
    EXPECT_EQ(f.size(), QSize(515, 396));
    // Equal limits are what keep the window from being resized.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tevrin"));
    EXPECT_EQ(f.font().pixelSize(), 11);
    EXPECT_FALSE(f.windowIcon().isNull());
    // The element type is spelled out so that both pointers convert to QPlainTextEdit.
    for (QPlainTextEdit* view : std::initializer_list<QPlainTextEdit*>{f.DataLog, f.DataWeb}) {
        EXPECT_TRUE(view->isReadOnly());
        EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(view->document()->defaultTextOption().wrapMode(),
                  QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The text is drawn in the window's font.
        EXPECT_EQ(view->document()->defaultFont(), f.font());
        // The views can still take the focus by other means; only the Tab key must pass them by.
        EXPECT_FALSE(view->focusPolicy() & Qt::TabFocus);
    }
    EXPECT_EQ(f.Label1->buddy(), f.EditWeb);
}

TEST_F(MainFormTest, FocusStartsOnTheSwitchAndTabNeverEntersTheLogOrPage)
{
    TMainForm& f = create();
    f.activateWindow();
    // Activation may arrive as an event, so pending events are handled before the focus is read.
    QApplication::processEvents();
    EXPECT_EQ(f.focusWidget(), f.ButtonEnable);

    std::vector<QWidget*> chain;
    QWidget* w = f.ButtonEnable;
    // Walks Qt's focus chain as the Tab key would. The chain is a ring that also holds labels,
    // views and the group box, so the inner loop steps on until it meets a visible control that
    // accepts Tab. After the seventh control is stored it steps once more, which must lead back to
    // the switch; an eighth stop would leave w elsewhere.
    for (int i = 0; i < 7; ++i) {
        chain.push_back(w);
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(&f));
    }
    const std::vector<QWidget*> expected = {f.ButtonEnable, f.EditWeb,  f.EditByteCheck,
                                            f.EditInterval, f.cbHangUp, f.EditHangUp,
                                            f.ButtonTest};
    EXPECT_EQ(chain, expected);
    EXPECT_EQ(w, f.ButtonEnable) << "the chain closes on the switch";
}

// TimerStatus runs every second where the tick's start found both roles, and
// stays off where it did not; the banner reaches the log either way.
TEST_F(MainFormTest, TheStatusTimerRunsEverySecondOnlyWhereTheTickStarted)
{
    struct Row {
        const char* what;
        bool installed;
        // Empty means that nothing is scripted and the fake starts in its own way.
        std::deque<FakeDialUp::StartResult> starts;
        bool runs;
    };
    // The third row has pppd installed like the second and differs only in its scripted starts, so
    // it shows that an installed pppd alone does not set the timer going.
    const Row rows[] = {
        {"no pppd", false, {}, false},
        {"pppd and statistics", true, {}, true},
        {"no statistics",
         true,
         {{false, std::string()}, {false, "Cannot read /sys/class/net"}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The window of the row before goes first, so that it never sees the fake being replaced
        // beneath it.
        form_.reset();
        // Assigned in place: platform_ keeps pointing at the same object, while the script and the
        // installed flag of the last row are gone.
        dialup_ = FakeDialUp();
        dialup_.setInstalled(row.installed);
        if (!row.starts.empty())
            dialup_.scriptStarts(row.starts);
        TMainForm& f = create();
        EXPECT_EQ(f.TimerStatus->isActive(), row.runs);
        if (row.runs) {
            EXPECT_EQ(f.TimerStatus->interval(), 1000);
        }
        // The log lists its newest line first, so last() is the oldest one, and the banner must
        // come before whatever else start-up reports.
        EXPECT_EQ(log().last(), TMainForm::Banner);
    }
}

TEST_F(MainFormTest, MenuHasItsElevenItemsInOrderWithShowWindowAsDefault)
{
    TMainForm& f = create();
    QStringList captions;
    QList<bool> checkable;
    // Both lists get one entry per action, separators included, so the same index means the same
    // item in each: entries 2 to 6, from "Start Minimized" to "Notify", are the checkable ones.
    for (QAction* a : f.PopupMenu->actions()) {
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
        checkable << a->isCheckable();
    }
    EXPECT_EQ(captions, (QStringList{"Show Window", "Traffic...", "Start Minimized",
                                     "Load on Startup", "Auto Disconnect", "Tevrin...", "Notify",
                                     "-", "About Tevrin", "-", "Exit..."}));
    EXPECT_EQ(checkable, (QList<bool>{false, false, true, true, true, true, true, false, false,
                                      false, false}));
    EXPECT_EQ(f.PopupMenu->defaultAction(), f.MenuShowWindow);
    EXPECT_TRUE(f.MenuShowWindow->font().bold());
    // With an empty hive no mark is stored, so every checkable item starts unchecked.
    for (QAction* a :
         {f.MenuStartMinimized, f.MenuLoadOnStartup, f.MenuHangUp, f.MenuTevrin, f.MenuNotify})
        EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
}

} // namespace
} // namespace tevrin::test
