// The window as a user meets it: its start state, activation of the link on a pseudo-terminal,
// the presets and "Resetear" on the line, the failures of the port, the notices and the menu.
#include "application.h"
#include "error_box.h"
#include "flaky_device.h"
#include "modal_boxes.h"
#include "window_rig.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

QList<TButton *> buttonsOf(TForm1 &form)
{
    return form.findChildren<TButton *>();
}

QStringList enabledButtons(TForm1 &form)
{
    QStringList names;
    for (TButton *button : buttonsOf(form)) {
        if (button->isEnabled())
            names.append(button->objectName());
    }
    names.sort();
    return names;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// True when no one holds the port any more (the program locks it while open).
bool released(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startState();
    void focusStartsInTheRedEditAndTabSkipsWhatCannotTakeIt();
    void menuAccessKeys();
    void activationOpensThePortAndUnlocksAfterOneTick();
    void activationTwiceGivesOneTickThenAnother();
    void presets_data();
    void presets();
    void codesFollowEachOtherWithNothingBetween();
    void activatingAMissingPortFails();
    void sendingBeforeActivationShowsThePresetThenFails();
    void unpluggedBoardFailsEverySendWithTheLampLit();
    void failingActivationTickRepeatsUnderOneBox();
    void boardBackWhileTheBoxIsOpenGetsItsBlackOnRealTimers();
    void notices_data();
    void notices();
    void escAndEnterCloseANotice();
    void creditLabelTogglesTheLetterBoxes();
    void salirEndsTheProgramAndReleasesThePort();
};

void TestMainWindow::startState()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    QCOMPARE(form.ClientArea->size(), QSize(964, 509));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
    QCOMPARE(form.pos(), QPoint(97, 100));
    QCOMPARE(form.Label1->geometry(), QRect(872, 496, 92, 13));
    QCOMPARE(enabledButtons(form),
             sorted({"Button1", "Button2", "Button17", "Button13", "Button18", "Button19",
                     "Button20", "Button22", "Button16", "Button21", "Button23"}));
    for (QLineEdit *edit : {form.Edit1, form.Edit2, form.Edit3})
        QCOMPARE(edit->text(), QString("0"));
    for (QLineEdit *edit : {form.Edit4, form.Edit5, form.Edit6})
        QVERIFY(edit->isHidden());
    QVERIFY(!form.ComLed1->isLit());
    QVERIFY(!form.ILLed1->Value());
    QVERIFY(!form.ComPort1->Connected());
    for (TTimer *timer : {&form.Timer1, &form.Timer2, &form.Timer3, &form.Timer4, &form.Timer5})
        QVERIFY(!timer->Enabled());
    QCOMPARE(form.Timer1.Interval(), 100ms);
    QCOMPARE(form.Timer5.Interval(), 800ms);
    // The grey pictures are the coloured one in greyscale.
    QCOMPARE(form.Image1->picture().size(), QSize(194, 180));
    for (TImage *grey : {form.Image2, form.Image3, form.Image4})
        QCOMPARE(grey->picture(), form.Image1->picture().convertToFormat(QImage::Format_Grayscale8));
    QCOMPARE(form.ComPort1->Port(), rig.board.path());
    QCOMPARE(TForm1().ComPort1->Port(), QString("COM1"));
}

void TestMainWindow::focusStartsInTheRedEditAndTabSkipsWhatCannotTakeIt()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), form.Edit1);
    QTest::keyClicks(form.Edit1, "7");
    QCOMPARE(form.Edit1->text(), QString("07"));

    QStringList order;
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"Edit2", "Edit3", "Button13", "Button18", "Button19", "Button20",
                                 "Button22", "Button16", "Button21", "Button23", "Button1",
                                 "Button2", "Button17", "Edit1"}));
}

