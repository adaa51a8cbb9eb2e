// The window as a screen reader meets it through Qt's accessibility interface: the names, roles
// and descriptions of the controls whose captions do not say what they do, the lamps'
// descriptions that follow their state, the mix panel named after the colour it shows, and the
// decorative labels that it never reads.
#include "presets.h"
#include "window_rig.h"

#include <QAccessible>
#include <QGroupBox>
#include <QtTest>

namespace {

QAccessibleInterface *accessibleOf(QObject *object)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(object);
    if (!interface)
        qFatal("No accessible interface for %s", qPrintable(object->objectName()));
    return interface;
}

QString accessibleName(QObject *object)
{
    return accessibleOf(object)->text(QAccessible::Name);
}

QString accessibleDescription(QObject *object)
{
    return accessibleOf(object)->text(QAccessible::Description);
}

// Every text a screen reader may read of the interface and those below it that it is told are
// there to see.
QStringList readableTexts(QAccessibleInterface *interface)
{
    if (interface->state().invisible)
        return {};
    QStringList texts;
    for (QAccessible::Text text : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        texts.append(interface->text(text));
    if (QAccessibleTextInterface *content = interface->textInterface())
        texts.append(content->text(0, content->characterCount()));
    for (int i = 0; i < interface->childCount(); ++i) {
        if (QAccessibleInterface *child = interface->child(i))
            texts += readableTexts(child);
    }
    return texts;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void namesAndDescriptions_data();
    void namesAndDescriptions();
    void everyControlHasANameOfItsOwn();
    void decorativeLabelsAreNotRead();
    void lampsDescribeTheirState();
    void mixPanelIsNamedAfterItsColour_data();
    void mixPanelIsNamedAfterItsColour();
};

void TestAccessibility::namesAndDescriptions_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("role");
    const QString preset = "Color predeterminado";
    const struct
    {
        const char *control;
        const char *name;
        QString description;
        QAccessible::Role role = QAccessible::Button;
    } rows[] = {
        {"presetBlackButton", "Negro", preset},
        {"presetRedButton", "Rojo", preset},
        {"presetGreenButton", "Verde", preset},
        {"presetBlueButton", "Azul", preset},
        {"presetWhiteButton", "Blanco", preset},
        {"presetFuchsiaButton", "Fucsia", preset},
        {"presetYellowButton", "Amarillo", preset},
        {"presetAquaButton", "Aguamarina", preset},
        {"redUpButton", "Rojo más", "Sube el rojo 5 niveles"},
        {"redDownButton", "Rojo menos", "Baja el rojo 5 niveles"},
        {"greenUpButton", "Verde más", "Sube el verde 5 niveles"},
        {"greenDownButton", "Verde menos", "Baja el verde 5 niveles"},
        {"blueUpButton", "Azul más", "Sube el azul 5 niveles"},
        {"blueDownButton", "Azul menos", "Baja el azul 5 niveles"},
        {"redLevelEdit", "Nivel de rojo", "De 0 a 255", QAccessible::EditableText},
        {"greenLevelEdit", "Nivel de verde", "De 0 a 255", QAccessible::EditableText},
        {"blueLevelEdit", "Nivel de azul", "De 0 a 255", QAccessible::EditableText},
        // Hidden at start, but a click on the credit label shows them.
        {"redLetterEdit", "Casilla de letra R", "Sin función", QAccessible::EditableText},
        {"greenLetterEdit", "Casilla de letra G", "Sin función", QAccessible::EditableText},
        {"blueLetterEdit", "Casilla de letra B", "Sin función", QAccessible::EditableText},
        {"connectionLamp", "Lámpara de conexión", "Desconectado", QAccessible::Indicator},
        {"pcSequenceLamp", "Lámpara de Secuencia PC1", "Apagada: la secuencia no se repite",
            QAccessible::Indicator},
        // A channel's picture says its board and its colour, and whether it is shown and selected.
        {"channelPicture1", "Canal 1", "Placa en %port; mostrado; seleccionado",
            QAccessible::Graphic},
        {"channelPicture2", "Canal 2", "Sin placa", QAccessible::Graphic},
        {"channelPicture3", "Canal 3", "Sin placa", QAccessible::Graphic},
        {"channelPicture4", "Canal 4", "Sin placa", QAccessible::Graphic},
        {"mixPanel", "Ningún color todavía",
            "Color resultante: el último color elegido para las luces", QAccessible::Border},
        {"creditLabel", "Autoría: LatasRGB",
            "Un clic muestra u oculta las casillas de letras R, G y B", QAccessible::StaticText},
        // Captions that say what the button does are its name.
        {"activateButton", "Activar", ""},
        {"audioRhythmButton", "Audio Ritmo", ""},
    };
    for (const auto &row : rows) {
        QTest::newRow(row.control)
            << row.control << QString::fromUtf8(row.name) << row.description << int(row.role);
    }
}

