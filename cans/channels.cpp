#include "channels.h"

#include "com_port.h"
#include "exception.h"

#include <algorithm>
#include <exception>

Channels::Channels(
    Scheduler &scheduler, std::unique_ptr<serial::Device> first, MakeDevice more, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("channels"));
    for (int number = 1; number <= kCount; ++number) {
        Can *can = new Can(number, scheduler, number == 1 ? std::move(first) : more(), this);
        m_cans[std::size_t(number - 1)] = can;
        connect(can, &Can::boardChanged, this, &Channels::updateNaming);
    }
}

Channels::~Channels() = default;

Can &Channels::can(int number) const
{
    Q_ASSERT(number >= 1 && number <= kCount);
    return *m_cans[std::size_t(number - 1)];
}

bool Channels::isSelected(int number) const
{
    return m_selected[std::size_t(number - 1)];
}

std::vector<int> Channels::selection() const
{
    std::vector<int> numbers;
    for (int number = 1; number <= kCount; ++number) {
        if (isSelected(number))
            numbers.push_back(number);
    }
    return numbers;
}

void Channels::show(int number)
{
    const bool alone = selection() == std::vector<int> {number};
    m_selected.fill(false);
    m_selected[std::size_t(number - 1)] = true;
    if (!alone)
        emit selectionChanged();
    if (m_shown != number) {
        m_shown = number;
        emit shownChanged(number);
    }
}

void Channels::toggleSelected(int number)
{
    bool &selected = m_selected[std::size_t(number - 1)];
    if (!selected) {
        selected = true;
        emit selectionChanged();
        m_shown = number;
        emit shownChanged(number);
        return;
    }
    if (selection().size() == 1)
        return;
    selected = false;
    emit selectionChanged();
    if (m_shown == number) {
        m_shown = selection().front();
        emit shownChanged(m_shown);
    }
}

void Channels::selectAll()
{
    bool changed = false;
    for (int number = 1; number <= kCount; ++number) {
        const bool select = number == m_shown || can(number).hasBoard();
        changed = changed || select != isSelected(number);
        m_selected[std::size_t(number - 1)] = select;
    }
    if (changed)
        emit selectionChanged();
}

void Channels::press(Control control)
{
    // "Secuencia PC1" starts the sequence where the shown can's lamp is dark and stops it where
    // that lamp is lit: a can whose lamp differs is left as it is.
    const bool pcSequenceLit = shownCan().isPcSequenceLit();
    std::vector<Can *> cans;
    for (int number : selection()) {
        if (control != Control::PcSequence || can(number).isPcSequenceLit() == pcSequenceLit)
            cans.push_back(&can(number));
    }
    pressAll(cans, control);
}

void Channels::pressOn(int number, Control control)
{
    pressAll({&can(number)}, control);
}

// A can without a board is left out, and so is one that does not accept the control yet (a
// locked button of a can not yet unlocked).
void Channels::pressAll(const std::vector<Can *> &cans, Control control)
{
    std::vector<Can *> pressed;
    for (Can *can : cans) {
        if (can->hasBoard() && can->accepts(control))
            pressed.push_back(can);
    }
    if (pressed.empty()) {
        if (std::none_of(
                cans.begin(), cans.end(), [](const Can *can) { return can->hasBoard(); })) {
            throw Exception(QStringLiteral("Canal %1: no tiene placa").arg(cans.front()->number()),
                QStringLiteral("Elija su puerto con «Seleccionar COM de Arduino»."));
        }
        return;
    }
    // One can: its failure goes on as it was raised, so that it ends the caller as its own would.
    if (pressed.size() == 1) {
        pressed.front()->press(control);
        return;
    }
    std::vector<Exception> failures;
    for (Can *can : pressed) {
        try {
            can->press(control);
        } catch (const Exception &e) {
            failures.push_back(e);
        } catch (const std::exception &e) {
            failures.emplace_back(QString::fromLocal8Bit(e.what()));
        }
    }
    if (failures.size() == 1)
        throw failures.front();
    if (failures.size() > 1)
        throw Exceptions(failures.front(), {failures.begin() + 1, failures.end()});
}

int Channels::channelOnPort(const QString &portName, int except) const
{
    for (int number = 1; number <= kCount; ++number) {
        const Can &other = can(number);
        if (number != except && other.hasBoard()
            && serial::namesSamePort(
                portName.toStdString(), other.port().portName().toStdString())) {
            return number;
        }
    }
    return 0;
}

void Channels::updateNaming()
{
    int boards = 0;
    for (const Can *can : m_cans)
        boards += can->hasBoard() ? 1 : 0;
    for (Can *can : m_cans)
        can->setNamedInFailures(boards > 1);
}