void TestMainWindow::menuAccessKeys()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    QCOMPARE(form.Archivo1->title(), QString("&Archivo"));
    QCOMPARE(form.Salir1->text(), QString("&Salir"));
    QCOMPARE(form.ManualdelUsuario1->text(), QString("&Manual del Usuario"));
    QCOMPARE(form.Teoria1->text(), QString("&Teoria"));
    QCOMPARE(form.Acercade1->text(), QString("A&cerca de..."));

    // Alt+T runs "Teoria" at once, from the menu bar.
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    ModalBoxes boxes;
    QTest::keyClick(&form, Qt::Key_T, Qt::AltModifier);
    QTRY_COMPARE(boxes.texts(), QStringList{"Vea Modulo Color en Corvenda 3 y Lodrana"});
}

void TestMainWindow::activationOpensThePortAndUnlocksAfterOneTick()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.Button2->click();

    const termios line = rig.board.settings();
    QCOMPARE(rig.board.baudRate(), 9600);
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
    QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));
    QVERIFY(form.ComLed1->isLit());
    QVERIFY(!form.Button3->isEnabled());

    rig.clock.advanceBy(99ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    form.Edit2->setText("junk");
    rig.clock.advanceBy(1ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    QCOMPARE(buttonsOf(form).size(), 23);
    QCOMPARE(enabledButtons(form).size(), 23);
    QCOMPARE(form.Panel2->color(), QColor(Qt::black));
    for (QLineEdit *edit : {form.Edit1, form.Edit2, form.Edit3})
        QCOMPARE(edit->text(), QString("0"));
    QVERIFY(!form.Timer1.Enabled());
}

void TestMainWindow::activationTwiceGivesOneTickThenAnother()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.Button2->click();
    rig.clock.advanceBy(60ms);
    form.Button2->click(); // within the 100 ms: the tick stays where it was
    rig.clock.advanceBy(40ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    rig.clock.advanceBy(1000ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    form.Button2->click(); // open already: nothing at once, "700" again 100 ms later
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    rig.clock.advanceBy(100ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
}

void TestMainWindow::presets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("black") << "Button9" << QColor(0, 0, 0) << QStringList{"0", "0", "0"}
                           << QByteArray("700");
    QTest::newRow("red") << "Button10" << QColor(255, 0, 0) << QStringList{"255", "0", "0"}
                         << QByteArray("750");
    QTest::newRow("lime") << "Button11" << QColor(0, 255, 0) << QStringList{"0", "255", "0"}
                          << QByteArray("800");
    QTest::newRow("blue") << "Button12" << QColor(0, 0, 255) << QStringList{"0", "0", "255"}
                          << QByteArray("850");
    QTest::newRow("white") << "Button13" << QColor(255, 255, 255)
                           << QStringList{"255", "255", "255"} << QByteArray("900");
    QTest::newRow("fuchsia") << "Button18" << QColor(255, 0, 255)
                             << QStringList{"255", "0", "255"} << QByteArray("145");
    QTest::newRow("yellow") << "Button19" << QColor(255, 255, 0)
                            << QStringList{"255", "255", "0"} << QByteArray("150");
    QTest::newRow("aqua") << "Button20" << QColor(0, 255, 255) << QStringList{"0", "255", "255"}
                          << QByteArray("155");
}

void TestMainWindow::presets()
{
    QFETCH(QString, button);
    QFETCH(QColor, colour);
    QFETCH(QStringList, texts);
    QFETCH(QByteArray, code);
    WindowRig rig;
    TForm1 &form = *rig.form;
    QCOMPARE(rig.activate(), QByteArray("700"));

    form.Edit1->setText("not a number"); // replaced unread
    auto *preset = form.findChild<TButton *>(button);
    for (int press = 0; press < 2; ++press) {
        preset->click();
        QCOMPARE(form.Panel2->color(), colour);
        QCOMPARE((QStringList{form.Edit1->text(), form.Edit2->text(), form.Edit3->text()}), texts);
    }
    QCOMPARE(rig.board.takeBytes(), code + code);
}

void TestMainWindow::codesFollowEachOtherWithNothingBetween()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    form.Button10->click();
    form.Button17->click();
    form.Button17->click();
    form.Button19->click();
    QCOMPARE(rig.board.takeBytes(), QByteArray("750999999150"));
}

void TestMainWindow::activatingAMissingPortFails()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    form.ComPort1->SetPort("/dev/no-such-board");
    ModalBoxes boxes;
    form.Button2->click();
    QCOMPARE(boxes.texts(), QStringList{"Unable to open com port (win error code: 2)"});
    QCOMPARE(boxes.records().first().title, Application::title());
    QVERIFY(!form.ComLed1->isLit());
    QVERIFY(!form.Timer1.Enabled());
    rig.clock.advanceBy(1000ms);
    QVERIFY(!form.Button3->isEnabled());
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::sendingBeforeActivationShowsThePresetThenFails()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    ModalBoxes boxes;
    form.Button13->click();
    QCOMPARE(form.Panel2->color(), QColor(Qt::white));
    QCOMPARE(form.Edit3->text(), QString("255"));
    form.Button17->click();
    form.Button22->click();
    const QString writeFailed = QString("WriteFile function failed (win error code: %1)").arg(EBADF);
    QCOMPARE(boxes.texts(), (QStringList{writeFailed, writeFailed, writeFailed}));
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    // Once the link is active, the black preset clicked by the tick puts "0" back.
    QCOMPARE(rig.activate(), QByteArray("700"));
    QCOMPARE(form.Edit3->text(), QString("0"));
}

