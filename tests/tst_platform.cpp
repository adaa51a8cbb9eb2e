// The toolkit layer: the default error box and its guard, the application title and run, access
// keys, the lamp's blinking, timers on the virtual clock, the programmatic click, and opening a
// file in the browser.
#include "access_keys.h"
#include "application.h"
#include "auto_size.h"
#include "browser_opening.h"
#include "button.h"
#include "error_box.h"
#include "exception.h"
#include "fake_opener.h"
#include "fonts.h"
#include "lamp.h"
#include "modal_boxes.h"
#include "termination_signals.h"
#include "timer.h"
#include "virtual_scheduler.h"

#include <QFontDatabase>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest>

#include <csignal>

using namespace std::chrono_literals;

class TestPlatform : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();
    void applicationTitle_data();
    void applicationTitle();
    void longTextsKeepTheBoxOnScreen_data();
    void longTextsKeepTheBoxOnScreen();
    void guardShowsWhatAHandlerRaises_data();
    void guardShowsWhatAHandlerRaises();
    void failuresWhileABoxIsOpenAreCountedNotStacked();
    void countUnderTheBoxInWords_data();
    void countUnderTheBoxInWords();
    void aHintStaysWhenFailuresAreCountedUnderIt();
    void startUpFailureShowsOneBoxAndReturnsZero();
    void oneTerminationWatcherAtATime();
    void accessKeys_data();
    void accessKeys();
    void lampBlinks_data();
    void lampBlinks();
    void timerArmingRules();
    void timerKeepsTickingWhileItsHandlerFails();
    void failingTickIsBoxedAfterItReturnsAndTicksOnUnderTheBox();
    void oneBoxPerRunOfFailures_data();
    void oneBoxPerRunOfFailures();
    void backgroundFailureOwnsTheRetriesItCauses_data();
    void backgroundFailureOwnsTheRetriesItCauses();
    void failingTickRetriesUnderItsBoxOnRealTimers();
    void timerWithoutASystemTimer();
    void aRunningTickIsNotDeliveredAgain();
    void programmaticClickRunsOnADisabledButtonAndPassesErrorsOn();
    void clientAreaFitsTheVisibleControls();
    void fontsTakeTheDrawingFaceAndKeepTheirWeight();
    void browserOpeningTakesTheOpenersAnswer_data();
    void browserOpeningTakesTheOpenersAnswer();
    void openerStillRunningIsLeftRunning();
    void openingLeavesTheEventLoopRunning();
};

void TestPlatform::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Port lost"
                            << "Port lost.";
    QTest::newRow("digit") << "code 5"
                           << "code 5.";
    QTest::newRow("question mark") << "why?"
                                   << "why?.";
    QTest::newRow("non-ASCII") << QString::fromUtf8("canción") << QString::fromUtf8("canción.");
    QTest::newRow("full stop") << "done."
                               << "done.";
    QTest::newRow("exclamation mark") << "stop!"
                                      << "stop!";
    QTest::newRow("space") << "trailing "
                           << "trailing ";
    QTest::newRow("closing parenthesis") << "failed (win error code: 2)"
                                         << "failed (win error code: 2)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestPlatform::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBox::textFor(message), shown);
}

void TestPlatform::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("windows executable") << "C:/Programas/LatasRGB.exe"
                                        << "Latasrgb";
    QTest::newRow("no extension") << "/usr/bin/latasrgb"
                                  << "latasrgb";
    QTest::newRow("cut at the first dot") << "/opt/My.Light.Tool.exe"
                                          << "My";
    QTest::newRow("upper case") << "/opt/ABC"
                                << "Abc";
}

void TestPlatform::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(Application::titleFromPath(path), title);
}

void TestPlatform::longTextsKeepTheBoxOnScreen_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shortened");
    const QString typed = QString(180000, QChar('7'));
    QTest::newRow("short") << "'12a' is not a valid floating point value" << false;
    QTest::newRow("180,000 digits typed into a level box")
        << "'" + typed + "' is not a valid floating point value" << true;
    QTest::newRow("180,000 characters in words")
        << QString("palabra ").repeated(22500) + "fin" << true;
}

