// The board layer: UART receive into a ring buffer, the greeting sent by interrupt, the
// millisecond tick, the PWM outputs and the microphone input. All light logic is in the portable
// core.
//
// Outputs (Arduino Uno, ATmega328P at 16 MHz):
//   red   pin 9  = PB1/OC1A  timer1, fast PWM with ICR1 = 65535 as top: 16-bit duty at 244 Hz
//   green pin 10 = PB2/OC1B  timer1, as red
//   blue  pin 11 = PB3/OC2A  timer2, fast PWM 8-bit at 7.8 kHz, inverting output, with the
//                            duty's low byte dithered over successive periods (first-order
//                            error feedback in the overflow interrupt): 16-bit average duty
// Duty 0 disconnects the pin and holds it low, the full duty holds it high: fully off and fully
// on, with no spike or gap from the compare unit.
//   timer0: CTC at 1 kHz, the millisecond clock.
//   ADC: A0 against AVcc, one conversion after another (9.6 kHz), lowest and highest kept per ms.

#include "brightness.h"
#include "led_controller.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <util/atomic.h>

namespace {

constexpr uint16_t kBaudDivider = F_CPU / 16 / 9600 - 1; // 103: 9615 baud, 0.2 % off
constexpr uint8_t kRingSize = 16; // a power of two

struct Received
{
    uint8_t byte;
    uint16_t atMs;
};

Received g_ring[kRingSize];
volatile uint8_t g_ringHead = 0; // written by the receive interrupt
volatile uint8_t g_ringTail = 0; // written by the main loop
volatile uint16_t g_ms = 0;
volatile uint16_t g_sampleLowest = 1023;
volatile uint16_t g_sampleHighest = 0;
volatile uint16_t g_blueDuty = 0;
volatile uint8_t g_greetingSent = kBoardGreetingLength; // all of it: no greeting under way
volatile bool g_greetAgain = false; // a probe came during the greeting

// ---- UART ----

void startSerial()
{
    UBRR0 = kBaudDivider;
    UCSR0A = 0;
    UCSR0C = (1 << UCSZ01) | (1 << UCSZ00); // 8 data bits, no parity, 1 stop bit
    UCSR0B = (1 << RXEN0) | (1 << TXEN0) | (1 << RXCIE0);
}

// Writes the greeting in the background, a byte each time the transmitter has room. Asked for
// during a greeting, it follows that one, so that a PC that started listening half-way through
// still hears a whole one.
void greet()
{
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        if (g_greetingSent < kBoardGreetingLength) {
            g_greetAgain = true;
        } else {
            g_greetingSent = 0;
            UCSR0B |= (1 << UDRIE0);
        }
    }
}

bool takeReceived(Received &received)
{
    bool taken = false;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        const uint8_t tail = g_ringTail;
        if (tail != g_ringHead) {
            received = g_ring[tail];
            g_ringTail = static_cast<uint8_t>((tail + 1) & (kRingSize - 1));
            taken = true;
        }
    }
    return taken;
}

// ---- PWM ----

void startPwm()
{
    DDRB |= (1 << PB1) | (1 << PB2) | (1 << PB3);
    PORTB &= static_cast<uint8_t>(~((1 << PB1) | (1 << PB2) | (1 << PB3)));

    // timer 1: mode 14 (fast PWM, top = ICR1), no prescaler; outputs connected on demand.
    ICR1 = kFullDuty;
    TCCR1A = (1 << WGM11);
    TCCR1B = (1 << WGM13) | (1 << WGM12) | (1 << CS10);

    // timer 2: mode 3 (fast PWM, top = 0xFF), clock / 8; the overflow interrupt dithers.
    TCCR2A = (1 << WGM21) | (1 << WGM20);
    TCCR2B = (1 << CS21);
    TIMSK2 = (1 << TOIE2);
}

// One timer1 channel: OCR1A or OCR1B, its COM1x1 bit and its pin.
void setPwmDuty(volatile uint16_t &compare, uint8_t connectBit, uint8_t pin, uint16_t duty)
{
    if (duty == 0 || duty == kFullDuty) {
        TCCR1A &= static_cast<uint8_t>(~(1 << connectBit));
        if (duty == 0)
            PORTB &= static_cast<uint8_t>(~(1 << pin));
        else
            PORTB |= static_cast<uint8_t>(1 << pin);
    } else {
        compare = duty - 1; // high for OCR1x + 1 = duty of the 65536 timer counts
        TCCR1A |= static_cast<uint8_t>(1 << connectBit);
    }
}

