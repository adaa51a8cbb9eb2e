#pragma once

#include <QStringList>

class QWidget;

// Automatic access keys for menu captions. The items of one level are taken in order; each gets
// the first character of its caption that is a digit or a letter A-Z and that no earlier item
// of the level has taken, compared in upper case ("Archivo", "Acerca de..." give "&Archivo",
// "A&cerca de...").
namespace AccessKeys {

QStringList assign(const QStringList &captions);

// Marks the actions of a menu bar or menu, and of every menu below it, level by level.
void assignTo(QWidget *menuBarOrMenu);

// Alt with a key is an access key: in this text box, one that no menu takes types nothing
// (as on Windows). AltGr, which Windows reports as Ctrl+Alt, still types its character.
void keepOutOfText(QWidget *textBox);

} // namespace AccessKeys
