#include "access_keys.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidget>

namespace AccessKeys {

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

} // namespace AccessKeys
