#pragma once

#include "virtual_board.h"

#include <QWidget>

class CanView;
class QLabel;
class QListWidget;
class QProgressBar;
class QSlider;

// The virtual board's window "Placa virtual LatasRGB": the LED can lit as the board's output,
// the three channel levels as numbers and bars, the mode ("Reiniciando…" while the board
// restarts), a note when the PC's line format is
// not the board's, the last codes received with their times, the port, and the slider "Nivel de
// sonido" with the state of the microphone. It only shows the board's state; it keeps none. The
// parts that change are named after what they show (canView, modeLabel, noteLabel, soundSlider,
// codeList).
class BoardWindow : public QWidget
{
    Q_OBJECT

public:
    explicit BoardWindow(VirtualBoard &board, QWidget *parent = nullptr);

    // The port name to give LatasRGB and the pseudo-terminal behind it, which the window's title
    // names too; a non-empty problem says why the port could not be announced.
    void setPort(const QString &name, const QString &slavePath, const QString &problem);
    // The microphone heard in "Audio Ritmo"; empty when the computer has none.
    void setMicrophone(const QString &description);

private:
    void showState();
    void addCode(std::chrono::milliseconds at, Command command);

    VirtualBoard &m_board;
    CanView *m_can;
    QProgressBar *m_bars[3];
    QLabel *m_values[3];
    QLabel *m_mode;
    QLabel *m_note;
    QLabel *m_port;
    QLabel *m_microphone;
    QSlider *m_soundSlider;
    QListWidget *m_codes;
};

// A code as the list and the standard output show it: "<ms> <code>".
QString codeLine(std::chrono::milliseconds at, Command command);
