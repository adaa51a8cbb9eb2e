#include "board_window.h"

#include "announced_ports.h"
#include "can_view.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QVBoxLayout>

namespace {

const char *const kChannelNames[] = {"Rojo", "Verde", "Azul"};
const QColor kChannelColours[] = {QColor(220, 30, 30), QColor(30, 170, 50), QColor(40, 80, 230)};

} // namespace

QString codeLine(std::chrono::milliseconds at, Command command)
{
    return QStringLiteral("%1 %2").arg(at.count()).arg(QLatin1String(commandDigits(command)));
}

BoardWindow::BoardWindow(VirtualBoard &board, QWidget *parent)
    : QWidget(parent)
    , m_board(board)
    , m_can(new CanView)
    , m_mode(new QLabel)
    , m_note(new QLabel)
    , m_port(new QLabel)
    , m_microphone(new QLabel)
    , m_soundSlider(new QSlider(Qt::Horizontal))
    , m_codes(new QListWidget)
{
    setWindowTitle(QStringLiteral("Placa virtual LatasRGB"));
    m_can->setObjectName(QStringLiteral("canView"));
    m_mode->setObjectName(QStringLiteral("modeLabel"));
    m_note->setObjectName(QStringLiteral("noteLabel"));
    m_soundSlider->setObjectName(QStringLiteral("soundSlider"));
    m_codes->setObjectName(QStringLiteral("codeList"));

    auto *levels = new QGroupBox(QStringLiteral("Niveles"));
    auto *grid = new QGridLayout(levels);
    for (int channel = 0; channel < 3; ++channel) {
        m_bars[channel] = new QProgressBar;
        m_bars[channel]->setRange(0, 255);
        m_bars[channel]->setTextVisible(false);
        QPalette palette = m_bars[channel]->palette();
        palette.setColor(QPalette::Highlight, kChannelColours[channel]);
        m_bars[channel]->setPalette(palette);
        m_values[channel] = new QLabel;
        m_values[channel]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values[channel]->setMinimumWidth(
            m_values[channel]->fontMetrics().horizontalAdvance("0000"));
        grid->addWidget(new QLabel(QString::fromLatin1(kChannelNames[channel])), channel, 0);
        grid->addWidget(m_bars[channel], channel, 1);
        grid->addWidget(m_values[channel], channel, 2);
    }
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("Modo:")));
    QFont bold = m_mode->font();
    bold.setBold(true);
    m_mode->setFont(bold);
    modeRow->addWidget(m_mode, 1);
    grid->addLayout(modeRow, 3, 0, 1, 3);

    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    m_note->hide();

    auto *sound = new QGroupBox(QStringLiteral("Nivel de sonido"));
    auto *soundLayout = new QVBoxLayout(sound);
    m_soundSlider->setRange(0, VirtualBoard::kMaxSoundLevel);
    m_soundSlider->setAccessibleName(QStringLiteral("Nivel de sonido"));
    m_soundSlider->setToolTip(
        QStringLiteral("El micrófono de la placa en «Audio Ritmo»; por encima de 0 manda sobre "
                       "la entrada de sonido del ordenador"));
    soundLayout->addWidget(m_soundSlider);
    m_microphone->setWordWrap(true);
    soundLayout->addWidget(m_microphone);
    setMicrophone({});

    auto *codes = new QGroupBox(QStringLiteral("Últimos códigos (ms desde el arranque)"));
    auto *codesLayout = new QVBoxLayout(codes);
    codesLayout->addWidget(m_codes);
    m_codes->setFocusPolicy(Qt::NoFocus);

    m_port->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_port->setWordWrap(true);

    auto *side = new QVBoxLayout;
    side->addWidget(levels);
    side->addWidget(m_note);
    side->addWidget(sound);
    side->addWidget(codes, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(m_can, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_port);

    connect(m_soundSlider, &QSlider::valueChanged, &m_board, &VirtualBoard::setSoundLevel);
    connect(&m_board, &VirtualBoard::changed, this, &BoardWindow::showState);
    connect(&m_board, &VirtualBoard::codeReceived, this, &BoardWindow::addCode);
    for (const VirtualBoard::ReceivedCode &code : m_board.recentCodes())
        addCode(code.at, code.command);
    showState();
}

void BoardWindow::setPort(const QString &name, const QString &slavePath, const QString &problem)
{
    // Two boards are told apart on the task bar.
    setWindowTitle(QString::fromStdString(serial::virtualBoardTitle(slavePath.toStdString())));
    if (problem.isEmpty()) {
        m_port->setText(QStringLiteral("Puerto para LatasRGB: <b>%1</b> (%2)")
                            .arg(name.toHtmlEscaped(), slavePath.toHtmlEscaped()));
    } else {
        m_port->setText(QStringLiteral("Puerto para LatasRGB: <b>%1</b> (sin anunciar: %2)")
                            .arg(slavePath.toHtmlEscaped(), problem.toHtmlEscaped()));
    }
}

void BoardWindow::setMicrophone(const QString &description)
{
    m_microphone->setText(description.isEmpty()
            ? QStringLiteral("Sin entrada de sonido: el deslizador hace de micrófono.")
            : QStringLiteral("Micrófono: %1").arg(description));
}

void BoardWindow::showState()
{
    const Rgb output = m_board.output();
    const int levels[] = {output.red, output.green, output.blue};
    for (int channel = 0; channel < 3; ++channel) {
        m_bars[channel]->setValue(levels[channel]);
        m_values[channel]->setNum(levels[channel]);
    }
    m_can->setOutput(output);
    m_mode->setText(m_board.booting() ? QStringLiteral("Reiniciando…") : modeName(m_board.mode()));
    m_note->setText(m_board.lineNote());
    m_note->setVisible(!m_board.lineNote().isEmpty());
}

void BoardWindow::addCode(std::chrono::milliseconds at, Command command)
{
    m_codes->insertItem(
        0, QStringLiteral("%1   %2").arg(codeLine(at, command), commandName(command)));
    while (m_codes->count() > VirtualBoard::kRecentCodeCount)
        delete m_codes->takeItem(m_codes->count() - 1);
}