void TestMainWindow::unpluggedBoardFailsEverySendWithTheLampLit()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    rig.activate();
    rig.board.unplug();
    ModalBoxes boxes;
    form.Button10->click();
    form.Button17->click();
    const QString writeFailed = QString("WriteFile function failed (win error code: %1)").arg(EIO);
    QCOMPARE(boxes.texts(), (QStringList{writeFailed, writeFailed}));
    QCOMPARE(form.Panel2->color(), QColor(Qt::red)); // the preset got as far as its send
    QVERIFY(form.ComLed1->isLit());
    QVERIFY(form.ComPort1->Connected());

    // "Activar" does not help: the port is open already and the tick's send fails again, once
    // boxed, then retried every 100 ms without a box.
    form.Button2->click();
    rig.clock.advanceBy(100ms);
    QCOMPARE(boxes.texts().size(), 3);
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.texts().size(), 3);
    QVERIFY(form.Timer1.Enabled());
    QVERIFY(form.ComLed1->isLit());
}

void TestMainWindow::failingActivationTickRepeatsUnderOneBox()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &board = *device;
    WindowRig rig(std::move(device));
    TForm1 &form = *rig.form;
    form.Button2->click();
    board.failOn(serial::Operation::Write, EIO);

    // "Resetear" fails and its box stays open while the tick fails under it, every 100 ms.
    int failuresUnderTheBox = 0;
    ModalBoxes boxes([&](QWidget &box) {
        if (boxes.records().size() == 1) {
            rig.clock.advanceBy(550ms);
            failuresUnderTheBox = ErrorBox::suppressedWhileOpen();
        }
        ModalBoxes::closeNormally(box);
    });
    form.Button17->click();
    QCOMPARE(failuresUnderTheBox, 5);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(form.Button3->isEnabled()); // each failed tick got as far as the unlock
    QCOMPARE(form.Edit1->text(), QString("0"));

    // The tick goes on failing every 100 ms; the user has seen this failure, so no box comes
    // back, and the first send that goes through ends it.
    rig.clock.advanceBy(1000ms);
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(form.Timer1.Enabled());
    board.recover();
    rig.clock.advanceBy(100ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray("700"));
    QVERIFY(!form.Timer1.Enabled());
    rig.clock.advanceBy(1000ms);
    QCOMPARE(rig.board.takeBytes(), QByteArray());
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::boardBackWhileTheBoxIsOpenGetsItsBlackOnRealTimers()
{
    auto device = std::make_unique<FlakyDevice>();
    FlakyDevice &flaky = *device;
    PtyController board;
    TForm1 form(Scheduler::qt(), std::move(device));
    form.ComPort1->SetPort(board.path());
    flaky.failOn(serial::Operation::Write, EIO);
    QByteArray underTheBox;
    ModalBoxes boxes([&](QWidget &box) {
        QTRY_VERIFY_WITH_TIMEOUT(ErrorBox::suppressedWhileOpen() >= 2, 10000); // retrying
        flaky.recover(); // the board is back while the box is still open
        QTRY_VERIFY_WITH_TIMEOUT(!form.Timer1.Enabled(), 10000);
        underTheBox = board.takeBytes();
        ModalBoxes::closeNormally(box);
    });
    form.Button2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!boxes.records().isEmpty() && ErrorBox::suppressedWhileOpen() == 0,
                             20000);
    QCOMPARE(underTheBox, QByteArray("700"));
    QCOMPARE(boxes.texts(), QStringList{"WriteFile function failed (win error code: 5)"});
    QVERIFY(form.Button3->isEnabled());
}

