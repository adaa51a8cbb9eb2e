#include "fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>
#include <QWidget>

namespace Fonts {

namespace {

// Closest first: the TrueType successor of the bitmap face on Windows, then faces drawn to its
// widths (Liberation Sans matches Arial's metrics).
const QStringList &standIns()
{
    static const QStringList faces {QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
    return faces;
}

QFont withFace(QFont font, const QString &face)
{
    font.setFamilies({face});
#ifdef Q_OS_WIN
    // Qt's GDI font engine draws a stand-in's bold in regular weight at the window's sizes (seen
    // under Wine); the DirectWrite engine, which Qt takes for a font that asks for no hinting,
    // draws it bold. Regular texts and the bitmap "MS Sans Serif" itself stay with GDI.
    if (face != windowFace && font.bold())
        font.setHintingPreference(QFont::PreferNoHinting);
#endif
    return font;
}

} // namespace

QString drawingFace()
{
    // One list of the installed families: asking for each face by name resolves its aliases
    // through the system's font configuration, a cost paid at every start.
    const QStringList installed = QFontDatabase::families();
    const auto isInstalled = [&installed](const QString &face) {
        return installed.contains(face, Qt::CaseInsensitive);
    };
    if (isInstalled(windowFace))
        return windowFace;
    for (const QString &face : standIns()) {
        if (isInstalled(face))
            return face;
    }
    return windowFace;
}

void applyToApplication()
{
    const QString face = drawingFace();

    // The texts that take the system's font: on Windows the menu bar, the menus and the message
    // boxes have fonts of their own class, read first because a new default font clears them.
    constexpr const char *classes[] = {"QMenuBar", "QMenu", "QMessageBox"};
    QList<QFont> classFonts;
    for (const char *className : classes)
        classFonts.append(QApplication::font(className));
    QApplication::setFont(withFace(QApplication::font(), face));
    for (qsizetype i = 0; i < classFonts.size(); ++i)
        QApplication::setFont(withFace(classFonts.at(i), face), classes[i]);
}

void applyTo(QWidget &window)
{
    const QString face = drawingFace();
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    widgets.prepend(&window);
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->testAttribute(Qt::WA_SetFont) && widget->font().families().contains(windowFace))
            widget->setFont(withFace(widget->font(), face));
    }
}

} // namespace Fonts
