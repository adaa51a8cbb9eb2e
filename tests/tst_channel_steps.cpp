// The "+" and "-" buttons through the real window: what a step reads, writes, sends and paints,
// in which order, and what a failure leaves behind.
#include "modal_boxes.h"
#include "number_conversion.h"
#include "window_rig.h"

#include <QtTest>

namespace {

QStringList texts(const TForm1 &form)
{
    return {form.Edit1->text(), form.Edit2->text(), form.Edit3->text()};
}

TButton *stepButton(TForm1 &form, const QString &name)
{
    return form.findChild<TButton *>(name);
}

} // namespace

class TestChannelSteps : public QObject
{
    Q_OBJECT

private slots:
    void init() { NumberConversion::setDecimalSeparator(QLatin1Char('.')); }
    void redClimbsToTwoHundredFifty();
    void afterWhiteOnlyDownSteps();
    void typedValues_data();
    void typedValues();
    void decimalSeparatorOfTheRegion();
    void rejectedTextEndsTheStepBeforeAnything_data();
    void rejectedTextEndsTheStepBeforeAnything();
    void failedSendLeavesNewTextsAndTheOldPanel();
};

void TestChannelSteps::redClimbsToTwoHundredFifty()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    for (int press = 0; press < 50; ++press)
        form.Button3->click();
    QCOMPARE(texts(form), (QStringList{"250", "0", "0"}));
    QCOMPARE(rig.board.takeBytes(), QByteArray("111").repeated(50));
    QCOMPARE(form.Panel2->color(), QColor(250, 0, 0));

    form.Button3->click(); // the 51st sends nothing
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(texts(form), (QStringList{"250", "0", "0"}));
    QCOMPARE(form.Panel2->color(), QColor(250, 0, 0));
}

void TestChannelSteps::afterWhiteOnlyDownSteps()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button13->click();
    rig.board.takeBytes();
    for (TButton *up : {form.Button3, form.Button5, form.Button7})
        up->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(form.Panel2->color(), QColor(Qt::white));

    form.Edit2->setText(" 255.0 "); // rewritten in plain form by the red step
    form.Button4->click();
    QCOMPARE(texts(form), (QStringList{"250", "255", "255"}));
    QCOMPARE(rig.board.takeBytes(), QByteArray("444"));
    QCOMPARE(form.Panel2->color(), QColor(250, 255, 255));
}

void TestChannelSteps::typedValues_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QColor>("panel");

    QTest::newRow("3, red down") << QStringList{"3", "0", "0"} << "Button4"
                                 << QStringList{"3", "0", "0"} << QByteArray() << QColor(3, 0, 0);
    QTest::newRow("5, red down") << QStringList{"5", "0", "0"} << "Button4"
                                 << QStringList{"0", "0", "0"} << QByteArray("444")
                                 << QColor(0, 0, 0);
    QTest::newRow("245, red up") << QStringList{"245", "0", "0"} << "Button3"
                                 << QStringList{"250", "0", "0"} << QByteArray("111")
                                 << QColor(250, 0, 0);
    QTest::newRow("246, red up") << QStringList{"246", "0", "0"} << "Button3"
                                 << QStringList{"246", "0", "0"} << QByteArray()
                                 << QColor(246, 0, 0);
    QTest::newRow("300, red up") << QStringList{"300", "0", "0"} << "Button3"
                                 << QStringList{"300", "0", "0"} << QByteArray()
                                 << QColor(44, 0, 0);
    QTest::newRow("300, red down") << QStringList{"300", "0", "0"} << "Button4"
                                   << QStringList{"295", "0", "0"} << QByteArray("444")
                                   << QColor(39, 0, 0);
    QTest::newRow("-20, red up") << QStringList{"-20", "0", "0"} << "Button3"
                                 << QStringList{"-15", "0", "0"} << QByteArray("111")
                                 << QColor(241, 0, 0);
    QTest::newRow("-20, red down") << QStringList{"-20", "0", "0"} << "Button4"
                                   << QStringList{"-20", "0", "0"} << QByteArray()
                                   << QColor(236, 0, 0);
    QTest::newRow("7.9 read by a green step") << QStringList{"7.9", "0", "-4.9"} << "Button5"
                                              << QStringList{"7", "5", "-4"} << QByteArray("222")
                                              << QColor(7, 5, 252);
    QTest::newRow("blue down from 100") << QStringList{"1e2", " 42 ", "+7"} << "Button8"
                                        << QStringList{"100", "42", "2"} << QByteArray("666")
                                        << QColor(100, 42, 2);
    QTest::newRow("green down") << QStringList{"0", "10", "0"} << "Button6"
                                << QStringList{"0", "5", "0"} << QByteArray("555")
                                << QColor(0, 5, 0);
    QTest::newRow("blue up") << QStringList{"0", "0", "."} << "Button7"
                             << QStringList{"0", "0", "5"} << QByteArray("333")
                             << QColor(0, 0, 5);
}

void TestChannelSteps::typedValues()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, button);
    QFETCH(QStringList, after);
    QFETCH(QByteArray, sent);
    QFETCH(QColor, panel);
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Edit1->setText(typed[0]);
    form.Edit2->setText(typed[1]);
    form.Edit3->setText(typed[2]);
    stepButton(form, button)->click();
    QCOMPARE(texts(form), after);
    QCOMPARE(rig.board.takeBytes(), sent);
    QCOMPARE(form.Panel2->color(), panel);
}

void TestChannelSteps::decimalSeparatorOfTheRegion()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    NumberConversion::setDecimalSeparator(QLatin1Char(','));
    form.Edit1->setText("12,5");
    form.Button5->click();
    QCOMPARE(texts(form), (QStringList{"12", "5", "0"}));

    form.Edit1->setText("12.5");
    ModalBoxes boxes;
    form.Button5->click();
    QCOMPARE(boxes.texts(), QStringList{"'12.5' is not a valid floating point value."});
}

void TestChannelSteps::rejectedTextEndsTheStepBeforeAnything_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty blue fails a red step")
        << QStringList{"10", "20", ""} << "'' is not a valid floating point value.";
    QTest::newRow("the first rejected text is named")
        << QStringList{"abc", "", "x"} << "'abc' is not a valid floating point value.";
    QTest::newRow("spaces are kept in the message")
        << QStringList{"0", " 4 2 ", "0"} << "' 4 2 ' is not a valid floating point value.";
    QTest::newRow("tab") << QStringList{"0", "0", "\t5"}
                         << "'\t5' is not a valid floating point value.";
}

void TestChannelSteps::rejectedTextEndsTheStepBeforeAnything()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, message);
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button10->click(); // panel red
    rig.board.takeBytes();
    form.Edit1->setText(typed[0]);
    form.Edit2->setText(typed[1]);
    form.Edit3->setText(typed[2]);
    ModalBoxes boxes;
    form.Button3->click();
    QCOMPARE(boxes.texts(), QStringList{message});
    QCOMPARE(texts(form), typed);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(form.Panel2->color(), QColor(Qt::red));
}

void TestChannelSteps::failedSendLeavesNewTextsAndTheOldPanel()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button11->click(); // panel lime, "0" "255" "0"
    rig.board.unplug();
    ModalBoxes boxes;
    form.Button3->click();
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(boxes.texts().first().startsWith("WriteFile function failed (win error code: "));
    QCOMPARE(texts(form), (QStringList{"5", "255", "0"}));
    QCOMPARE(form.Panel2->color(), QColor(0, 255, 0));
}

QTEST_MAIN(TestChannelSteps)
#include "tst_channel_steps.moc"
