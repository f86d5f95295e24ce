// The main window's controls and popup menu: places, sizes, texts, tab order.
#include "qt/qt_utf8.h"
#include "shell/qt/main_form.h"
#include "shell/qt/status_log.h"
#include "shell/qt/traffic_picture.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <limits>

namespace tevrin {

namespace {

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    if (!text.isEmpty())
        label->adjustSize();
    return label;
}

} // namespace

QLineEdit* TMainForm::makeEdit(SettingsView::Edit edit, int left, int top, int width, int height,
                               const QString& accessibleName)
{
    // Made empty, and given its text after: a QLineEdit lays out the text it
    // is made with in the application's font, before it takes its parent's,
    // and that would shape text the window never draws.
    auto* box = new QLineEdit(this);
    // No limit of its own (Qt's default cuts at 32767): what is stored or
    // pasted must come back out unchanged.
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setGeometry(left, top, width, height);
    box->setAccessibleName(accessibleName);
    box->setText(toQString(controller_.texts().edit(edit)));
    return box;
}

void TMainForm::buildControls()
{
    Label1 = makeLabel(this, QStringLiteral("Webpage"), 13, 12, 47, 13);
    EditWeb = makeEdit(SettingsView::Edit::Web, 64, 10, 197, 19, QStringLiteral("Webpage"));
    Label2 = makeLabel(this, QStringLiteral("Expect data"), 266, 12, 57, 13);
    EditByteCheck =
        makeEdit(SettingsView::Edit::ByteCheck, 328, 10, 30, 19, QStringLiteral("Expect data"));
    Label3 = makeLabel(this, QStringLiteral("Kb within last"), 361, 12, 62, 13);
    EditInterval =
        makeEdit(SettingsView::Edit::Interval, 428, 10, 30, 19, QStringLiteral("Kb within last"));
    Label4 = makeLabel(this, QStringLiteral("seconds"), 462, 12, 40, 13);
    cbHangUp = new QCheckBox(QStringLiteral("Auto disconnect modem after"), this);
    cbHangUp->setGeometry(13, 46, 164, 15);
    EditHangUp = makeEdit(SettingsView::Edit::HangUp, 174, 44, 30, 19,
                          QStringLiteral("Auto disconnect modem after"));
    Label5 = makeLabel(this, QStringLiteral("minutes"), 208, 46, 36, 13);

    Label1->setBuddy(EditWeb);
    Label2->setBuddy(EditByteCheck);
    Label3->setBuddy(EditInterval);

    const MainFormTexts& texts = controller_.texts();
    GroupBox = new FiguresBox(toQString(texts.groupBoxCaption), this);
    GroupBox->setGeometry(11, 82, 377, 73);
    LabelExpectData = makeLabel(GroupBox, toQString(texts.labelExpectData), 30, 22, 82, 13);
    LabelCurrentData = makeLabel(GroupBox, toQString(texts.labelCurrentData), 30, 44, 83, 13);
    LabelExpectBandwidth =
        makeLabel(GroupBox, toQString(texts.labelExpectBandwidth), 170, 22, 109, 13);
    LabelCurrentBandwidth =
        makeLabel(GroupBox, toQString(texts.labelCurrentBandwidth), 170, 44, 110, 13);

    ButtonTest = new QPushButton(QStringLiteral("Test"), this);
    ButtonTest->setGeometry(402, 95, 100, 22);
    ButtonEnable = new QPushButton(toQString(texts.buttonEnableCaption), this);
    ButtonEnable->setGeometry(402, 126, 100, 22);
    for (QPushButton* button : {ButtonTest, ButtonEnable})
        button->setAutoDefault(false);

    DataLog = new StatusLog(&logLines_, this);
    DataLog->setGeometry(11, 168, 492, 102);
    DataLog->setAccessibleName(QStringLiteral("Status log"));
    DataWeb = new PlainTextView(this);
    DataWeb->setGeometry(11, 282, 492, 103);
    DataWeb->setAccessibleName(QStringLiteral("Last fetched page"));

    // Tab order: the switch first, then the boxes and buttons left to right.
    QWidget::setTabOrder(ButtonEnable, EditWeb);
    QWidget::setTabOrder(EditWeb, EditByteCheck);
    QWidget::setTabOrder(EditByteCheck, EditInterval);
    QWidget::setTabOrder(EditInterval, cbHangUp);
    QWidget::setTabOrder(cbHangUp, EditHangUp);
    QWidget::setTabOrder(EditHangUp, ButtonTest);
    ButtonEnable->setFocus();
}

void TMainForm::buildMenu()
{
    PopupMenu = new QMenu(this);
    const auto add = [this](const QString& caption, bool checkable) {
        QAction* action = PopupMenu->addAction(caption);
        action->setCheckable(checkable);
        return action;
    };
    MenuShowWindow = add(QStringLiteral("Show Window"), false);
    QFont bold = MenuShowWindow->font();
    bold.setBold(true);
    MenuShowWindow->setFont(bold);
    PopupMenu->setDefaultAction(MenuShowWindow);
    MenuTraffic = add(QStringLiteral("Traffic..."), false);
    MenuStartMinimized = add(QStringLiteral("Start Minimized"), true);
    MenuLoadOnStartup = add(QStringLiteral("Load on Startup"), true);
    MenuHangUp = add(QStringLiteral("Auto Disconnect"), true);
    MenuTevrin = add(QStringLiteral("Tevrin..."), true);
    MenuNotify = add(QStringLiteral("Notify"), true);
    PopupMenu->addSeparator();
    MenuAboutQuillon = add(QStringLiteral("About Tevrin"), false);
    PopupMenu->addSeparator();
    MenuExit = add(QStringLiteral("Exit..."), false);
}

} // namespace tevrin