void setBlueDuty(uint16_t duty)
{
    g_blueDuty = duty; // 16-bit write: the interrupt is the only reader and runs with them off
    if (duty == 0 || duty == kFullDuty) {
        TCCR2A &= static_cast<uint8_t>(~((1 << COM2A1) | (1 << COM2A0)));
        if (duty == 0)
            PORTB &= static_cast<uint8_t>(~(1 << PB3));
        else
            PORTB |= static_cast<uint8_t>(1 << PB3);
    } else {
        TCCR2A |= (1 << COM2A1) | (1 << COM2A0); // inverting: high for 255 - OCR2A counts of 256
    }
}

void show(const Rgb &colour)
{
    setPwmDuty(OCR1A, COM1A1, PB1, dutyForLevel(colour.red));
    setPwmDuty(OCR1B, COM1B1, PB2, dutyForLevel(colour.green));
    uint16_t blue = dutyForLevel(colour.blue);
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        setBlueDuty(blue);
    }
}

// ---- Millisecond clock and microphone ----

void startClockAndMicrophone()
{
    TCCR0A = (1 << WGM01); // CTC
    OCR0A = F_CPU / 64 / 1000 - 1;
    TCCR0B = (1 << CS01) | (1 << CS00);
    TIMSK0 = (1 << OCIE0A);

    DIDR0 = (1 << ADC0D);
    ADMUX = (1 << REFS0); // AVcc reference, channel 0
    ADCSRA = (1 << ADEN) | (1 << ADSC) | (1 << ADIE) | (1 << ADPS2) | (1 << ADPS1) | (1 << ADPS0);
}

} // namespace

ISR(USART_RX_vect)
{
    const bool failed = (UCSR0A & ((1 << FE0) | (1 << DOR0))) != 0;
    const uint8_t byte = UDR0;
    const uint8_t head = g_ringHead;
    const uint8_t next = static_cast<uint8_t>((head + 1) & (kRingSize - 1));
    if (next == g_ringTail)
        return; // full: the byte is lost, and the silence rule resynchronises
    g_ring[head].byte = failed ? LedController::kBrokenByte : byte;
    g_ring[head].atMs = g_ms;
    g_ringHead = next;
}

ISR(USART_UDRE_vect)
{
    UDR0 = static_cast<uint8_t>(kBoardGreeting[g_greetingSent]);
    const uint8_t sent = static_cast<uint8_t>(g_greetingSent + 1);
    if (sent < kBoardGreetingLength) {
        g_greetingSent = sent;
    } else if (g_greetAgain) {
        g_greetAgain = false;
        g_greetingSent = 0;
    } else {
        g_greetingSent = sent;
        UCSR0B &= static_cast<uint8_t>(~(1 << UDRIE0));
    }
}

ISR(TIMER0_COMPA_vect)
{
    g_ms = static_cast<uint16_t>(g_ms + 1);
}

ISR(TIMER2_OVF_vect)
{
    static uint8_t error = 0;
    const uint16_t duty = g_blueDuty;
    uint8_t high = static_cast<uint8_t>(duty >> 8);
    const uint8_t sum = static_cast<uint8_t>(error + static_cast<uint8_t>(duty));
    if (sum < error && high < 255)
        ++high; // the fraction carried over: one more count this period
    error = sum;
    OCR2A = static_cast<uint8_t>(255 - high);
}

ISR(ADC_vect)
{
    const uint16_t sample = ADC;
    if (sample < g_sampleLowest)
        g_sampleLowest = sample;
    if (sample > g_sampleHighest)
        g_sampleHighest = sample;
    ADCSRA |= (1 << ADSC);
}

int main()
{
    startPwm();
    startClockAndMicrophone();
    startSerial();
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();

    LedController controller;
    uint16_t lastTick = 0;
    Rgb shown = controller.output();
    show(shown);
    greet(); // set up: codes are read from here on

    for (;;) {
        Received received;
        while (takeReceived(received)) {
            Command command;
            if (controller.receive(received.byte, received.atMs, command)
                == CodeReader::Result::Probe) {
                greet();
            }
        }

        uint16_t ms;
        uint16_t lowest = 1023;
        uint16_t highest = 0;
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
        {
            ms = g_ms;
            if (ms != lastTick) {
                lowest = g_sampleLowest;
                highest = g_sampleHighest;
                g_sampleLowest = 1023;
                g_sampleHighest = 0;
            }
        }
        while (lastTick != ms) {
            lastTick = static_cast<uint16_t>(lastTick + 1);
            controller.millisecond(lowest, highest);
        }

        if (controller.output() != shown) {
            shown = controller.output();
            show(shown);
        }

        cli();
        if (g_ringHead == g_ringTail && g_ms == lastTick) {
            sleep_enable();
            sei();
            sleep_cpu(); // the instruction after sei runs first, so no wake-up is missed
            sleep_disable();
        }
        sei();
    }
}
