// The programs' window icon: the sizes of a title bar and a task bar are embedded and each shows
// the can on a transparent square. The large ones are left out: each embedded size is decoded at
// start, and the desktop takes large icons from the installed theme or the executable's .ico.
#include "program_icon.h"

#include <QtTest>

class TestProgramIcon : public QObject
{
    Q_OBJECT

private slots:
    void everySizeShowsTheCan();
};

void TestProgramIcon::everySizeShowsTheCan()
{
    const QIcon icon = ProgramIcon::icon();
    const QList<int> sizes {16, 22, 24, 32, 48, 64};
    QList<int> available;
    for (const QSize &size : icon.availableSizes())
        available.append(size.width());
    QCOMPARE(available, sizes);
    for (const int size : sizes) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(size / 2, size / 3).alpha(), 255); // the can's front
    }
}

QTEST_MAIN(TestProgramIcon)
#include "tst_program_icon.moc"
