#pragma once

#include <QMessageBox>
#include <QString>

// The two notice boxes: modal, centred, one "OK" that Enter and Esc also press. Each returns
// when its box is closed.
namespace Notices {

// Captioned with the application title, no icon.
void showMessage(const QString &text);

// Captioned "Information", with the information icon.
void showInformation(const QString &text);

// Gives a box its one "OK", which Enter and Esc press too; the error box is made the same way.
void setUpOkButton(QMessageBox &box);

} // namespace Notices
