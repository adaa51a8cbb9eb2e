"""LatasRGB as a screen reader on Linux meets it through AT-SPI.

Runs inside a private session bus (run.sh). Starts Xvfb, the accessibility bus and LatasRGB on a
pseudo-terminal, each by its process id, and stops them again at the end. Checks the names, roles
and descriptions of the controls whose captions say nothing and that the decorative labels are not
read, then presses buttons through the
accessibility interface as a screen reader's user does and checks that the connection lamp, the
mix panel and the sequence lamp are heard to change. All the test's files (the runtime folder, the
settings, the logs) stay in the work folder.

Usage: screen_reader.py <latasrgb> <work dir>. Exits with 0 when every check holds, 1 when one
fails, 77 (skipped) when the accessibility bus cannot run here.
"""

import os
import select
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import Gio, GLib

SKIPPED = 77
# Upper bounds for what takes a fraction of a second on an idle machine.
START_SECONDS = 20
CHANGE_SECONDS = 10

PRESET = "Color predeterminado"
# A lamp is a status indicator, for which AT-SPI has no role: its role reads "unknown", and what a
# screen reader says for it, the localized role name, is "indicator".
INDICATOR = "unknown"
# role, name, description: the controls whose captions do not say what they do, at start.
EXPECTED = [
    ("push button", "Negro", PRESET),
    ("push button", "Rojo", PRESET),
    ("push button", "Verde", PRESET),
    ("push button", "Azul", PRESET),
    ("push button", "Blanco", PRESET),
    ("push button", "Fucsia", PRESET),
    ("push button", "Amarillo", PRESET),
    ("push button", "Aguamarina", PRESET),
    ("push button", "Rojo más", "Sube el rojo 5 niveles"),
    ("push button", "Rojo menos", "Baja el rojo 5 niveles"),
    ("push button", "Verde más", "Sube el verde 5 niveles"),
    ("push button", "Verde menos", "Baja el verde 5 niveles"),
    ("push button", "Azul más", "Sube el azul 5 niveles"),
    ("push button", "Azul menos", "Baja el azul 5 niveles"),
    ("text", "Nivel de rojo", "De 0 a 255"),
    ("text", "Nivel de verde", "De 0 a 255"),
    ("text", "Nivel de azul", "De 0 a 255"),
    ("text", "Casilla de letra R", "Sin función"),
    ("text", "Casilla de letra G", "Sin función"),
    ("text", "Casilla de letra B", "Sin función"),
    (INDICATOR, "Lámpara de conexión", "Desconectado"),
    (INDICATOR, "Lámpara de Secuencia PC1", "Apagada: la secuencia no se repite"),
    ("image", "Canal 1", "Placa en {port}; mostrado; seleccionado"),
    ("image", "Canal 2", "Sin placa"),
    ("image", "Canal 3", "Sin placa"),
    ("image", "Canal 4", "Sin placa"),
    ("frame", "Ningún color todavía",
     "Color resultante: el último color elegido para las luces"),
    ("label", "Autoría: LatasRGB", "Un clic muestra u oculta las casillas de letras R, G y B"),
]


class Failure(Exception):
    pass


