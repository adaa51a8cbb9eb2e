#include "window_controls.h"

#include "channels.h"
#include "main_window.h"

namespace {

// The child of that type and name; the only one of the type when no name is given.
template<class T> T *child(QObject &parent, const char *name = nullptr)
{
    T *found = name ? parent.findChild<T *>(QLatin1String(name)) : parent.findChild<T *>();
    if (!found)
        qFatal("No %s %s found", T::staticMetaObject.className(), name ? name : "");
    return found;
}

// The can of channel 1, which the window shows at its start.
Can &firstCan(QWidget &window)
{
    auto *mainWindow = qobject_cast<MainWindow *>(&window);
    if (!mainWindow)
        qFatal("Not the main window");
    return mainWindow->channels().can(1);
}

} // namespace

WindowControls::WindowControls(QWidget &window)
    : comPort(&firstCan(window).port())
    , unlockTimer(child<Timer>(firstCan(window), "unlockTimer"))
    , blackStepTimer(child<Timer>(firstCan(window), "blackStepTimer"))
    , redStepTimer(child<Timer>(firstCan(window), "redStepTimer"))
    , greenStepTimer(child<Timer>(firstCan(window), "greenStepTimer"))
    , blueStepTimer(child<Timer>(firstCan(window), "blueStepTimer"))
    , fileMenu(child<QMenu>(window, "fileMenu"))
    , actionQuit(child<QAction>(window, "actionQuit"))
    , actionManual(child<QAction>(window, "actionManual"))
    , actionTheory(child<QAction>(window, "actionTheory"))
    , actionAbout(child<QAction>(window, "actionAbout"))
    , clientArea(child<QWidget>(window, "clientArea"))
    , mixPanel(child<Panel>(window, "mixPanel"))
    , channelPicture1(child<Picture>(window, "channelPicture1"))
    , channelPicture2(child<Picture>(window, "channelPicture2"))
    , channelPicture3(child<Picture>(window, "channelPicture3"))
    , channelPicture4(child<Picture>(window, "channelPicture4"))
    , creditLabel(child<Label>(window, "creditLabel"))
    , connectionLamp(child<Lamp>(window, "connectionLamp"))
    , pcSequenceLamp(child<Lamp>(window, "pcSequenceLamp"))
    , redLevelEdit(child<QLineEdit>(window, "redLevelEdit"))
    , greenLevelEdit(child<QLineEdit>(window, "greenLevelEdit"))
    , blueLevelEdit(child<QLineEdit>(window, "blueLevelEdit"))
    , redLetterEdit(child<QLineEdit>(window, "redLetterEdit"))
    , greenLetterEdit(child<QLineEdit>(window, "greenLetterEdit"))
    , blueLetterEdit(child<QLineEdit>(window, "blueLetterEdit"))
    , selectPortButton(child<Button>(window, "selectPortButton"))
    , activateButton(child<Button>(window, "activateButton"))
    , resetButton(child<Button>(window, "resetButton"))
    , redUpButton(child<Button>(window, "redUpButton"))
    , redDownButton(child<Button>(window, "redDownButton"))
    , greenUpButton(child<Button>(window, "greenUpButton"))
    , greenDownButton(child<Button>(window, "greenDownButton"))
    , blueUpButton(child<Button>(window, "blueUpButton"))
    , blueDownButton(child<Button>(window, "blueDownButton"))
    , presetBlackButton(child<Button>(window, "presetBlackButton"))
    , presetRedButton(child<Button>(window, "presetRedButton"))
    , presetGreenButton(child<Button>(window, "presetGreenButton"))
    , presetBlueButton(child<Button>(window, "presetBlueButton"))
    , presetWhiteButton(child<Button>(window, "presetWhiteButton"))
    , presetFuchsiaButton(child<Button>(window, "presetFuchsiaButton"))
    , presetYellowButton(child<Button>(window, "presetYellowButton"))
    , presetAquaButton(child<Button>(window, "presetAquaButton"))
    , pcSequenceButton(child<Button>(window, "pcSequenceButton"))
    , sequence1Button(child<Button>(window, "sequence1Button"))
    , sequence2Button(child<Button>(window, "sequence2Button"))
    , sequence3Button(child<Button>(window, "sequence3Button"))
    , sequence4Button(child<Button>(window, "sequence4Button"))
    , audioRhythmButton(child<Button>(window, "audioRhythmButton"))
{ }

PortDialogControls::PortDialogControls(QDialog &dialog)
    : dialog(&dialog)
    , portBox(child<QComboBox>(dialog, "portBox"))
    , baudRateBox(child<QComboBox>(dialog, "baudRateBox"))
    , dataBitsBox(child<QComboBox>(dialog, "dataBitsBox"))
    , stopBitsBox(child<QComboBox>(dialog, "stopBitsBox"))
    , parityBox(child<QComboBox>(dialog, "parityBox"))
    , flowControlBox(child<QComboBox>(dialog, "flowControlBox"))
{ }
