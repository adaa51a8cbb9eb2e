#include "access_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QWidget>

namespace AccessKeys {

namespace {

class AltKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // A menu's access key never gets here: the shortcut takes it first.
        return (key->modifiers() & Qt::AltModifier) && !(key->modifiers() & Qt::ControlModifier)
            && !key->text().isEmpty() && key->text().front().isPrint();
    }
};

} // namespace

QStringList assign(const QStringList &captions)
{
    QSet<QChar> taken;
    QStringList marked;
    for (const QString &caption : captions) {
        QString text = caption;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar key = text.at(i).toUpper();
            const bool eligible = (key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9');
            if (eligible && !taken.contains(key)) {
                taken.insert(key);
                text.insert(i, QLatin1Char('&'));
                break;
            }
        }
        marked.append(text);
    }
    return marked;
}

void assignTo(QWidget *menuBarOrMenu)
{
    const QList<QAction *> actions = menuBarOrMenu->actions();
    QStringList captions;
    for (const QAction *action : actions)
        captions.append(action->text());
    const QStringList marked = assign(captions);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        actions[i]->setText(marked[i]);
        if (QMenu *menu = actions[i]->menu())
            assignTo(menu);
    }
}

void keepOutOfText(QWidget *textBox)
{
    textBox->installEventFilter(new AltKeyFilter(textBox));
}

} // namespace AccessKeys