// A level box holding 180,000 characters once gave a box 32,767 px tall with its button off
// screen: the box shows the text shortened in the middle, its start and its end kept.
void TestPlatform::longTextsKeepTheBoxOnScreen()
{
    QFETCH(QString, message);
    QFETCH(bool, shortened);
    QRect box;
    QString shown;
    ModalBoxes boxes([&](QWidget &modal) {
        box = modal.frameGeometry();
        shown = static_cast<QMessageBox &>(modal).text();
        ModalBoxes::closeNormally(modal);
    });
    ErrorBox::guard([&] { throw Exception(message); });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(box.width() <= screen.width() && box.height() <= screen.height(),
        qPrintable(QString("%1 x %2 on %3 x %4")
                       .arg(box.width())
                       .arg(box.height())
                       .arg(screen.width())
                       .arg(screen.height())));
    const QString text = ErrorBox::textFor(message);
    if (!shortened) {
        QCOMPARE(shown, text);
        return;
    }
    QVERIFY(shown.size() < text.size() / 10);
    QVERIFY(shown.contains(QChar(0x2026))); // the ellipsis
    QVERIFY2(text.startsWith(shown.left(shown.indexOf(QChar(0x2026)))), qPrintable(shown.left(40)));
    QVERIFY2(
        text.endsWith(shown.mid(shown.indexOf(QChar(0x2026)) + 1)), qPrintable(shown.right(40)));
}

void TestPlatform::guardShowsWhatAHandlerRaises_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("toolkit error") << 0 << "Unable to open com port (win error code: 2)";
    QTest::newRow("other exception") << 1 << "bad allocation.";
    QTest::newRow("anything else") << 2 << "";
}

void TestPlatform::guardShowsWhatAHandlerRaises()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    ModalBoxes boxes;
    ErrorBox::guard([kind] {
        if (kind == 0)
            throw Exception("Unable to open com port (win error code: 2)");
        if (kind == 1)
            throw std::runtime_error("bad allocation");
        throw 42;
    });
    QCOMPARE(boxes.records().size(), 1);
    const ModalBoxes::Record &box = boxes.records().first();
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, Application::title());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList {"OK"});
}

void TestPlatform::failuresWhileABoxIsOpenAreCountedNotStacked()
{
    int seen = -1;
    QString summary;
    ModalBoxes boxes([&](QWidget &modal) {
        // Three more failures arrive while the first box is open.
        for (int i = 0; i < 3; ++i)
            ErrorBox::guard(
                [] { throw Exception("WriteFile function failed (win error code: 5)"); });
        seen = ModalBoxes::failuresCountedIn(modal);
        summary = static_cast<QMessageBox &>(modal).informativeText();
        ModalBoxes::closeNormally(modal);
    });
    ErrorBox::guard([] { throw Exception("WriteFile function failed (win error code: 5)"); });
    QCOMPARE(boxes.records().size(), 1);
    QCOMPARE(boxes.deepest(), 1);
    QCOMPARE(seen, 3);
    QVERIFY2(summary.contains("3"), qPrintable(summary));
    QCOMPARE(boxes.openNow(), 0);

    // Once the box is closed, the next failure opens a box of its own, which counts afresh.
    boxes.setHandler([&](QWidget &modal) {
        ErrorBox::guard([] { throw Exception("again"); });
        seen = ModalBoxes::failuresCountedIn(modal);
        ModalBoxes::closeNormally(modal);
    });
    ErrorBox::guard([] { throw Exception("next"); });
    QCOMPARE(
        boxes.texts(), (QStringList {"WriteFile function failed (win error code: 5)", "next."}));
    QCOMPARE(seen, 1);
}

void TestPlatform::countUnderTheBoxInWords_data()
{
    QTest::addColumn<QStringList>("later"); // the failures while the box of "lost" is open
    QTest::addColumn<QString>("summary");
    QTest::newRow("once the same") << QStringList {"lost"}
                                   << "El error se repitió 1 vez más mientras este aviso estaba "
                                      "abierto.";
    QTest::newRow("twice the same") << QStringList {"lost", "lost"}
                                    << "El error se repitió 2 veces más mientras este aviso "
                                       "estaba abierto.";
    QTest::newRow("one other") << QStringList {"gone"}
                               << "Hubo 1 error más mientras este aviso estaba abierto; el "
                                  "último: gone.";
    QTest::newRow("two others") << QStringList {"lost", "gone"}
                                << "Hubo 2 errores más mientras este aviso estaba abierto; el "
                                   "último: gone.";
}

