#include "accessibility.h"

#include "label.h"

#include <QAccessibleWidget>

namespace Accessibility {

namespace {

// Text in the colour of what lies behind it: there is nothing to read.
class DecorationInterface : public QAccessibleWidget
{
public:
    explicit DecorationInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::StaticText)
    { }

    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

// Consulted for each class of an object from the most derived up: a label that is not decorative
// gets Qt's own interface for QLabel.
QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("Lamp"))
        return new QAccessibleWidget(widget, QAccessible::Indicator);
    if (className == QLatin1String("Picture"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("Label") && static_cast<Label *>(widget)->isDecorative())
        return new DecorationInterface(widget);
    return nullptr;
}

} // namespace

void installInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace Accessibility
