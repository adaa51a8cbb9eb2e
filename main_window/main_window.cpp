#include "main_window.h"

#include "ui_main_window.h"

#include "access_keys.h"
#include "announced_ports.h"
#include "application.h"
#include "auto_size.h"
#include "browser_opening.h"
#include "channels.h"
#include "com_port.h"
#include "error_box.h"
#include "fonts.h"
#include "notices.h"
#include "user_manual.h"

#include <QCoreApplication>
#include <QDir>
#include <QShortcut>

MainWindow::MainWindow(Channels &channels, QWidget *parent)
    : QMainWindow(parent)
    , m_channels(channels)
    , m_ui(std::make_unique<Ui::MainWindow>())
    , m_listPorts(serial::listPortsWithAnnounced)
    , m_userManual(UserManual::find(QCoreApplication::applicationDirPath()))
{
    Fonts::applyToApplication(); // before the widgets exist, so that none is polished twice
    m_ui->setupUi(this);
    m_unsetMixColour = m_ui->mixPanel->color();
    m_unsetMixName = m_ui->mixPanel->accessibleName();
    Fonts::applyTo(*this);
    AccessKeys::assignTo(m_ui->mainMenu);
    for (QLineEdit *box : {m_ui->redLevelEdit, m_ui->greenLevelEdit, m_ui->blueLevelEdit,
             m_ui->redLetterEdit, m_ui->greenLetterEdit, m_ui->blueLetterEdit})
        AccessKeys::keepOutOfText(box);
    for (int number = 1; number <= Channels::kCount; ++number)
        watch(m_channels.can(number));
    connect(&m_channels, &Channels::shownChanged, this, &MainWindow::showCan);
    connect(&m_channels, &Channels::selectionChanged, this, &MainWindow::showChannelPictures);
    // The connection lamp blinks while the shown can's board starts, and says so.
    m_ui->connectionLamp->setBlinkingDescription(QStringLiteral("La placa está arrancando"));
    bindEvents();
    bindShortcuts();
    showCan();
    AutoSize::fit(*this, *m_ui->clientArea);
    move(97, 100);
}

// Its own channels are its child, found among its children as its controls are.
MainWindow::MainWindow(
    Scheduler &scheduler, std::unique_ptr<serial::Device> device, QWidget *parent)
    : MainWindow(*new Channels(scheduler, std::move(device)), parent)
{
    m_channels.setParent(this);
}

MainWindow::~MainWindow()
{
    // The channels go quiet before the controls that show them go.
    for (int number = 1; number <= Channels::kCount; ++number) {
        m_channels.can(number).disconnect(this);
        m_channels.can(number).port().disconnect(this);
    }
    m_channels.disconnect(this);
}

void MainWindow::setPortName(const QString &portName)
{
    m_channels.can(1).port().setPortName(portName);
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

    ui.selectPortButton->setOnClick(run(&MainWindow::selectPort));
    for (const auto &[button, control] : sendingButtons())
        button->setOnClick([this, control = control] { press(control); });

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

    for (int number = 1; number <= Channels::kCount; ++number) {
        channelPicture(number)->setOnClick([this, number](Qt::KeyboardModifiers modifiers) {
            clickChannelPicture(number, modifiers);
        });
    }
    ui.creditLabel->setOnClick(run(&MainWindow::toggleLetterBoxes));

    const std::pair<QLineEdit *, int> levels[]
        = {{ui.redLevelEdit, 0}, {ui.greenLevelEdit, 1}, {ui.blueLevelEdit, 2}};
    for (const auto &[box, colour] : levels) {
        connect(box, &QLineEdit::textChanged, this, [this, colour = colour](const QString &text) {
            m_channels.shownCan().setLevelText(colour, text);
        });
    }
}

// The channels without a mouse: Ctrl+N shows channel N alone, Ctrl+Shift+N adds it to the
// selection or takes it out, Ctrl+0 selects every channel that has a board.
void MainWindow::bindShortcuts()
{
    for (int number = 1; number <= Channels::kCount; ++number) {
        const auto key = Qt::Key(Qt::Key_0 + number);
        connect(new QShortcut(QKeySequence(Qt::CTRL | key), this), &QShortcut::activated, this,
            [this, number] { clickChannelPicture(number, Qt::NoModifier); });
        connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | key), this),
            &QShortcut::activated, this,
            [this, number] { clickChannelPicture(number, Qt::ControlModifier); });
    }
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this), &QShortcut::activated, this,
        [this] { m_channels.selectAll(); });
}

void MainWindow::press(Control control)
{
    m_channels.press(control);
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

// A click shows the channel alone; a Ctrl+click adds it to the selection or takes it out.
void MainWindow::clickChannelPicture(int number, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        m_channels.toggleSelected(number);
    else
        m_channels.show(number);
}

void MainWindow::toggleLetterBoxes()
{
    const bool visible = m_ui->redLetterEdit->isHidden();
    m_ui->redLetterEdit->setVisible(visible);
    m_ui->greenLetterEdit->setVisible(visible);
    m_ui->blueLetterEdit->setVisible(visible);
}