// The line under the box says the count as Spanish does: one "vez", one "error".
void TestPlatform::countUnderTheBoxInWords()
{
    QFETCH(QStringList, later);
    QFETCH(QString, summary);
    QString shown;
    ModalBoxes boxes([&](QWidget &modal) {
        for (const QString &failure : later)
            ErrorBox::show(failure);
        shown = static_cast<QMessageBox &>(modal).informativeText();
        ModalBoxes::closeNormally(modal);
    });
    ErrorBox::show("lost");
    QCOMPARE(shown, summary);
    QCOMPARE(boxes.records().size(), 1);
}

void TestPlatform::aHintStaysWhenFailuresAreCountedUnderIt()
{
    QString secondLine;
    ModalBoxes boxes([&](QWidget &modal) {
        ErrorBox::guard([] { throw Exception("WriteFile function failed (win error code: 9)"); });
        secondLine = static_cast<QMessageBox &>(modal).informativeText();
        ModalBoxes::closeNormally(modal);
    });
    ErrorBox::guard([] {
        throw Exception(
            "Unable to open com port (win error code: 13)", QString::fromUtf8("Pista."));
    });
    QVERIFY2(secondLine.startsWith(QString::fromUtf8("Pista.\n")), qPrintable(secondLine));
    QVERIFY2(secondLine.contains("WriteFile function failed (win error code: 9)"),
        qPrintable(secondLine));
}

void TestPlatform::startUpFailureShowsOneBoxAndReturnsZero()
{
    ModalBoxes boxes;
    QCOMPARE(
        Application::run([]() -> std::unique_ptr<QWidget> { throw Exception("No window"); }), 0);
    QCOMPARE(Application::run([]() -> std::unique_ptr<QWidget> { throw 7; }), 0);
    // An exception of the standard library keeps its text, as in a handler's box.
    QCOMPARE(Application::run([]() -> std::unique_ptr<QWidget> {
        throw std::runtime_error("could not connect to display");
    }),
        0);
    QCOMPARE(boxes.texts(), (QStringList {"No window.", "", "could not connect to display."}));
    QCOMPARE(boxes.records().at(1).title, Application::title());
    QCOMPARE(boxes.records().at(1).icon, QMessageBox::Critical);
}

// A second watcher made while one lives takes nothing from it: the first still hears the signal,
// and the signal has its former handler once the first is gone.
void TestPlatform::oneTerminationWatcherAtATime()
{
    struct sigaction before
    {
    };
    QCOMPARE(::sigaction(SIGTERM, nullptr, &before), 0);
    int heardByFirst = 0;
    int heardBySecond = 0;
    {
        const TerminationSignals first([&] { ++heardByFirst; });
        {
            const TerminationSignals second([&] { ++heardBySecond; });
        }
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_COMPARE(heardByFirst, 1);
        QCOMPARE(heardBySecond, 0);
    }
    struct sigaction after
    {
    };
    QCOMPARE(::sigaction(SIGTERM, nullptr, &after), 0);
    QVERIFY(after.sa_handler == before.sa_handler);
}

void TestPlatform::accessKeys_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("menu bar") << QStringList {"Archivo", "Manual del Usuario", "Teoria",
        "Acerca de..."}
                              << QStringList {
                                     "&Archivo", "&Manual del Usuario", "&Teoria", "A&cerca de..."};
    QTest::newRow("drop-down") << QStringList {"Salir"} << QStringList {"&Salir"};
    QTest::newRow("compared in upper case")
        << QStringList {"abc", "Abd", "ABE"} << QStringList {"&abc", "A&bd", "AB&E"};
    QTest::newRow("digits count, punctuation does not")
        << QStringList {"...", "1-2", "x"} << QStringList {"...", "&1-2", "&x"};
}

void TestPlatform::accessKeys()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, marked);
    QCOMPARE(AccessKeys::assign(captions), marked);
}

void TestPlatform::lampBlinks_data()
{
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("blinkingDescription");
    QTest::newRow("ringed, lit, with its words")
        << int(Lamp::Ringed) << true << QString("La placa está arrancando");
    QTest::newRow("bevelled, unlit, without") << int(Lamp::Bevelled) << false << QString();
}

