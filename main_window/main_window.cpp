#include "main_window.h"

#include "ui_main_window.h"

#include "access_keys.h"
#include "announced_ports.h"
#include "application.h"
#include "auto_size.h"
#include "browser_opening.h"
#include "com_port.h"
#include "error_box.h"
#include "fonts.h"
#include "notices.h"
#include "presets.h"
#include "user_manual.h"

#include <QCoreApplication>
#include <QDir>

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// The button of a row of the presets' table: "preset" and the row's OSC name with a capital
// ("red" gives presetRedButton). A row without its button in the window description is a
// mistake that every test of the window shows at once.
Button &presetButton(QWidget &window, const Preset &preset)
{
    QString name = QString::fromLatin1(preset.oscName);
    name = QStringLiteral("preset%1%2Button").arg(name.left(1).toUpper(), name.mid(1));
    auto *button = window.findChild<Button *>(name);
    if (!button)
        qFatal("The window has no button %s for the preset %s", qPrintable(name), preset.name);
    return *button;
}

} // namespace

MainWindow::MainWindow(
    Scheduler &scheduler, std::unique_ptr<serial::Device> device, QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MainWindow>())
    , m_scheduler(scheduler)
    , m_comPort(new ComPort(std::move(device), scheduler, this))
    , m_listPorts(serial::listPortsWithAnnounced)
    , m_userManual(UserManual::find(QCoreApplication::applicationDirPath()))
    , m_unlockTimer(scheduler, 100ms, this)
    , m_blackStepTimer(scheduler, 800ms, this)
    , m_redStepTimer(scheduler, 800ms, this)
    , m_greenStepTimer(scheduler, 800ms, this)
    , m_blueStepTimer(scheduler, 800ms, this)
{
    Fonts::applyToApplication(); // before the widgets exist, so that none is polished twice
    m_ui->setupUi(this);
    m_comPort->setObjectName(QStringLiteral("comPort"));
    m_unlockTimer.setObjectName(QStringLiteral("unlockTimer"));
    m_blackStepTimer.setObjectName(QStringLiteral("blackStepTimer"));
    m_redStepTimer.setObjectName(QStringLiteral("redStepTimer"));
    m_greenStepTimer.setObjectName(QStringLiteral("greenStepTimer"));
    m_blueStepTimer.setObjectName(QStringLiteral("blueStepTimer"));
    Fonts::applyTo(*this);
    AccessKeys::assignTo(m_ui->mainMenu);
    for (QLineEdit *box : {m_ui->redLevelEdit, m_ui->greenLevelEdit, m_ui->blueLevelEdit,
             m_ui->redLetterEdit, m_ui->greenLetterEdit, m_ui->blueLetterEdit})
        AccessKeys::keepOutOfText(box);
    // The connection lamp is lit while the port is open, and blinks while its board starts.
    connect(m_comPort, &ComPort::connectionChanged, m_ui->connectionLamp, &Lamp::setLit);
    connect(m_comPort, &ComPort::startingChanged, m_ui->connectionLamp, [this](bool starting) {
        m_ui->connectionLamp->setBlinkingDescription(QStringLiteral("La placa está arrancando"));
        m_ui->connectionLamp->setBlinking(starting);
    });
    // A port opened or closed is a new situation: a timer that fails after it has its box again.
    connect(m_comPort, &ComPort::connectionChanged, this, [] { ErrorBox::endAllRuns(); });
    connect(m_comPort, &ComPort::connectionChanged, this, [this](bool open) {
        if (open)
            emit portOpened(m_comPort->portName());
    });
    connect(m_comPort, &ComPort::errorOccurred, this, &MainWindow::reportLinkFailure);
    bindEvents();
    AutoSize::fit(*this, *m_ui->clientArea);
    move(97, 100);
}

MainWindow::~MainWindow() = default;

void MainWindow::setPortName(const QString &portName)
{
    m_comPort->setPortName(portName);
}

void MainWindow::setPortList(std::function<std::vector<serial::PortEntry>()> listPorts)
{
    m_listPorts = std::move(listPorts);
}

void MainWindow::setUserManual(const QString &file)
{
    m_userManual = file;
}

