#include "tr_secretin.h"

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal handler needs to give the terminal its echo back.
int gTerminalFd = -1;
struct termios gSavedTerminal;

const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};

extern "C" void RestoreTerminalAndRaise(int signal) {
    if (gTerminalFd >= 0)
        ::tcsetattr(gTerminalFd, TCSANOW, &gSavedTerminal);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Turns echo off for the lifetime of the object (the line end is still shown,
// so the next output starts on a new line).
class TNoEcho {
public:
    explicit TNoEcho(int fd) {
        if (::tcgetattr(fd, &gSavedTerminal) != 0)
            return;
        gTerminalFd = fd;
        struct sigaction action {};
        action.sa_handler = RestoreTerminalAndRaise;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i)
            ::sigaction(kRestoreSignals[i], &action, &FOldActions[i]);
        struct termios quiet = gSavedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSADRAIN, not TCSAFLUSH: what the user typed ahead is kept.
        ::tcsetattr(fd, TCSADRAIN, &quiet);
    }
    ~TNoEcho() {
        if (gTerminalFd < 0)
            return;
        ::tcsetattr(gTerminalFd, TCSADRAIN, &gSavedTerminal);
        for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i)
            ::sigaction(kRestoreSignals[i], &FOldActions[i], nullptr);
        gTerminalFd = -1;
    }
    TNoEcho(const TNoEcho&) = delete;
    TNoEcho& operator=(const TNoEcho&) = delete;

private:
    struct sigaction FOldActions[std::size(kRestoreSignals)] {};
};

std::string ReadLine(int fd) {
    std::string line;
    line.reserve(kMaxPasswordLine); // no reallocation leaves copies behind
    char c = 0;
    while (line.size() < kMaxPasswordLine) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    c = 0;
    return line;
}

} // namespace

std::string ReadSecretLine(int fd, std::FILE* promptOut, const char* prompt) {
    if (::isatty(fd) != 1)
        return ReadLine(fd);
    // Echo goes off before the prompt shows, so nothing typed at once is echoed.
    TNoEcho quiet(fd);
    std::fputs(prompt, promptOut);
    std::fflush(promptOut);
    return ReadLine(fd);
}