// A blinking lamp shows the other look at once and then both in turn, and says its words for
// blinking where it has them; its value stays, and shows again when it stops.
void TestPlatform::lampBlinks()
{
    QFETCH(int, look);
    QFETCH(bool, lit);
    QFETCH(QString, blinkingDescription);
    Lamp lamp;
    lamp.setLook(Lamp::Look(look));
    lamp.resize(40, 40);
    lamp.setLitDescription("Conectado");
    lamp.setUnlitDescription("Desconectado");
    lamp.setBlinkingDescription(blinkingDescription);
    lamp.setLit(lit);
    const QString steady = lit ? "Conectado" : "Desconectado";
    const auto middle = [&] { return lamp.grab().toImage().pixelColor(20, 20); };
    const QColor valueColour = middle();

    lamp.setBlinking(true);
    QVERIFY(lamp.isBlinking());
    QCOMPARE(lamp.showsLit(), !lit);
    QVERIFY(middle() != valueColour);
    QCOMPARE(
        lamp.accessibleDescription(), blinkingDescription.isEmpty() ? steady : blinkingDescription);
    QTRY_COMPARE(lamp.showsLit(), lit);
    QCOMPARE(middle(), valueColour);
    QTRY_COMPARE(lamp.showsLit(), !lit);
    QCOMPARE(lamp.isLit(), lit);

    lamp.setBlinking(false);
    QCOMPARE(lamp.showsLit(), lit);
    QCOMPARE(middle(), valueColour);
    QCOMPARE(lamp.accessibleDescription(), steady);
    QVERIFY(!lamp.isBlinking());
}

void TestPlatform::timerArmingRules()
{
    VirtualScheduler clock;
    Timer timer(clock, 800ms);
    QList<qint64> ticks;
    timer.setOnTick([&] { ticks.append(clock.now().count()); });

    timer.setEnabled(true);
    clock.advanceTo(500ms);
    timer.setEnabled(true); // already enabled: not restarted
    clock.advanceTo(1700ms);
    QCOMPARE(ticks, (QList<qint64> {800, 1600}));

    timer.setEnabled(false); // cancelled at once
    clock.advanceTo(2500ms);
    QCOMPARE(ticks.size(), 2);

    timer.setEnabled(true); // from idle: a full period from now
    clock.advanceTo(3299ms);
    QCOMPARE(ticks.size(), 2);
    clock.advanceTo(3300ms);
    QCOMPARE(ticks.last(), 3300);
}

void TestPlatform::timerKeepsTickingWhileItsHandlerFails()
{
    VirtualScheduler clock;
    Timer timer(clock, 100ms);
    int attempts = 0;
    timer.setOnTick([&] {
        ++attempts;
        if (attempts < 3)
            throw Exception("WriteFile function failed (win error code: 5)");
        timer.setEnabled(false);
    });
    ModalBoxes boxes;
    timer.setEnabled(true);
    clock.advanceTo(1000ms);
    QCOMPARE(attempts, 3);
    QCOMPARE(boxes.records().size(), 1); // one run of the same failure, one box
    QVERIFY(!timer.isEnabled());
}

void TestPlatform::failingTickIsBoxedAfterItReturnsAndTicksOnUnderTheBox()
{
    // Were the box shown inside the tick, the timer would be held back until the box closed.
    VirtualScheduler clock;
    Timer timer(clock, 100ms);
    QList<qint64> attempts;
    timer.setOnTick([&] {
        attempts.append(clock.now().count());
        throw Exception("WriteFile function failed (win error code: 5)");
    });
    int countedUnderTheBox = -1;
    ModalBoxes boxes([&](QWidget &box) {
        clock.advanceTo(450ms); // the box stays open while the clock runs on
        countedUnderTheBox = ModalBoxes::failuresCountedIn(box);
        ModalBoxes::closeNormally(box);
    });
    timer.setEnabled(true);
    clock.advanceTo(100ms);
    QCOMPARE(attempts, (QList<qint64> {100, 200, 300, 400}));
    QCOMPARE(countedUnderTheBox, 3);

    // After the user's OK the timer keeps retrying on time, without a box.
    clock.advanceTo(700ms);
    QCOMPARE(attempts.last(), 700);
    QCOMPARE(boxes.records().size(), 1);
    QVERIFY(timer.isEnabled());
}

