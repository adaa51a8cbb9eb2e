/*
 * The far end of the serial line for tst_win32_serial: a pseudo-terminal whose slave stands in
 * for the COM port, and whose master this helper holds.
 *
 *   pty_helper <dir>
 *
 * Writes the slave's path to <dir>/slave, keeps the slave open (so that the line stays up between
 * the test's opens) and collects what arrives on the master. The test asks through files: it
 * writes one command to <dir>/request (by renaming a finished file onto it); the helper answers in
 * <dir>/reply, likewise renamed into place, and removes the request. Commands:
 *   termios  the slave's line settings as "speed=9600 bits=8 parity=none stop=1 crtscts=0
 *            ixon=0 ixoff=0"
 *   take     the bytes the master has received since the last take (reading again after stop)
 *   stop     stops reading the master and fills the line's queue from the slave's side until it
 *            takes no more, so that the test's next write finds no room; take frees it again
 *   slow     as stop, and then reads a few bytes at a time (256 every 20 ms), a line that drains
 *            slowly; take reads all again
 *   xoff     the board's stop character (XOFF) to the program; xon its start character (XON)
 *   greet    the board's greeting, "LatasRGB\r\n", to the program, left for it to read
 *   hangup   closes the master, which hangs up the line: writes on the slave fail from then on
 *   quit     ends the helper
 * Ends also on SIGTERM or SIGINT.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

static volatile sig_atomic_t stopping;

static void on_signal(int signo)
{
    (void)signo;
    stopping = 1;
}

static char received[262144];
static size_t received_size;

static int write_file(const char *dir, const char *name, const char *data, size_t size)
{
    char path[4096], temporary[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    snprintf(temporary, sizeof temporary, "%s/%s.tmp", dir, name);
    FILE *file = fopen(temporary, "wb");
    if (!file)
        return -1;
    const int ok = fwrite(data, 1, size, file) == size;
    if (fclose(file) != 0 || !ok)
        return -1;
    return rename(temporary, path);
}

static void drain(int *master)
{
    if (*master < 0)
        return;
    for (;;) {
        char buffer[4096];
        const ssize_t n = read(*master, buffer, sizeof buffer);
        if (n > 0) {
            size_t room = sizeof received - received_size;
            size_t take = (size_t)n < room ? (size_t)n : room;
            memcpy(received + received_size, buffer, take);
            received_size += take;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

static unsigned long speed_value(speed_t speed)
{
    static const struct
    {
        speed_t code;
        unsigned long value;
    } table[] = {
        {B0, 0},
        {B50, 50},
        {B75, 75},
        {B110, 110},
        {B134, 134},
        {B150, 150},
        {B200, 200},
        {B300, 300},
        {B600, 600},
        {B1200, 1200},
        {B1800, 1800},
        {B2400, 2400},
        {B4800, 4800},
        {B9600, 9600},
        {B19200, 19200},
        {B38400, 38400},
        {B57600, 57600},
        {B115200, 115200},
        {B230400, 230400},
        {B460800, 460800},
        {B921600, 921600},
    };
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i) {
        if (table[i].code == speed)
            return table[i].value;
    }
    return (unsigned long)-1;
}

static int describe_termios(int slave, char *out, size_t size)
{
    struct termios tio;
    if (tcgetattr(slave, &tio) != 0)
        return snprintf(out, size, "error errno=%d", errno);
    static const char *const sizes[] = {"5", "6", "7", "8"};
    const char *bits = sizes[(tio.c_cflag & CSIZE) == CS5 ? 0
            : (tio.c_cflag & CSIZE) == CS6                ? 1
            : (tio.c_cflag & CSIZE) == CS7                ? 2
                                                          : 3];
    const char *parity = "none";
    if (tio.c_cflag & PARENB) {
        if (tio.c_cflag & CMSPAR)
            parity = (tio.c_cflag & PARODD) ? "mark" : "space";
        else
            parity = (tio.c_cflag & PARODD) ? "odd" : "even";
    }
    return snprintf(out, size, "speed=%lu bits=%s parity=%s stop=%d crtscts=%d ixon=%d ixoff=%d",
        speed_value(cfgetospeed(&tio)), bits, parity, (tio.c_cflag & CSTOPB) ? 2 : 1,
        (tio.c_cflag & CRTSCTS) ? 1 : 0, (tio.c_iflag & IXON) ? 1 : 0,
        (tio.c_iflag & IXOFF) ? 1 : 0);
}

/* Fills the queue towards the master while nobody reads it: large writes, then small ones for the
 * last gaps, until none has gone for 200 ms (the kernel moves queued bytes on to the master's side
 * in the background, and poll() reports no room while small writes still fit). */
