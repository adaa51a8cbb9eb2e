#pragma once

#include "button.h"
#include "com_port.h"
#include "label.h"
#include "lamp.h"
#include "panel.h"
#include "picture.h"
#include "timer.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>

// The window's controls as tests reach them: each found once by its object name, as the window
// description names them; never through the window's own members. The port and the timers are
// those of channel 1's can, which the window shows at its start. A name that is missing ends the
// test program at once.
struct WindowControls
{
    explicit WindowControls(QWidget &window);

    ComPort *comPort;
    Timer *unlockTimer;
    Timer *blackStepTimer;
    Timer *redStepTimer;
    Timer *greenStepTimer;
    Timer *blueStepTimer;

    QMenu *fileMenu;
    QAction *actionQuit;
    QAction *actionManual;
    QAction *actionTheory;
    QAction *actionAbout;

    QWidget *clientArea;
    Panel *mixPanel;
    Picture *channelPicture1;
    Picture *channelPicture2;
    Picture *channelPicture3;
    Picture *channelPicture4;
    Label *creditLabel;
    Lamp *connectionLamp;
    Lamp *pcSequenceLamp;

    QLineEdit *redLevelEdit;
    QLineEdit *greenLevelEdit;
    QLineEdit *blueLevelEdit;
    QLineEdit *redLetterEdit;
    QLineEdit *greenLetterEdit;
    QLineEdit *blueLetterEdit;

    Button *selectPortButton;
    Button *activateButton;
    Button *resetButton;
    Button *redUpButton;
    Button *redDownButton;
    Button *greenUpButton;
    Button *greenDownButton;
    Button *blueUpButton;
    Button *blueDownButton;
    Button *presetBlackButton;
    Button *presetRedButton;
    Button *presetGreenButton;
    Button *presetBlueButton;
    Button *presetWhiteButton;
    Button *presetFuchsiaButton;
    Button *presetYellowButton;
    Button *presetAquaButton;
    Button *pcSequenceButton;
    Button *sequence1Button;
    Button *sequence2Button;
    Button *sequence3Button;
    Button *sequence4Button;
    Button *audioRhythmButton;
};

// The port dialog's six lists, found by their object names.
struct PortDialogControls
{
    explicit PortDialogControls(QDialog &dialog);

    QDialog *dialog;
    QComboBox *portBox;
    QComboBox *baudRateBox;
    QComboBox *dataBitsBox;
    QComboBox *stopBitsBox;
    QComboBox *parityBox;
    QComboBox *flowControlBox;
};