void TestPlatform::oneBoxPerRunOfFailures_data()
{
    // A timer fails at 100 (boxed, closed at once) and again at 200 (same run, no box); then
    // something happens, and its next failure is boxed or not.
    QTest::addColumn<QString>("between");
    QTest::addColumn<int>("boxes");
    QTest::newRow("still the same failure") << "nothing" << 1;
    QTest::newRow("another failure") << "other message" << 2;
    QTest::newRow("a tick went through") << "success" << 2;
    QTest::newRow("every run ended") << "end all" << 2;
    QTest::newRow("another source's run ended") << "end other" << 1;
    QTest::newRow("timer made anew") << "new timer" << 2;
}

void TestPlatform::oneBoxPerRunOfFailures()
{
    QFETCH(QString, between);
    QFETCH(int, boxes);
    VirtualScheduler clock;
    auto timer = std::make_unique<Timer>(clock, 100ms);
    QString message = "WriteFile function failed (win error code: 5)";
    bool fail = true;
    const auto handler = [&] {
        if (fail)
            throw Exception(message);
    };
    timer->setOnTick(handler);
    ModalBoxes shown;
    timer->setEnabled(true);
    clock.advanceTo(200ms);
    QCOMPARE(shown.records().size(), 1);

    if (between == "other message") {
        message = "WriteFile function failed (win error code: 9)";
    } else if (between == "success") {
        fail = false;
        clock.advanceTo(300ms);
        fail = true;
    } else if (between == "end all") {
        ErrorBox::endAllRuns();
    } else if (between == "end other") {
        ErrorBox::endRun(&message);
    } else if (between == "new timer") {
        timer = std::make_unique<Timer>(clock, 100ms);
        timer->setOnTick(handler);
        clock.advanceTo(200ms);
        timer->setEnabled(true);
    }
    clock.advanceBy(100ms); // the next tick fails
    QCOMPARE(shown.records().size(), boxes);
}

void TestPlatform::backgroundFailureOwnsTheRetriesItCauses_data()
{
    // A failure found in the background is boxed (and closed at once); then a timer, a click or
    // the background fails, and is boxed or not.
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("boxes");
    QTest::newRow("a timer with the same failure") << "timer" << 1;
    QTest::newRow("a timer with another failure") << "timer, other" << 2;
    QTest::newRow("a send went through, then a timer") << "end all, timer" << 2;
    QTest::newRow("the same failure in the background again") << "background" << 1;
    QTest::newRow("another failure in the background") << "background, other" << 2;
    QTest::newRow("a click with the same failure") << "click" << 2;
}

// The stall of a line is one run: the retries that the stalled line refuses are its repeats.
void TestPlatform::backgroundFailureOwnsTheRetriesItCauses()
{
    QFETCH(QString, then);
    QFETCH(int, boxes);
    const QString stalled = "WriteFile function failed (win error code: 110)";
    const QString other = "WriteFile function failed (win error code: 5)";
    const QString message = then.endsWith("other") ? other : stalled;
    int line = 0; // the background source
    ErrorBox::endAllRuns(); // whatever an earlier case left
    VirtualScheduler clock;
    Timer timer(clock, 100ms);
    timer.setOnTick([&] { throw Exception(message); });
    ModalBoxes shown;
    ErrorBox::reportBackground(&line, {stalled, {}});
    QCOMPARE(shown.records().size(), 1);

    if (then.startsWith("end all"))
        ErrorBox::endAllRuns();
    if (then.startsWith("background"))
        ErrorBox::reportBackground(&line, {message, {}});
    else if (then == "click")
        ErrorBox::guard([&] { throw Exception(message); });
    else
        timer.setEnabled(true);
    clock.advanceBy(300ms);
    QCOMPARE(shown.records().size(), boxes);
    ErrorBox::endAllRuns();
}

