// The "+" and "-" buttons through the real window: what a step reads, writes, sends and paints,
// in which order, and what a failure leaves behind.
#include "modal_boxes.h"
#include "number_conversion.h"
#include "window_rig.h"

#include <QClipboard>
#include <QtTest>

namespace {

QStringList texts(const WindowControls &ui)
{
    return {ui.redLevelEdit->text(), ui.greenLevelEdit->text(), ui.blueLevelEdit->text()};
}

Button *stepButton(MainWindow &window, const QString &name)
{
    return window.findChild<Button *>(name);
}

} // namespace

class TestChannelSteps : public QObject
{
    Q_OBJECT

private slots:
    void init() { QLocale::setDefault(QLocale::c()); }
    void redClimbsToTwoHundredFifty();
    void afterWhiteOnlyDownSteps();
    void typedValues_data();
    void typedValues();
    void decimalSeparatorOfTheRegion();
    void rejectedTextEndsTheStepBeforeAnything_data();
    void rejectedTextEndsTheStepBeforeAnything();
    void failedSendLeavesNewTextsAndTheOldPanel();
    void pastedTextOfAnyLengthIsReadWhole();
};

void TestChannelSteps::redClimbsToTwoHundredFifty()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    for (int press = 0; press < 50; ++press)
        ui.redUpButton->click();
    QCOMPARE(texts(ui), (QStringList {"250", "0", "0"}));
    QCOMPARE(rig.board.takeBytes(), QByteArray("111").repeated(50));
    QCOMPARE(ui.mixPanel->color(), QColor(250, 0, 0));

    ui.redUpButton->click(); // the 51st sends nothing
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(texts(ui), (QStringList {"250", "0", "0"}));
    QCOMPARE(ui.mixPanel->color(), QColor(250, 0, 0));
}

void TestChannelSteps::afterWhiteOnlyDownSteps()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.presetWhiteButton->click();
    rig.board.takeBytes();
    for (Button *up : {ui.redUpButton, ui.greenUpButton, ui.blueUpButton})
        up->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::white));

    ui.greenLevelEdit->setText(" 255.0 "); // rewritten in plain window by the red step
    ui.redDownButton->click();
    QCOMPARE(texts(ui), (QStringList {"250", "255", "255"}));
    QCOMPARE(rig.board.takeBytes(), QByteArray("444"));
    QCOMPARE(ui.mixPanel->color(), QColor(250, 255, 255));
}

void TestChannelSteps::typedValues_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QColor>("panel");

    QTest::newRow("3, red down") << QStringList {"3", "0", "0"} << "redDownButton"
                                 << QStringList {"3", "0", "0"} << QByteArray() << QColor(3, 0, 0);
    QTest::newRow("5, red down") << QStringList {"5", "0", "0"} << "redDownButton"
                                 << QStringList {"0", "0", "0"} << QByteArray("444")
                                 << QColor(0, 0, 0);
    QTest::newRow("245, red up") << QStringList {"245", "0", "0"} << "redUpButton"
                                 << QStringList {"250", "0", "0"} << QByteArray("111")
                                 << QColor(250, 0, 0);
    QTest::newRow("246, red up") << QStringList {"246", "0", "0"} << "redUpButton"
                                 << QStringList {"246", "0", "0"} << QByteArray()
                                 << QColor(246, 0, 0);
    QTest::newRow("300, red up") << QStringList {"300", "0", "0"} << "redUpButton"
                                 << QStringList {"300", "0", "0"} << QByteArray()
                                 << QColor(44, 0, 0);
    // A step that goes nowhere rewrites nothing: " 12.7 " would become "12".
    QTest::newRow("246, red up, 12.7 in green")
        << QStringList {"246", " 12.7 ", "0"} << "redUpButton" << QStringList {"246", " 12.7 ", "0"}
        << QByteArray() << QColor(246, 12, 0);
    QTest::newRow("3, green down, 12.7 in blue")
        << QStringList {"0", "3", " 12.7 "} << "greenDownButton" << QStringList {"0", "3", " 12.7 "}
        << QByteArray() << QColor(0, 3, 12);
    QTest::newRow("300, red down")
        << QStringList {"300", "0", "0"} << "redDownButton" << QStringList {"295", "0", "0"}
        << QByteArray("444") << QColor(39, 0, 0);
    QTest::newRow("-20, red up") << QStringList {"-20", "0", "0"} << "redUpButton"
                                 << QStringList {"-15", "0", "0"} << QByteArray("111")
                                 << QColor(241, 0, 0);
    QTest::newRow("-20, red down")
        << QStringList {"-20", "0", "0"} << "redDownButton" << QStringList {"-20", "0", "0"}
        << QByteArray() << QColor(236, 0, 0);
    QTest::newRow("7.9 read by a green step")
        << QStringList {"7.9", "0", "-4.9"} << "greenUpButton" << QStringList {"7", "5", "-4"}
        << QByteArray("222") << QColor(7, 5, 252);
    QTest::newRow("blue down from 100")
        << QStringList {"1e2", " 42 ", "+7"} << "blueDownButton" << QStringList {"100", "42", "2"}
        << QByteArray("666") << QColor(100, 42, 2);
    QTest::newRow("green down") << QStringList {"0", "10", "0"} << "greenDownButton"
                                << QStringList {"0", "5", "0"} << QByteArray("555")
                                << QColor(0, 5, 0);
    QTest::newRow("blue up") << QStringList {"0", "0", "."} << "blueUpButton"
                             << QStringList {"0", "0", "5"} << QByteArray("333") << QColor(0, 0, 5);
}

