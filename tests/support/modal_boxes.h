#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>

#include <functional>

// Watches for modal boxes and dialogs while a test runs. Each one that opens is recorded and then,
// from a queued callback inside its own loop, handed to the handler, which closes it (by
// default: a box's OK, a dialog's Cancel). Counts how deep boxes were stacked.
class ModalBoxes : public QObject
{
public:
    struct Record
    {
        QString title;
        QString text;
        QString informativeText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
    };
    using Handler = std::function<void(QWidget &)>;

    explicit ModalBoxes(Handler handler = {});
    ~ModalBoxes() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    const QList<Record> &records() const { return m_records; }
    QStringList texts() const;
    int deepest() const { return m_deepest; }
    // Boxes and dialogs open at this moment.
    int openNow() const { return m_open; }
    void clear();

    // Closes a box with its default button, a dialog by rejecting it.
    static void closeNormally(QWidget &modal);
    // How many failures an open error box says came while it was open, as its summary line
    // reads ("El error se repitió N veces más…", "Hubo 1 error más…"); 0 when it says none.
    static int failuresCountedIn(const QWidget &box);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    QList<Record> m_records;
    int m_open = 0;
    int m_deepest = 0;
};