void TestPlatform::failingTickRetriesUnderItsBoxOnRealTimers()
{
    Timer timer(Scheduler::qt(), 100ms);
    timer.setOnTick([] { throw Exception("WriteFile function failed (win error code: 5)"); });
    bool countedWhileOpen = false;
    ModalBoxes boxes([&](QWidget &box) {
        // Qt delivers the timer again while the box's own loop runs; each retry is counted.
        QTRY_VERIFY_WITH_TIMEOUT(ModalBoxes::failuresCountedIn(box) >= 3, 10000);
        countedWhileOpen = true;
        ModalBoxes::closeNormally(box);
    });
    timer.setEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(countedWhileOpen && boxes.openNow() == 0, 15000);
    QVERIFY(timer.isEnabled());
    timer.setEnabled(false);
    QCOMPARE(boxes.records().size(), 1);
}

void TestPlatform::timerWithoutASystemTimer()
{
    VirtualScheduler clock;
    clock.setExhausted(true);
    Timer timer(clock, 800ms);
    try {
        timer.setEnabled(true);
        QFAIL("enabling should fail");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QString("Not enough timers available"));
    }
    QVERIFY(!timer.isEnabled());
    clock.setExhausted(false);
    timer.setEnabled(true);
    QVERIFY(timer.isEnabled());
}

void TestPlatform::aRunningTickIsNotDeliveredAgain()
{
    // A tick that opens a modal box keeps running while the clock goes on under the box: its own
    // timer waits, other timers tick, and once the tick returns its timer is due at once.
    VirtualScheduler clock;
    QStringList events;
    Timer slow(clock, 100ms);
    Timer other(clock, 150ms);
    slow.setOnTick([&] {
        events << QString("slow %1").arg(clock.now().count());
        if (events.size() == 1)
            clock.advanceTo(400ms);
    });
    other.setOnTick([&] { events << QString("other %1").arg(clock.now().count()); });
    slow.setEnabled(true);
    other.setEnabled(true);
    clock.advanceTo(450ms);
    QCOMPARE(events, (QStringList {"slow 100", "other 150", "other 300", "slow 400", "other 450"}));
}

void TestPlatform::programmaticClickRunsOnADisabledButtonAndPassesErrorsOn()
{
    Button button;
    int runs = 0;
    button.setOnClick([&] {
        ++runs;
        throw Exception("WriteFile function failed (win error code: 9)");
    });
    button.setEnabled(false);
    button.click(); // a disabled button ignores a user's click
    QCOMPARE(runs, 0);
    QVERIFY_THROWS_EXCEPTION(Exception, button.performClick());
    QCOMPARE(runs, 1);

    ModalBoxes boxes;
    button.setEnabled(true);
    button.click(); // a user's click goes through the guard
    QCOMPARE(runs, 2);
    QCOMPARE(boxes.texts(), QStringList {"WriteFile function failed (win error code: 9)"});
}