void TestAccessibility::namesAndDescriptions()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(int, role);
    WindowRig rig;
    QWidget *widget = rig.window->findChild<QWidget *>(control);
    QVERIFY(widget);
    QCOMPARE(accessibleName(widget), name);
    QCOMPARE(accessibleDescription(widget),
        QString(description).replace(QStringLiteral("%port"), rig.board.path()));
    QCOMPARE(accessibleOf(widget)->role(), QAccessible::Role(role));
}

// Without a name of its own a control is read by its group box's title, so eight buttons would
// all be "Colores Predeterminados".
void TestAccessibility::everyControlHasANameOfItsOwn()
{
    WindowRig rig;
    int controls = 0;
    for (QWidget *widget : rig.window->findChildren<QWidget *>()) {
        const bool control = qobject_cast<Button *>(widget) || qobject_cast<Lamp *>(widget)
            || qobject_cast<Picture *>(widget) || widget == rig.ui.mixPanel
            || qobject_cast<QLineEdit *>(widget);
        if (!control)
            continue;
        ++controls;
        const auto *group = qobject_cast<QGroupBox *>(widget->parentWidget());
        const QString name = accessibleName(widget);
        QVERIFY2(!name.isEmpty() && !(group && name == group->title()),
            qPrintable(widget->objectName() + " is read as \"" + name + "\""));
    }
    QCOMPARE(controls, 15 + kPresetCount + 2 + 4 + 1 + 3 + 3);
}

// "Label." and "..." are black on the black window: no one sees them, and a screen reader does
// not read them either, while the labels stay in the window.
void TestAccessibility::decorativeLabelsAreNotRead()
{
    WindowRig rig;
    rig.window->show();
    for (const char *label : {"edgeLabel", "cornerLabel"}) {
        QWidget *widget = rig.window->findChild<QWidget *>(label);
        QVERIFY(widget && widget->isVisible());
        QVERIFY2(accessibleOf(widget)->state().invisible, label);
    }
    const QStringList texts = readableTexts(accessibleOf(rig.window.get()));
    QVERIFY(texts.contains("Autoría: LatasRGB"));
    QVERIFY2(!texts.contains("Label.") && !texts.contains("..."), qPrintable(texts.join(", ")));
}

void TestAccessibility::lampsDescribeTheirState()
{
    WindowRig rig;
    const WindowControls &ui = rig.ui;

    rig.activate();
    QCOMPARE(accessibleDescription(ui.connectionLamp), QString("Conectado"));

    ui.pcSequenceButton->click();
    QCOMPARE(
        accessibleDescription(ui.pcSequenceLamp), QString("Encendida: la secuencia se repite"));
    ui.pcSequenceButton->click();
    QCOMPARE(
        accessibleDescription(ui.pcSequenceLamp), QString("Apagada: la secuencia no se repite"));

    ui.comPort->close();
    QCOMPARE(accessibleDescription(ui.connectionLamp), QString("Desconectado"));
    // The names stay: only the state is new.
    QCOMPARE(accessibleName(ui.connectionLamp), QString("Lámpara de conexión"));
    QCOMPARE(accessibleName(ui.pcSequenceLamp), QString("Lámpara de Secuencia PC1"));
}

void TestAccessibility::mixPanelIsNamedAfterItsColour_data()
{
    QTest::addColumn<QStringList>("levels"); // typed into the three boxes first
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    const QStringList zero = {"0", "0", "0"};
    const struct
    {
        const char *row;
        QStringList levels;
        const char *button;
        const char *name;
    } rows[] = {
        {"black", zero, "presetBlackButton", "Negro"},
        {"red", zero, "presetRedButton", "Rojo"},
        {"lime", zero, "presetGreenButton", "Verde"},
        {"blue", zero, "presetBlueButton", "Azul"},
        {"white", zero, "presetWhiteButton", "Blanco"},
        {"fuchsia", zero, "presetFuchsiaButton", "Fucsia"},
        {"yellow", zero, "presetYellowButton", "Amarillo"},
        {"aqua", zero, "presetAquaButton", "Aguamarina"},
        {"a step off the presets", {"120", "35", "0"}, "redUpButton", "Rojo 125, verde 35, azul 0"},
        {"a step onto a preset", {"255", "255", "5"}, "blueDownButton", "Amarillo"},
        // The panel shows the low 8 bits of each level, and is named by what it shows.
        {"a typed level out of range", {"300", "0", "-15"}, "greenUpButton",
            "Rojo 44, verde 5, azul 241"},
        {"a step that cannot go on still paints", {"0", "255", "255"}, "greenUpButton",
            "Aguamarina"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.row) << row.levels << row.button << row.name;
}

void TestAccessibility::mixPanelIsNamedAfterItsColour()
{
    QFETCH(QStringList, levels);
    QFETCH(QString, button);
    QFETCH(QString, name);
    WindowRig rig;
    const WindowControls &ui = rig.ui;
    rig.activate();
    ui.redLevelEdit->setText(levels[0]);
    ui.greenLevelEdit->setText(levels[1]);
    ui.blueLevelEdit->setText(levels[2]);
    ui.mixPanel->setAccessibleName(QString()); // forgets the black of the activation

    rig.window->findChild<Button *>(button)->click();
    QCOMPARE(accessibleName(ui.mixPanel), name);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