static void fill(int slave)
{
    char dots[1024];
    memset(dots, '.', sizeof dots);
    const size_t sizes[] = {sizeof dots, 3, 1};
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    int idle = 0;
    while (idle < 200) {
        int went = 0;
        for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
            while (write(slave, dots, sizes[i]) > 0)
                went = 1;
        }
        idle = went ? 0 : idle + 1;
        usleep(1000);
    }
    fcntl(slave, F_SETFL, flags);
}

/* Takes at most this many bytes from the master. */
static void take_some(int *master, size_t most)
{
    if (*master < 0)
        return;
    char block[4096];
    const ssize_t n = read(*master, block, most < sizeof block ? most : sizeof block);
    if (n > 0 && received_size + (size_t)n <= sizeof received) {
        memcpy(received + received_size, block, (size_t)n);
        received_size += (size_t)n;
    }
}

/* A byte from the board to the program; a read on the slave's side waits for the kernel's
 * pending input work, which is where a stop or start character takes effect. */
static void send_to_program(int master, int slave, char byte)
{
    if (write(master, &byte, 1) != 1)
        return;
    const int flags = fcntl(slave, F_GETFL);
    fcntl(slave, F_SETFL, flags | O_NONBLOCK);
    char buffer[64];
    while (read(slave, buffer, sizeof buffer) > 0) { }
    fcntl(slave, F_SETFL, flags);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <dir>\n", argv[0]);
        return 2;
    }
    const char *dir = argv[1];
    int master = -1, slave = -1;
    if (openpty(&master, &slave, NULL, NULL, NULL) != 0) {
        perror("openpty");
        return 1;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
    signal(SIGHUP, SIG_IGN);

    const char *slave_name = ttyname(slave);
    if (!slave_name || write_file(dir, "slave", slave_name, strlen(slave_name)) != 0) {
        perror("slave name");
        return 1;
    }

    char request_path[4096];
    snprintf(request_path, sizeof request_path, "%s/request", dir);
    int reading = 1; /* 0: stopped, 1: all, 2: slowly */
    while (!stopping) {
        if (master >= 0 && reading == 2) {
            usleep(20000);
            take_some(&master, 256);
        } else if (master >= 0 && reading) {
            struct pollfd watch = {master, POLLIN, 0};
            if (poll(&watch, 1, 20) > 0)
                drain(&master);
        } else {
            usleep(20000);
        }

        FILE *request = fopen(request_path, "rb");
        if (!request)
            continue;
        char command[64] = {0};
        const size_t length = fread(command, 1, sizeof command - 1, request);
        fclose(request);
        unlink(request_path);
        command[length] = '\0';
        command[strcspn(command, "\r\n")] = '\0';

        char answer[256];
        if (strcmp(command, "termios") == 0) {
            const int n = describe_termios(slave, answer, sizeof answer);
            write_file(dir, "reply", answer, (size_t)n);
        } else if (strcmp(command, "take") == 0) {
            reading = 1;
            drain(&master);
            write_file(dir, "reply", received, received_size);
            received_size = 0;
        } else if (strcmp(command, "stop") == 0) {
            drain(&master);
            reading = 0;
            fill(slave);
            write_file(dir, "reply", "ok", 2);
        } else if (strcmp(command, "slow") == 0) {
            drain(&master);
            reading = 2;
            fill(slave);
            write_file(dir, "reply", "ok", 2);
        } else if (strcmp(command, "free") == 0) {
            take_some(&master, 4096);
            write_file(dir, "reply", "ok", 2);
        } else if (strcmp(command, "xoff") == 0 || strcmp(command, "xon") == 0) {
            send_to_program(master, slave, command[2] == 'f' ? 0x13 : 0x11);
            write_file(dir, "reply", "ok", 2);
        } else if (strcmp(command, "greet") == 0) {
            static const char greeting[] = "LatasRGB\r\n";
            const int ok = master >= 0
                && write(master, greeting, sizeof greeting - 1) == (ssize_t)(sizeof greeting - 1);
            write_file(dir, "reply", ok ? "ok" : "failed", ok ? 2 : 6);
        } else if (strcmp(command, "hangup") == 0) {
            if (master >= 0)
                close(master);
            master = -1;
            write_file(dir, "reply", "ok", 2);
        } else if (strcmp(command, "quit") == 0) {
            write_file(dir, "reply", "ok", 2);
            break;
        } else {
            const int n = snprintf(answer, sizeof answer, "error unknown command '%s'", command);
            write_file(dir, "reply", answer, (size_t)n);
        }
    }
    if (master >= 0)
        close(master);
    close(slave);
    return 0;
}
