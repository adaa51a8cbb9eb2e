// The user manual quotes every box the program shows, word for word: the window is driven into
// each of them here, and each text and each hint under it must stand in docs/manual/manual.md
// (with the system's error code as "N", a rejected text as "…", a count above one as "N", and a
// port's name and the manual's place as "…", as the manual writes them).
#include "com_port.h"
#include "com_port_error.h"
#include "error_box.h"
#include "fake_opener.h"
#include "modal_boxes.h"
#include "window_rig.h"

#include <QRegularExpression>
#include <QtTest>

#include <cerrno>

namespace {

QString collapsed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// A box's text as the manual quotes it.
QString asQuoted(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("\\(win error code: \\d+\\)")),
        QStringLiteral("(win error code: N)"));
    text.replace(QRegularExpression(QStringLiteral("^'.*' is not a valid")),
        QStringLiteral("'…' is not a valid"));
    // A count of one is quoted as it is ("1 vez", "1 error"), a larger one as "N".
    text.replace(QRegularExpression(QStringLiteral("^(El error se repitió|Hubo) (?!1 )\\d+")),
        QStringLiteral("\\1 N"));
    text.replace(
        QRegularExpression(QStringLiteral("el último: .*$")), QStringLiteral("el último: …"));
    // A hint names the port the test used.
    text.replace(QRegularExpression(QStringLiteral("«(/dev/|COM)[^»]*»")), QStringLiteral("«…»"));
    // The manual's place ends its box.
    text.replace(QRegularExpression(QStringLiteral("(Está en|Debería estar en):\\s.*$")),
        QStringLiteral("\\1: …"));
    return collapsed(text);
}

} // namespace

class TestUserManual : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxesOfTheWindow();
    void repeatsCountedInTheOpenBox();
    void everyBaseTextOfThePort();

private:
    // The texts and hints of the boxes that the manual does not quote.
    QStringList unquoted(const QList<ModalBoxes::Record> &records) const;

    QString m_manual;
};

void TestUserManual::initTestCase()
{
    QFile manual(QStringLiteral(LATAS_MANUAL_SOURCE));
    QVERIFY2(manual.open(QIODevice::ReadOnly), qPrintable(manual.fileName()));
    m_manual = collapsed(QString::fromUtf8(manual.readAll()));
}

QStringList TestUserManual::unquoted(const QList<ModalBoxes::Record> &records) const
{
    QStringList missing;
    for (const ModalBoxes::Record &record : records) {
        for (const QString &text : {record.text, record.informativeText}) {
            if (!text.isEmpty() && !m_manual.contains(asQuoted(text)))
                missing.append(asQuoted(text));
        }
    }
    missing.removeDuplicates();
    return missing;
}

void TestUserManual::boxesOfTheWindow()
{
    ModalBoxes boxes;
    WindowRig rig;
    MainWindow &window = *rig.window;
    auto *port = window.findChild<ComPort *>();
    const QString board = port->portName();
    const auto press = [&window](const char *name) { window.findChild<Button *>(name)->click(); };

    press("audioRhythmButton"); // a send before "Activar"
    port->setPortName(QStringLiteral("/dev/no-such-board"));
    press("activateButton"); // a port that does not exist
    window.setPortList([]() -> std::vector<serial::PortEntry> {
        throw serial::SerialError(serial::Operation::ListPorts, EACCES);
    });
    press("selectPortButton"); // the list of ports cannot be read
    port->setPortName(board);
    rig.activate();
    window.findChild<QLineEdit *>(QStringLiteral("redLevelEdit"))->setText(QStringLiteral("doce"));
    press("redUpButton"); // a level that is not a number
    rig.board.unplug();
    press("presetRedButton"); // the board unplugged
    rig.clock.setExhausted(true);
    press("activateButton"); // no timer left
    QTemporaryDir folder;
    const FakeOpener opener(FakeOpener::Answer::Refuses);
    window.setUserManual(folder.filePath(QStringLiteral("index.html")));
    rig.ui.actionManual->trigger(); // no browser opens the manual
    QTRY_COMPARE_WITH_TIMEOUT(boxes.records().size(), 7, 10000);
    window.setUserManual(QString());
    rig.ui.actionManual->trigger(); // no manual installed
    rig.ui.actionTheory->trigger();
    QTest::mouseClick(
        window.findChild<QWidget *>(QStringLiteral("channelPicture2")), Qt::LeftButton);
    press("presetWhiteButton"); // a channel without a board

    QCOMPARE(boxes.records().size(), 10);
    const QStringList missing = unquoted(boxes.records());
    QVERIFY2(missing.isEmpty(), qPrintable("not in the manual:\n" + missing.join('\n')));
}

// The two lines that count failures under an open box, for the same failure and for others, with
// one of them and with more.
void TestUserManual::repeatsCountedInTheOpenBox()
{
    const QString failure = ComPortError(serial::Operation::Write, EIO).message();
    const QString other = ComPortError(serial::Operation::Open, ENOENT).message();
    QStringList summaries;
    QStringList under; // the failures while the box is open
    ModalBoxes boxes([&](QWidget &modal) {
        for (const QString &latest : under) {
            ErrorBox::show(latest);
            summaries.append(static_cast<QMessageBox &>(modal).informativeText());
        }
        ModalBoxes::closeNormally(modal);
    });
    under = {failure, other}; // "1 vez", then "2 errores"
    ErrorBox::show(failure);
    under = {other, failure}; // "1 error", then "2 veces"
    ErrorBox::show(failure);
    QCOMPARE(summaries.size(), 4);

    QList<ModalBoxes::Record> asRecords;
    for (const QString &summary : summaries)
        asRecords.append({QString(), summary, QString(), QMessageBox::NoIcon, {}});
    const QStringList missing = unquoted(asRecords);
    QVERIFY2(missing.isEmpty(), qPrintable("not in the manual:\n" + missing.join('\n')));
}

// Every base text of the port's errors, also those that take a device refusing its settings,
// and the hint under a refused open. (The purge's text is left out: no box shows it, as a change
// of port releases the device all the same; nor does any box show the read's, as a failed read
// only ends the listening for a board's greeting.)
void TestUserManual::everyBaseTextOfThePort()
{
    using serial::Operation;
    QStringList missing;
    for (Operation operation : {Operation::Open, Operation::SetupQueues, Operation::SetLineSettings,
             Operation::SetTimeouts, Operation::Write, Operation::ListPorts}) {
        if (!m_manual.contains(ComPortError::baseText(operation)))
            missing.append(ComPortError::baseText(operation));
    }
    const ComPortError refused(Operation::Open, EACCES);
    missing
        += unquoted({{QString(), refused.message(), refused.hint(), QMessageBox::Critical, {}}});
    QVERIFY2(missing.isEmpty(), qPrintable("not in the manual:\n" + missing.join('\n')));
}

QTEST_MAIN(TestUserManual)
#include "tst_user_manual.moc"