void TestChannelSteps::typedValues()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, after);
    QFETCH(QByteArray, sent);
    QFETCH(QColor, panel);
    WindowRig rig;
    MainWindow &window = *rig.window;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.redLevelEdit->setText(typed[0]);
    ui.greenLevelEdit->setText(typed[1]);
    ui.blueLevelEdit->setText(typed[2]);
    stepButton(window, button)->click();
    QCOMPARE(texts(ui), after);
    QCOMPARE(rig.board.takeBytes(), sent);
    QCOMPARE(ui.mixPanel->color(), panel);
}

void TestChannelSteps::decimalSeparatorOfTheRegion()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); // "12,5" is 12.5 there
    ModalBoxes boxes;
    ui.redLevelEdit->setText("12,5");
    ui.greenUpButton->click();
    QCOMPARE(texts(ui), (QStringList {"12", "5", "0"}));

    ui.redLevelEdit->setText("12.5");
    ui.greenUpButton->click();
    QCOMPARE(boxes.texts(), QStringList {"'12.5' is not a valid floating point value."});
}

void TestChannelSteps::rejectedTextEndsTheStepBeforeAnything_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty blue fails a red step")
        << QStringList {"10", "20", ""} << "'' is not a valid floating point value.";
    QTest::newRow("the first rejected text is named")
        << QStringList {"abc", "", "x"} << "'abc' is not a valid floating point value.";
    QTest::newRow("spaces are kept in the message")
        << QStringList {"0", " 4 2 ", "0"} << "' 4 2 ' is not a valid floating point value.";
    QTest::newRow("tab") << QStringList {"0", "0", "\t5"}
                         << "'\t5' is not a valid floating point value.";
}

void TestChannelSteps::rejectedTextEndsTheStepBeforeAnything()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.presetRedButton->click(); // panel red
    rig.board.takeBytes();
    ui.redLevelEdit->setText(typed[0]);
    ui.greenLevelEdit->setText(typed[1]);
    ui.blueLevelEdit->setText(typed[2]);
    ModalBoxes boxes;
    ui.redUpButton->click();
    QCOMPARE(boxes.texts(), QStringList {message});
    QCOMPARE(texts(ui), typed);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(ui.mixPanel->color(), QColor(Qt::red));
}

void TestChannelSteps::failedSendLeavesNewTextsAndTheOldPanel()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.presetGreenButton->click(); // panel lime, "0" "255" "0"
    rig.board.unplug();
    ModalBoxes boxes;
    ui.redUpButton->click();
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(boxes.texts().first().startsWith("WriteFile function failed (win error code: "));
    QCOMPARE(texts(ui), (QStringList {"5", "255", "0"}));
    QCOMPARE(ui.mixPanel->color(), QColor(0, 255, 0));
}

// Qt cuts a box's text at 32,767 characters by default; a level box keeps it whole, so the
// "5" at the end of 40,000 zeros is read, not dropped.
void TestChannelSteps::pastedTextOfAnyLengthIsReadWhole()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    const QString pasted = QString(40000, u'0') + u'5';
    for (QLineEdit *box : {ui.redLevelEdit, ui.greenLevelEdit, ui.blueLevelEdit}) {
        QApplication::clipboard()->setText(pasted);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text().size(), pasted.size());
    }
    ui.redUpButton->click();
    QCOMPARE(texts(ui), (QStringList {"10", "5", "5"}));
    QCOMPARE(rig.board.takeBytes(), QByteArray("111"));
}

QTEST_MAIN(TestChannelSteps)
#include "tst_channel_steps.moc"