def wait_for(what, condition, seconds, idle=lambda: None):
    """Polls the condition until it holds; idle() runs between polls."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {seconds} s")
        idle()
        time.sleep(0.02)


class Processes:
    """The services and the program, started here and stopped here by their process ids."""

    def __init__(self, logs):
        self.logs = logs
        self.started = []

    def start(self, name, args, **options):
        log = open(os.path.join(self.logs, name + ".log"), "wb")
        process = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, **options)
        log.close()
        self.started.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def start_display(processes):
    """Xvfb on the first free display; sets DISPLAY to it once it takes connections. It does not
    reset when its last client leaves: a reset refuses the connections that come meanwhile."""
    read_end, write_end = os.pipe()
    processes.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=[write_end])
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + START_SECONDS
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read_end)
    os.environ["DISPLAY"] = ":" + number.decode().strip()


def start_accessibility_bus(processes):
    """The accessibility bus of this session; False when it cannot run here."""
    launcher = processes.start(
        "at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    session = Gio.bus_get_sync(Gio.BusType.SESSION)

    def owned():
        if launcher.poll() is not None:
            return "gone"  # ends the wait: the bus will not come
        reply = session.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), GLib.VariantType("(b)"),
            Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    try:
        return wait_for("the accessibility bus", owned, START_SECONDS) is True
    except Failure:
        return False


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


class ScreenReader:
    """What a screen reader hears of one application: its objects, and the changes it is told."""

    def __init__(self, application):
        self.objects = list(descendants(application))
        self.changes = []
        pyatspi.Registry.registerEventListener(
            self.heard, "object:property-change:accessible-name",
            "object:property-change:accessible-description")

    def heard(self, event):
        self.changes.append((event.source, event.type))

    def listen(self):
        while GLib.MainContext.default().iteration(False):
            pass

    def find(self, role, name):
        for accessible in self.objects:
            accessible.clearCache()
            if accessible.getRoleName() == role and accessible.name == name:
                return accessible
        raise Failure(f"no {role} named {name!r} among: {self.dump()}")

    def check_nothing_reads(self, *texts):
        """No object a screen reader is told it can see has one of the texts as its name or its
        text."""
        for accessible in self.objects:
            accessible.clearCache()
            if not accessible.getState().contains(pyatspi.STATE_SHOWING):
                continue
            read = [accessible.name]
            try:
                read.append(accessible.queryText().getText(0, -1))
            except NotImplementedError:
                pass
            if any(text in read for text in texts):
                raise Failure(f"{accessible.getRoleName()} reads {read!r}")

    def dump(self):
        return "; ".join(f"{a.getRoleName()} {a.name!r} {a.description!r}" for a in self.objects)

    def press(self, name):
        button = self.find("push button", name)

        def enabled():
            button.clearCache()
            return button.getState().contains(pyatspi.STATE_ENABLED)

        wait_for(f"{name!r} enabled", enabled, CHANGE_SECONDS, self.listen)
        button.queryAction().doAction(0)

    def hears(self, what, accessible, attribute, value):
        """Waits until the screen reader is told that the accessible's name or description changed
        (Qt says which object, not what to) and reading it again gives the value."""
        told = (accessible, "object:property-change:accessible-" + attribute)

        def changed():
            accessible.clearCache()
            return told in self.changes and getattr(accessible, attribute) == value

        wait_for(f"{what} ({value!r})", changed, CHANGE_SECONDS, self.listen)
        self.changes = [change for change in self.changes if change != told]
        print(f"PASS: {what}: {value!r}")


def read_available(fd):
    data = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except BlockingIOError:
            return data
        if not chunk:
            return data
        data += chunk


def check(latasrgb, processes):
    master, slave = os.openpty()
    os.set_blocking(master, False)
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    program = processes.start("latasrgb", [latasrgb, "--port", os.ttyname(slave)],
                              env=environment)

    def built_window():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == program.pid:
                if any(d.name == "Activar" for d in descendants(app)):
                    return app
        if program.poll() is not None:
            raise Failure(f"LatasRGB ended with {program.returncode}")
        return None

    reader = ScreenReader(wait_for("LatasRGB's window", built_window, START_SECONDS))

    for role, name, description in EXPECTED:
        description = description.replace("{port}", os.ttyname(slave))
        found = reader.find(role, name)
        if found.description != description:
            raise Failure(f"{role} {name!r} is described as {found.description!r}")
    print(f"PASS: {len(EXPECTED)} controls with their names and descriptions")

    lamp = reader.find(INDICATOR, "Lámpara de conexión")
    sequence_lamp = reader.find(INDICATOR, "Lámpara de Secuencia PC1")
    for found in (lamp, sequence_lamp):
        if found.getLocalizedRoleName() != "indicator":
            raise Failure(f"{found.name!r} is said to be a {found.getLocalizedRoleName()!r}")
    reader.check_nothing_reads("Label.", "...")
    print("PASS: the lamps are indicators; the decorative labels are not read")
    panel = reader.find("frame", "Ningún color todavía")

    reader.press("Activar")
    reader.hears("the connection lamp", lamp, "description", "Conectado")
    reader.hears("the mix panel after activation", panel, "name", "Negro")
    reader.press("Rojo")
    reader.hears("the mix panel after the red preset", panel, "name", "Rojo")
    # The presses ran the window's own handlers: black at activation, then red.
    sent = bytearray()

    def all_sent():
        sent.extend(read_available(master))
        return sent == b"700750"

    try:
        wait_for("the codes on the line", all_sent, CHANGE_SECONDS)
    except Failure as failure:
        raise Failure(f"{failure}: {bytes(sent)!r}") from None
    reader.press("Secuencia PC1")
    reader.hears("the sequence lamp", sequence_lamp, "description",
                 "Encendida: la secuencia se repite")
    os.close(master)
    os.close(slave)


def main():
    latasrgb, work = sys.argv[1:3]
    # A fresh runtime folder, settings and home, so that nothing of the user's is touched.
    for folder in ("runtime", "config", "home", "logs"):
        shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
        os.makedirs(os.path.join(work, folder), mode=0o700)
    os.environ.update(XDG_RUNTIME_DIR=os.path.join(work, "runtime"),
                      XDG_CONFIG_HOME=os.path.join(work, "config"),
                      HOME=os.path.join(work, "home"))
    os.environ.pop("WAYLAND_DISPLAY", None)
    logs = os.path.join(work, "logs")
    processes = Processes(logs)
    began = time.monotonic()
    try:
        start_display(processes)
        if not start_accessibility_bus(processes):
            print("skipped: the accessibility bus does not run here")
            return SKIPPED
        check(latasrgb, processes)
    except Failure as failure:
        print(f"FAIL: {failure}")
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), errors="replace") as log:
                print(f"--- {name}:\n{log.read()}")
        return 1
    finally:
        processes.stop_all()
    print(f"({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
