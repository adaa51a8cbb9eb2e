#include "Unit1.h"

#include "access_keys.h"
#include "application.h"
#include "auto_size.h"
#include "channel_values.h"
#include "error_box.h"
#include "fonts.h"
#include "notices.h"
#include "number_conversion.h"

#include <array>
#include <chrono>

using namespace std::chrono_literals;

TForm1 *Form1 = nullptr;

// A preset colour: its channel values and its code. The panel shows their colour value.
struct TForm1::Preset
{
    std::int32_t red;
    std::int32_t green;
    std::int32_t blue;
    Command code;
};

// A channel step: which channel (0 red, 1 green, 2 blue), up or down, and its code.
struct TForm1::Step
{
    int channel;
    bool up;
    Command code;
};

namespace {

constexpr int kStepSize = 5;
constexpr std::int32_t kHighestBeforeUp = 245;
constexpr std::int32_t kLowestBeforeDown = 5;

} // namespace

TForm1::TForm1(Scheduler &scheduler, std::unique_ptr<serial::Device> device, QWidget *parent)
    : QMainWindow(parent)
    , ComPort1(new TComPort(std::move(device), this))
    , Timer1(scheduler, 100ms)
    , Timer2(scheduler, 800ms)
    , Timer3(scheduler, 800ms)
    , Timer4(scheduler, 800ms)
    , Timer5(scheduler, 800ms)
{
    Fonts::installSubstitutes();
    setupUi(this);
    AccessKeys::assignTo(MainMenu1);
    ComLed1->SetComPort(ComPort1);
    // A port opened or closed is a new situation: a timer that fails after it has its box again.
    connect(ComPort1, &TComPort::connectionChanged, this, [] { ErrorBox::endAllRuns(); });
    bindEvents();
    AutoSize::fit(*this, *ClientArea);
    move(97, 100);
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// Every event of the window and the handler it runs.
void TForm1::bindEvents()
{
    using Handler = void (TForm1::*)();
    const auto run = [this](Handler handler) { return [this, handler] { (this->*handler)(); }; };

    const std::pair<TButton *, Handler> buttons[] = {
        {Button1, &TForm1::Button1Click},   {Button2, &TForm1::Button2Click},
        {Button3, &TForm1::Button3Click},   {Button4, &TForm1::Button4Click},
        {Button5, &TForm1::Button5Click},   {Button6, &TForm1::Button6Click},
        {Button7, &TForm1::Button7Click},   {Button8, &TForm1::Button8Click},
        {Button9, &TForm1::Button9Click},   {Button10, &TForm1::Button10Click},
        {Button11, &TForm1::Button11Click}, {Button12, &TForm1::Button12Click},
        {Button13, &TForm1::Button13Click}, {Button14, &TForm1::Button14Click},
        {Button15, &TForm1::Button15Click}, {Button16, &TForm1::Button16Click},
        {Button17, &TForm1::Button17Click}, {Button18, &TForm1::Button18Click},
        {Button19, &TForm1::Button19Click}, {Button20, &TForm1::Button20Click},
        {Button21, &TForm1::Button21Click}, {Button22, &TForm1::Button22Click},
        {Button23, &TForm1::Button23Click},
    };
    for (const auto &[button, handler] : buttons)
        button->setOnClick(run(handler));

    const std::pair<QAction *, Handler> menu[] = {
        {Salir1, &TForm1::Salir1Click},
        {ManualdelUsuario1, &TForm1::ManualdelUsuario1Click},
        {Teoria1, &TForm1::Teoria1Click},
        {Acercade1, &TForm1::Acercade1Click},
    };
    for (const auto &[action, handler] : menu) {
        connect(action, &QAction::triggered, this,
                [handler = run(handler)] { ErrorBox::guard(handler); });
    }

    Image2->setOnClick(run(&TForm1::Image2Click));
    Image3->setOnClick(run(&TForm1::Image3Click));
    Image4->setOnClick(run(&TForm1::Image4Click));
    Label1->setOnClick(run(&TForm1::Label1Click));

    Timer1.setOnTimer(run(&TForm1::Timer1Timer));
    Timer2.setOnTimer(run(&TForm1::Timer2Timer));
    Timer3.setOnTimer(run(&TForm1::Timer3Timer));
    Timer4.setOnTimer(run(&TForm1::Timer4Timer));
    Timer5.setOnTimer(run(&TForm1::Timer5Timer));
}

void TForm1::FormCreate()
{
}

void TForm1::send(Command command)
{
    ComPort1->WriteStr(QByteArray(commandDigits(command), kCommandCodeLength));
    // The link works: a failure after this one is news again.
    ErrorBox::endAllRuns();
}

// ---- Menu, pictures and the credit label ----

void TForm1::Salir1Click()
{
    Application::terminate();
}

void TForm1::ManualdelUsuario1Click()
{
    Notices::showMessage(QStringLiteral("Manual en proceso de creacion"));
}

void TForm1::Teoria1Click()
{
    Notices::showMessage(QStringLiteral("Vea Modulo Color en Corvenda 3 y Lodrana"));
}

void TForm1::Acercade1Click()
{
    Notices::showInformation(
        QStringLiteral("LatasRGB - control de latas de LED RGB.\nHecho por el equipo LatasRGB."));
}

void TForm1::Image2Click()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void TForm1::Image3Click()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void TForm1::Image4Click()
{
    Notices::showInformation(QStringLiteral("Disponible proximamente"));
}

void TForm1::Label1Click()
{
    const bool visible = Edit4->isHidden();
    Edit4->setVisible(visible);
    Edit5->setVisible(visible);
    Edit6->setVisible(visible);
}

// ---- Controller link ----

void TForm1::Button1Click()
{
    ComPort1->ShowSetupDialog();
}

void TForm1::Button2Click()
{
    // A new activation is a new attempt: a tick that fails after it gets a box again.
    ErrorBox::endAllRuns();
    ComPort1->SetBaudRate(br9600);
    ComPort1->SetParityBits(prNone);
    ComPort1->SetDataBits(dbEight);
    ComPort1->SetStopBits(sbOneStopBit);
    ComPort1->Open();
    Timer1.SetEnabled(true);
}

void TForm1::Timer1Timer()
{
    for (TButton *button : {Button3, Button4, Button5, Button6, Button7, Button8, Button9,
                            Button10, Button11, Button12, Button13, Button15, Button14}) {
        button->setEnabled(true);
    }
    Button9->Click();
    Timer1.SetEnabled(false);
}

void TForm1::Button17Click()
{
    send(Command::Reset);
}

// ---- Channel steps ----

// Reads all three levels first: a rejected text ends the step before anything is written,
// sent or painted. A failed send leaves the new texts written and the panel as it was.
void TForm1::step(const Step &step)
{
    std::array<std::int32_t, 3> level = {
        NumberConversion::readChannelValue(Edit1->text()),
        NumberConversion::readChannelValue(Edit2->text()),
        NumberConversion::readChannelValue(Edit3->text()),
    };
    std::int32_t &channel = level[step.channel];
    if (step.up ? channel <= kHighestBeforeUp : channel >= kLowestBeforeDown) {
        channel += step.up ? kStepSize : -kStepSize;
        Edit1->setText(channelText(level[0]));
        Edit2->setText(channelText(level[1]));
        Edit3->setText(channelText(level[2]));
        send(step.code);
    }
    Panel2->setColor(toQColor(colorValue(level[0], level[1], level[2])));
}

void TForm1::Button3Click()
{
    step({0, true, Command::RedUp});
}

void TForm1::Button4Click()
{
    step({0, false, Command::RedDown});
}

void TForm1::Button5Click()
{
    step({1, true, Command::GreenUp});
}

void TForm1::Button6Click()
{
    step({1, false, Command::GreenDown});
}

void TForm1::Button7Click()
{
    step({2, true, Command::BlueUp});
}

void TForm1::Button8Click()
{
    step({2, false, Command::BlueDown});
}

// ---- Presets ----

// Paints the panel and writes the three texts before the send, so a failed send leaves the
// preset's colour and values shown.
void TForm1::applyPreset(const Preset &preset)
{
    Panel2->setColor(toQColor(colorValue(preset.red, preset.green, preset.blue)));
    Edit1->setText(channelText(preset.red));
    Edit2->setText(channelText(preset.green));
    Edit3->setText(channelText(preset.blue));
    send(preset.code);
}

void TForm1::Button9Click()
{
    applyPreset({0, 0, 0, Command::Black});
}

void TForm1::Button10Click()
{
    applyPreset({255, 0, 0, Command::Red});
}

void TForm1::Button11Click()
{
    applyPreset({0, 255, 0, Command::Green});
}

void TForm1::Button12Click()
{
    applyPreset({0, 0, 255, Command::Blue});
}

void TForm1::Button13Click()
{
    applyPreset({255, 255, 255, Command::White});
}

void TForm1::Button18Click()
{
    applyPreset({255, 0, 255, Command::Fuchsia});
}

void TForm1::Button19Click()
{
    applyPreset({255, 255, 0, Command::Yellow});
}

void TForm1::Button20Click()
{
    applyPreset({0, 255, 255, Command::Aqua});
}

// ---- Sequences and controller modes ----

void TForm1::Button14Click()
{
    ILLed1->SetValue(!ILLed1->Value());
    Button9->Click();
    Timer2.SetEnabled(true);
}

void TForm1::Timer2Timer()
{
    Button9->Click();
    Timer3.SetEnabled(true);
    Timer2.SetEnabled(false);
}

void TForm1::Timer3Timer()
{
    Button10->Click();
    Timer4.SetEnabled(true);
    Timer3.SetEnabled(false);
}

void TForm1::Timer4Timer()
{
    Button11->Click();
    Timer5.SetEnabled(true);
    Timer4.SetEnabled(false);
}

void TForm1::Timer5Timer()
{
    Button12->Click();
    Timer2.SetEnabled(ILLed1->Value());
    Timer5.SetEnabled(false);
}

void TForm1::Button15Click()
{
    send(Command::Sequence1);
}

void TForm1::Button16Click()
{
    send(Command::Sequence2);
}

void TForm1::Button21Click()
{
    send(Command::Sequence3);
}

void TForm1::Button23Click()
{
    send(Command::Sequence4);
}

void TForm1::Button22Click()
{
    send(Command::AudioRhythm);
}
