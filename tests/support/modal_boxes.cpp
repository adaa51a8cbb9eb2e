#include "modal_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

ModalBoxes::ModalBoxes(Handler handler)
    : m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

ModalBoxes::~ModalBoxes()
{
    qApp->removeEventFilter(this);
}

QStringList ModalBoxes::texts() const
{
    QStringList texts;
    for (const Record &record : m_records)
        texts.append(record.text);
    return texts;
}

void ModalBoxes::clear()
{
    m_records.clear();
    m_deepest = m_open;
}

void ModalBoxes::closeNormally(QWidget &modal)
{
    if (auto *box = qobject_cast<QMessageBox *>(&modal)) {
        box->defaultButton()->click();
    } else if (auto *dialog = qobject_cast<QDialog *>(&modal)) {
        dialog->reject();
    }
}

int ModalBoxes::failuresCountedIn(const QWidget &box)
{
    const auto *messageBox = qobject_cast<const QMessageBox *>(&box);
    if (!messageBox)
        return 0;
    static const QRegularExpression summary(QStringLiteral(
        "(?:se repitió|Hubo) (\\d+) (?:vez|veces|error|errores) más mientras este aviso "
        "estaba abierto"));
    const QRegularExpressionMatch match = summary.match(messageBox->informativeText());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

bool ModalBoxes::eventFilter(QObject *watched, QEvent *event)
{
    auto *dialog = qobject_cast<QDialog *>(watched);
    if (!dialog || !(dialog->isModal() || dialog->testAttribute(Qt::WA_ShowModal)))
        return false;
    if (event->type() == QEvent::Show) {
        Record record;
        record.title = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            record.text = box->text();
            record.informativeText = box->informativeText();
            record.icon = box->icon();
            for (QAbstractButton *button : box->buttons())
                record.buttons.append(button->text());
        }
        m_records.append(record);
        m_deepest = std::max(m_deepest, ++m_open);
        QPointer<QDialog> shown(dialog);
        QMetaObject::invokeMethod(
            this,
            [this, shown] {
                if (!shown || !shown->isVisible())
                    return;
                if (m_handler)
                    m_handler(*shown);
                else
                    closeNormally(*shown);
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::Hide) {
        --m_open;
    }
    return false;
}
