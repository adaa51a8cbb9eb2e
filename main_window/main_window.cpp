#include "main_window.h"

#include "access_keys.h"
#include "application.h"
#include "auto_size.h"
#include "error_box.h"
#include "fonts.h"
#include "notices.h"

#include <chrono>

using namespace std::chrono_literals;

MainWindow::MainWindow(
    Scheduler &scheduler, std::unique_ptr<serial::Device> device, QWidget *parent)
    : QMainWindow(parent)
    , comPort(new ComPort(std::move(device), this))
    , unlockTimer(scheduler, 100ms)
    , blackStepTimer(scheduler, 800ms)
    , redStepTimer(scheduler, 800ms)
    , greenStepTimer(scheduler, 800ms)
    , blueStepTimer(scheduler, 800ms)
{
    setupUi(this);
    Fonts::applyTo(*this);
    AccessKeys::assignTo(mainMenu);
    for (QLineEdit *box : {redLevelEdit, greenLevelEdit, blueLevelEdit, redLetterEdit,
             greenLetterEdit, blueLetterEdit})
        AccessKeys::keepOutOfText(box);
    connectionLamp->setPort(comPort);
    // A port opened or closed is a new situation: a timer that fails after it has its box again.
    connect(comPort, &ComPort::connectionChanged, this, [] { ErrorBox::endAllRuns(); });
    bindEvents();
    AutoSize::fit(*this, *clientArea);
    move(97, 100);
}

// Every event of the window and the handler it runs.
void MainWindow::bindEvents()
{
    using Handler = void (MainWindow::*)();
    const auto run = [this](Handler handler) { return [this, handler] { (this->*handler)(); }; };

    const std::pair<Button *, Handler> buttons[] = {
        {selectPortButton, &MainWindow::selectPort},
        {activateButton, &MainWindow::activate},
        {redUpButton, &MainWindow::stepRedUp},
        {redDownButton, &MainWindow::stepRedDown},
        {greenUpButton, &MainWindow::stepGreenUp},
        {greenDownButton, &MainWindow::stepGreenDown},
        {blueUpButton, &MainWindow::stepBlueUp},
        {blueDownButton, &MainWindow::stepBlueDown},
        {presetBlackButton, &MainWindow::presetBlack},
        {presetRedButton, &MainWindow::presetRed},
        {presetGreenButton, &MainWindow::presetGreen},
        {presetBlueButton, &MainWindow::presetBlue},
        {presetWhiteButton, &MainWindow::presetWhite},
        {pcSequenceButton, &MainWindow::togglePcSequence},
        {sequence1Button, &MainWindow::startSequence1},
        {sequence2Button, &MainWindow::startSequence2},
        {resetButton, &MainWindow::resetController},
        {presetFuchsiaButton, &MainWindow::presetFuchsia},
        {presetYellowButton, &MainWindow::presetYellow},
        {presetAquaButton, &MainWindow::presetAqua},
        {sequence3Button, &MainWindow::startSequence3},
        {audioRhythmButton, &MainWindow::startAudioRhythm},
        {sequence4Button, &MainWindow::startSequence4},
    };
    for (const auto &[button, handler] : buttons)
        button->setOnClick(run(handler));

    const std::pair<QAction *, Handler> menu[] = {
        {actionQuit, &MainWindow::quit},
        {actionManual, &MainWindow::showManual},
        {actionTheory, &MainWindow::showTheory},
        {actionAbout, &MainWindow::showAbout},
    };
    for (const auto &[action, handler] : menu) {
        connect(action, &QAction::triggered, this,
            [handler = run(handler)] { ErrorBox::guard(handler); });
    }

    channelPicture2->setOnClick(run(&MainWindow::showChannel2Unavailable));
    channelPicture3->setOnClick(run(&MainWindow::showChannel3Unavailable));
    channelPicture4->setOnClick(run(&MainWindow::showChannel4Unavailable));
    creditLabel->setOnClick(run(&MainWindow::toggleLetterBoxes));

    unlockTimer.setOnTick(run(&MainWindow::onUnlockTick));
    blackStepTimer.setOnTick(run(&MainWindow::onBlackStepTick));
    redStepTimer.setOnTick(run(&MainWindow::onRedStepTick));
    greenStepTimer.setOnTick(run(&MainWindow::onGreenStepTick));
    blueStepTimer.setOnTick(run(&MainWindow::onBlueStepTick));
}

void MainWindow::send(Command command)
{
    comPort->write(QByteArray(commandDigits(command), kCommandCodeLength));
    // The link works: a failure after this one is news again.
    ErrorBox::endAllRuns();
}

// Menu, pictures and the credit label

void MainWindow::quit()
{
    Application::terminate();
}

void MainWindow::showManual()
{
    Notices::showMessage(QStringLiteral("Manual en proceso de creacion"));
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
    const bool visible = redLetterEdit->isHidden();
    redLetterEdit->setVisible(visible);
    greenLetterEdit->setVisible(visible);
    blueLetterEdit->setVisible(visible);
}
