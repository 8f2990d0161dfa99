// Runs a piece of a test in a forked child process, which may change its own
// limits, mounts, user or signals freely, and reads back its account.
#pragma once

#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace child {

// The child runs body, which writes its account to the descriptor it is
// given, then exits. Returns the account, with a note of how the child
// ended if it did not exit with 0; a child still running after timeoutMs of
// silence is killed.
inline std::string Account(const std::function<void(int fd)>& body, int timeoutMs = 20000)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
        ::close(pipeFds[0]);
        body(pipeFds[1]);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string account;
    char buffer[512];
    pollfd ready{pipeFds[0], POLLIN, 0};
    while (::poll(&ready, 1, timeoutMs) == 1) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        account.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    ::kill(pid, SIGKILL);  // if it hangs
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) account += "[ended by signal " + std::to_string(WTERMSIG(status)) + "]\n";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) account += "[exit " + std::to_string(WEXITSTATUS(status)) + "]\n";
    return account;
}

// Writes all of text to fd; a child that cannot report exits with 2.
inline void Report(int fd, const std::string& text)
{
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) ::_exit(2);
}

}  // namespace child
