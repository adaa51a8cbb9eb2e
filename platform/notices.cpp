#include "notices.h"

#include "application_title.h"

#include <QMessageBox>

namespace Notices {

namespace {

void showBox(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text);
    setUpOkButton(box);
    box.exec();
}

} // namespace

void setUpOkButton(QMessageBox &box)
{
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
}

void showMessage(const QString &text)
{
    showBox(QMessageBox::NoIcon, Application::title(), text);
}

void showInformation(const QString &text)
{
    showBox(QMessageBox::Information, QStringLiteral("Information"), text);
}

} // namespace Notices
