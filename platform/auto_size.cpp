#include "auto_size.h"

#include <QMainWindow>
#include <QWidget>

namespace AutoSize {

void fit(QMainWindow &window, QWidget &clientArea)
{
    window.ensurePolished();
    const QList<QWidget *> controls
        = clientArea.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QRect box;
    for (const QWidget *control : controls) {
        if (!control->isHidden())
            box |= control->geometry();
    }
    if (box.topLeft() != QPoint(0, 0)) {
        for (QWidget *control : controls) {
            if (!control->isHidden())
                control->move(control->pos() - box.topLeft());
        }
    }
    clientArea.setFixedSize(box.size());
    window.setFixedSize(window.sizeHint());
}

} // namespace AutoSize