// Every event of the window and the handler it runs.
void MainWindow::bindEvents()
{
    using Handler = void (MainWindow::*)();
    const Ui::MainWindow &ui = *m_ui;
    const auto run = [this](Handler handler) { return [this, handler] { (this->*handler)(); }; };

    const std::pair<Button *, Handler> buttons[] = {
        {ui.selectPortButton, &MainWindow::selectPort},
        {ui.activateButton, &MainWindow::activate},
        {ui.redUpButton, &MainWindow::stepRedUp},
        {ui.redDownButton, &MainWindow::stepRedDown},
        {ui.greenUpButton, &MainWindow::stepGreenUp},
        {ui.greenDownButton, &MainWindow::stepGreenDown},
        {ui.blueUpButton, &MainWindow::stepBlueUp},
        {ui.blueDownButton, &MainWindow::stepBlueDown},
        {ui.pcSequenceButton, &MainWindow::togglePcSequence},
        {ui.sequence1Button, &MainWindow::startSequence1},
        {ui.sequence2Button, &MainWindow::startSequence2},
        {ui.resetButton, &MainWindow::resetController},
        {ui.sequence3Button, &MainWindow::startSequence3},
        {ui.audioRhythmButton, &MainWindow::startAudioRhythm},
        {ui.sequence4Button, &MainWindow::startSequence4},
    };
    for (const auto &[button, handler] : buttons)
        button->setOnClick(run(handler));
    // Each preset's button applies its row of the presets' table, bound by member pointer as the
    // handlers above are.
    using PresetHandler = void (MainWindow::*)(const Preset &);
    const PresetHandler apply = &MainWindow::applyPreset;
    for (const Preset &preset : kPresets)
        presetButton(*this, preset).setOnClick([this, apply, &preset] { (this->*apply)(preset); });

    const std::pair<QAction *, Handler> menu[] = {
        {ui.actionQuit, &MainWindow::quit},
        {ui.actionManual, &MainWindow::showManual},
        {ui.actionTheory, &MainWindow::showTheory},
        {ui.actionAbout, &MainWindow::showAbout},
    };
    for (const auto &[action, handler] : menu) {
        connect(action, &QAction::triggered, this,
            [handler = run(handler)] { ErrorBox::guard(handler); });
    }

    ui.channelPicture2->setOnClick(run(&MainWindow::showChannel2Unavailable));
    ui.channelPicture3->setOnClick(run(&MainWindow::showChannel3Unavailable));
    ui.channelPicture4->setOnClick(run(&MainWindow::showChannel4Unavailable));
    ui.creditLabel->setOnClick(run(&MainWindow::toggleLetterBoxes));

    m_unlockTimer.setOnTick(run(&MainWindow::onUnlockTick));
    m_blackStepTimer.setOnTick(run(&MainWindow::onBlackStepTick));
    m_redStepTimer.setOnTick(run(&MainWindow::onRedStepTick));
    m_greenStepTimer.setOnTick(run(&MainWindow::onGreenStepTick));
    m_blueStepTimer.setOnTick(run(&MainWindow::onBlueStepTick));
}

void MainWindow::send(Command command)
{
    m_comPort->write(QByteArray(commandDigits(command), kCommandCodeLength));
    // The link works: a failure after this one is news again.
    ErrorBox::endAllRuns();
}

// A failure of the link found in the background (the line took nothing for a second while codes
// waited): boxed once the running tick has returned, in the run that the retrying sends refused on
// the stalled line belong to.
void MainWindow::reportLinkFailure(const ComPortError &error)
{
    m_scheduler.afterTick([window = QPointer<MainWindow>(this),
                              failure = ErrorBox::Failure {error.message(), error.hint()}] {
        if (window && !Application::terminated())
            ErrorBox::reportBackground(window->m_comPort, failure);
    });
}

// Menu, pictures and the credit label

void MainWindow::quit()
{
    Application::terminate();
}

// The installed manual in the browser, as "latasrgb --manual" opens it; the window goes on while
// the system's opener answers.
void MainWindow::showManual()
{
    if (m_userManual.isEmpty()) {
        const QString place = UserManual::installedPlace(QCoreApplication::applicationDirPath());
        Notices::showMessage(
            QStringLiteral("No se encontró el manual del usuario. Debería estar en:\n%1")
                .arg(QDir::toNativeSeparators(place)));
        return;
    }
    auto *opening = new BrowserOpening(m_userManual, BrowserOpening::kAnswerTime, this);
    connect(opening, &BrowserOpening::finished, this, [this, opening](bool opened) {
        opening->deleteLater();
        ErrorBox::guard([this, opened] { onManualAnswered(opened); });
    });
    opening->start();
}

// Without a browser the user still learns where to open the manual by hand.
void MainWindow::onManualAnswered(bool opened)
{
    if (opened)
        return;
    Notices::showMessage(
        QStringLiteral("No se pudo abrir el manual del usuario en el navegador. Está en:\n%1")
            .arg(QDir::toNativeSeparators(m_userManual)));
}

void MainWindow::showTheory()
{
    Notices::showMessage(QStringLiteral("Vea Modulo Color en Corvenda 3 y Lodrana"));
}

void MainWindow::showAbout()
{
    Notices::showInformation(
        QStringLiteral("LatasRGB - control de latas de LED RGB.\nHecho por el equipo LatasRGB."));
}

void MainWindow::showChannel2Unavailable()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void MainWindow::showChannel3Unavailable()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void MainWindow::showChannel4Unavailable()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void MainWindow::toggleLetterBoxes()
{
    const bool visible = m_ui->redLetterEdit->isHidden();
    m_ui->redLetterEdit->setVisible(visible);
    m_ui->greenLetterEdit->setVisible(visible);
    m_ui->blueLetterEdit->setVisible(visible);
}
