#include "sim_board.h"

#include "brightness.h"

#include <simavr/avr_adc.h>
#include <simavr/avr_uart.h>
#include <simavr/sim_avr.h>

#include <cstdlib>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <cstdio>
#include <cstring>

namespace {

// ATmega328P data-space addresses of the registers read back.
constexpr int kPortB = 0x25;
constexpr int kTccr1a = 0x80;
constexpr int kOcr1a = 0x88;
constexpr int kOcr1b = 0x8A;
constexpr int kTccr2a = 0xB0;
constexpr int kOcr2a = 0xB3;
constexpr int kUcsr0b = 0xC1;

constexpr uint64_t kDitherPeriodCycles = 8 * 256;

// Frees what reading the ELF file allocated.
void releaseFirmware(elf_firmware_t &firmware)
{
    for (uint32_t i = 0; i < firmware.symbolcount; ++i)
        std::free(firmware.symbol[i]);
    std::free(firmware.symbol);
    std::free(firmware.flash);
    std::free(firmware.eeprom);
    std::free(firmware.fuse);
    std::free(firmware.lockbits);
}

} // namespace

SimBoard::SimBoard(const char *elfPath)
{
    elf_firmware_t firmware;
    std::memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(elfPath, &firmware) != 0) {
        std::fprintf(stderr, "cannot read %s\n", elfPath);
        return;
    }
    m_avr = avr_make_mcu_by_name("atmega328p");
    if (!m_avr)
        return;
    avr_init(m_avr);
    m_avr->log = LOG_ERROR;
    // Simulated time runs as fast as it can: no real-time wait while the firmware sleeps.
    m_avr->sleep = [](avr_t *, avr_cycle_count_t) {};
    m_avr->frequency = kFrequency;
    m_avr->vcc = m_avr->avcc = m_avr->aref = 5000;
    avr_load_firmware(m_avr, &firmware);
    releaseFirmware(firmware); // the core keeps its own copy
    m_avr->frequency = kFrequency;

    uint32_t flags = 0; // no console echo, no sleeping while the firmware polls
    avr_ioctl(m_avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_register_notify(
        avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
        [](avr_irq_t *, uint32_t value, void *board) {
            auto *self = static_cast<SimBoard *>(board);
            self->m_written += static_cast<char>(value);
            self->m_lastWrittenCycle = self->m_avr->cycle;
        },
        this);
    setMicrophone(2500);
    runUntilStarted();
}

// Bytes sent before the receiver is on are lost: waits for it.
void SimBoard::runUntilStarted()
{
    const uint64_t start = cycle();
    while (!(m_avr->data[kUcsr0b] & 0x10) && cycle() - start < kFrequency / 10)
        runCycles(kFrequency / 10000);
    runMs(2);

    // simavr counts a parity bit in every frame; 8N1 has none: 10 bits a byte, not 11. (It
    // works the time out again when the firmware sets the baud rate.)
    for (avr_io_t *io = m_avr->io_port; io; io = io->next) {
        if (io->irq_ioctl_get == AVR_IOCTL_UART_GETIRQ('0'))
            reinterpret_cast<avr_uart_t *>(io)->cycles_per_byte = kByteCycles;
    }
}

void SimBoard::reset()
{
    avr_reset(m_avr);
    runUntilStarted();
}

SimBoard::~SimBoard()
{
    if (m_avr) {
        avr_terminate(m_avr);
        std::free(m_avr); // the core is allocated by avr_make_mcu_by_name and not freed by it
    }
}

uint64_t SimBoard::cycle() const
{
    return m_avr ? m_avr->cycle : 0;
}

double SimBoard::nowMs() const
{
    return static_cast<double>(cycle()) * 1000.0 / kFrequency;
}

void SimBoard::runCycles(uint64_t cycles)
{
    runUntil(m_avr->cycle + cycles);
}

void SimBoard::runUntil(uint64_t until)
{
    while (m_avr->cycle < until) {
        const int state = avr_run(m_avr);
        if (state == cpu_Done || state == cpu_Crashed) {
            std::fprintf(stderr, "the simulated board stopped (state %d)\n", state);
            return;
        }
    }
}

void SimBoard::runMs(double ms)
{
    runCycles(static_cast<uint64_t>(ms * kFrequency / 1000.0));
}

void SimBoard::send(const QByteArray &bytes)
{
    avr_irq_t *input = avr_io_getirq(m_avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    for (const char byte : bytes) {
        avr_raise_irq(input, static_cast<uint8_t>(byte));
        runCycles(kByteCycles);
    }
}

QByteArray SimBoard::takeWritten()
{
    QByteArray written;
    written.swap(m_written);
    return written;
}

void SimBoard::setMicrophone(uint32_t millivolts)
{
    avr_raise_irq(avr_io_getirq(m_avr, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0), millivolts);
}

// A timer1 channel (0 = OC1A red, 1 = OC1B green): connected, it is high for OCR + 1 of 65536
// counts; disconnected, the pin holds its port bit.
uint32_t SimBoard::timer1Duty(int channel) const
{
    const uint8_t *data = m_avr->data;
    const bool connected = data[kTccr1a] & (channel == 0 ? 0x80 : 0x20);
    const int address = channel == 0 ? kOcr1a : kOcr1b;
    if (connected)
        return (data[address] | data[address + 1] << 8) + 1u;
    return data[kPortB] & (channel == 0 ? 0x02 : 0x04) ? kFullDuty : 0;
}

SimBoard::Duties SimBoard::dutiesNow() const
{
    const uint8_t *data = m_avr->data;
    uint32_t blue = 0;
    if ((data[kTccr2a] & 0xC0) == 0xC0) // inverting: high for 255 - OCR2A of 256 counts
        blue = static_cast<uint32_t>(255 - data[kOcr2a]) << 8;
    else
        blue = data[kPortB] & 0x08 ? kFullDuty : 0;
    return {timer1Duty(0), timer1Duty(1), blue};
}

SimBoard::Duties SimBoard::measure()
{
    // One sample in each period, at the same point of it: the periods start every 2048 cycles
    // from power-on, and the overflow interrupt sets the period's duty near its start.
    Duties sum = {0, 0, 0};
    uint64_t sample
        = (m_avr->cycle / kDitherPeriodCycles + 1) * kDitherPeriodCycles + kDitherPeriodCycles / 2;
    for (int period = 0; period < 256; ++period, sample += kDitherPeriodCycles) {
        runUntil(sample);
        const Duties now = dutiesNow();
        sum.red += now.red;
        sum.green += now.green;
        sum.blue += now.blue;
    }
    return {(sum.red + 128) / 256, (sum.green + 128) / 256, (sum.blue + 128) / 256};
}

Rgb SimBoard::levels()
{
    const Duties duties = measure();
    return {levelForDuty(duties.red), levelForDuty(duties.green), levelForDuty(duties.blue)};
}

uint64_t SimBoard::runUntilOutputChanges(uint64_t limitCycles)
{
    const uint64_t start = m_avr->cycle;
    const Duties before = dutiesNow();
    while (m_avr->cycle - start < limitCycles) {
        avr_run(m_avr);
        const Duties now = dutiesNow();
        if (now.red != before.red || now.green != before.green)
            return m_avr->cycle - start;
    }
    return 0;
}