void TestPlatform::clientAreaFitsTheVisibleControls()
{
    QMainWindow window;
    auto *client = new QWidget;
    window.setCentralWidget(client);
    auto *near = new QWidget(client);
    near->setGeometry(10, 20, 50, 30);
    auto *far = new QWidget(client);
    far->setGeometry(40, 100, 30, 10);
    auto *hidden = new QWidget(client);
    hidden->setGeometry(300, 300, 10, 10);
    hidden->hide();

    AutoSize::fit(window, *client);
    QCOMPARE(client->size(), QSize(60, 90));
    QCOMPARE(near->pos(), QPoint(0, 0)); // moved to the corner with the others
    QCOMPARE(far->pos(), QPoint(30, 80));
    QCOMPARE(hidden->pos(), QPoint(300, 300));
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void TestPlatform::fontsTakeTheDrawingFaceAndKeepTheirWeight()
{
    const QFont applicationFont = QApplication::font();
    const QFont menuBarFont = QApplication::font("QMenuBar");
    const QFont menuFont = QApplication::font("QMenu");
    const QFont boxFont = QApplication::font("QMessageBox");
    const auto restore = qScopeGuard([&] {
        QApplication::setFont(applicationFont);
        QApplication::setFont(menuBarFont, "QMenuBar");
        QApplication::setFont(menuFont, "QMenu");
        QApplication::setFont(boxFont, "QMessageBox");
    });
    const QString face = Fonts::drawingFace();
    QVERIFY(QFontDatabase::hasFamily(face)); // "MS Sans Serif" or a stand-in that is installed
    // As Windows does, the system gives the menu bar a font of its own.
    QFont systemMenuBarFont(QStringLiteral("DejaVu Serif"));
    systemMenuBarFont.setPointSize(applicationFont.pointSize() + 3);
    QApplication::setFont(systemMenuBarFont, "QMenuBar");

    const auto windowFont = [](int pointSize, bool bold) {
        QFont font;
        font.setFamilies({Fonts::windowFace});
        font.setPointSize(pointSize);
        font.setBold(bold);
        return font;
    };
    QMainWindow window;
    auto *client = new QWidget;
    window.setCentralWidget(client);
    client->setFont(windowFont(8, false));
    auto *inherits = new QWidget(client);
    auto *bold = new QWidget(client);
    bold->setFont(windowFont(10, true));
    auto *other = new QWidget(client);
    QFont serif(QStringLiteral("DejaVu Serif"), 12);
    other->setFont(serif);
    QMenuBar *menuBar = window.menuBar();

    Fonts::applyToApplication();
    Fonts::applyTo(window);
    Fonts::applyToApplication(); // a second window's calls change nothing here
    Fonts::applyTo(window);

    QCOMPARE(client->font().family(), face);
    QCOMPARE(client->font().pointSize(), 8);
    QVERIFY(!client->font().bold());
    QCOMPARE(inherits->font().family(), face);
    QCOMPARE(bold->font().family(), face);
    QCOMPARE(bold->font().pointSize(), 10);
    QVERIFY(bold->font().bold());
    QCOMPARE(other->font().family(), serif.family()); // a face the window does not name stays
    // The menu bar and the message boxes take the face at the system's sizes (the change of the
    // application's font reaches the widgets in posted events).
    QTRY_COMPARE(menuBar->font().family(), face);
    QCOMPARE(menuBar->font().pointSize(), systemMenuBarFont.pointSize());
    QCOMPARE(QApplication::font("QMessageBox").family(), face);
}

void TestPlatform::browserOpeningTakesTheOpenersAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<bool>("asked");
    QTest::newRow("opens") << int(FakeOpener::Answer::Opens) << true << true;
    QTest::newRow("no method available") << int(FakeOpener::Answer::Refuses) << false << true;
    QTest::newRow("no opener") << int(FakeOpener::Answer::Missing) << false << false;
}

// The opener's answer, from the event loop: never within start(), even when there is no opener.
void TestPlatform::browserOpeningTakesTheOpenersAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, opened);
    QFETCH(bool, asked);
    FakeOpener opener {FakeOpener::Answer(answer)};
    BrowserOpening opening("/tmp/un manual/index.html", 300ms);
    QSignalSpy finished(&opening, &BrowserOpening::finished);
    opening.start();
    QCOMPARE(finished.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QCOMPARE(finished.first().first().toBool(), opened);
    if (asked)
        QTRY_COMPARE_WITH_TIMEOUT(
            opener.asked(), QStringList {"file:///tmp/un%20manual/index.html"}, 10000);
    else
        QCOMPARE(opener.asked(), QStringList());
    QTest::qWait(0); // a second answer would be queued by now
    QCOMPARE(finished.size(), 1);
}

// xdg-open runs a browser that was not running until it is closed: the opening, answered, goes
// and the browser stays.
void TestPlatform::openerStillRunningIsLeftRunning()
{
    FakeOpener opener(FakeOpener::Answer::StaysOpen);
    {
        BrowserOpening opening("/tmp/manual.html", 100ms);
        QSignalSpy finished(&opening, &BrowserOpening::finished);
        opening.start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(finished.first().first().toBool());
        QVERIFY(!opener.ended());
    }
    QTRY_VERIFY_WITH_TIMEOUT(opener.ended(), 20000);
}

// The opener answers here only once the event loop has run: an opening that waited for the
// opener would wait in vain, until its answer time, and take the silence for a browser.
void TestPlatform::openingLeavesTheEventLoopRunning()
{
    FakeOpener opener(FakeOpener::Answer::RefusesWhenTold);
    BrowserOpening opening("/tmp/manual.html", 5s);
    QSignalSpy finished(&opening, &BrowserOpening::finished);
    QTimer::singleShot(0, [&opener] { opener.tell(); });
    opening.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(finished.first().first().toBool(), false);
}

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