void TestMainWindow::notices_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    const QString info = "Information";
    const int information = QMessageBox::Information;
    QTest::newRow("manual") << "ManualdelUsuario1" << Application::title()
                            << "Manual en proceso de creacion" << int(QMessageBox::NoIcon);
    QTest::newRow("theory") << "Teoria1" << Application::title()
                            << "Vea Modulo Color en Corvenda 3 y Lodrana" << int(QMessageBox::NoIcon);
    QTest::newRow("about") << "Acercade1" << info << "" << information;
    QTest::newRow("picture 2") << "Image2" << info << "Disponible proximamente" << information;
    QTest::newRow("picture 3") << "Image3" << info << "Disponible proximamente" << information;
    QTest::newRow("picture 4") << "Image4" << info << "Disponible proximamente" << information;
}

void TestMainWindow::notices()
{
    QFETCH(QString, source);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, icon);
    WindowRig rig;
    TForm1 &form = *rig.form;
    ModalBoxes boxes;
    if (auto *action = form.findChild<QAction *>(source))
        action->trigger();
    else
        QTest::mouseClick(form.findChild<QWidget *>(source), Qt::LeftButton);
    QCOMPARE(boxes.records().size(), 1);
    const ModalBoxes::Record &box = boxes.records().first();
    QCOMPARE(box.title, title);
    if (!text.isEmpty())
        QCOMPARE(box.text, text);
    else
        QVERIFY(box.text.contains("LatasRGB"));
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(rig.board.takeBytes(), QByteArray());

    // The coloured picture and the panel have no handler.
    QTest::mouseClick(form.Image1, Qt::LeftButton);
    QTest::mouseClick(form.Panel2, Qt::LeftButton);
    QCOMPARE(boxes.records().size(), 1);
}

void TestMainWindow::escAndEnterCloseANotice()
{
    WindowRig rig;
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        ModalBoxes boxes([key](QWidget &box) { QTest::keyClick(&box, key); });
        rig.form->Teoria1->trigger(); // returns only once the box is closed
        QCOMPARE(boxes.records().size(), 1);
    }
}

void TestMainWindow::creditLabelTogglesTheLetterBoxes()
{
    WindowRig rig;
    TForm1 &form = *rig.form;
    for (bool shown : {true, false, true}) {
        QTest::mouseClick(form.Label1, Qt::LeftButton);
        for (QLineEdit *edit : {form.Edit4, form.Edit5, form.Edit6})
            QCOMPARE(edit->isHidden(), !shown);
    }
    QCOMPARE((QStringList{form.Edit4->text(), form.Edit5->text(), form.Edit6->text()}),
             (QStringList{"R", "G", "B"}));
    QCOMPARE(form.ClientArea->size(), QSize(964, 509));
}

void TestMainWindow::salirEndsTheProgramAndReleasesThePort()
{
    PtyController board;
    const QString port = board.path();
    const int exitCode = Application::run([port] {
        auto form = std::make_unique<TForm1>(Scheduler::qt(),
                                             std::make_unique<serial::PosixDevice>());
        form->ComPort1->SetPort(port);
        form->ComPort1->Open();
        QTimer::singleShot(0, form.get(), [] { Form1->Salir1->trigger(); });
        return form;
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(Form1, nullptr);
    QVERIFY(released(port));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
