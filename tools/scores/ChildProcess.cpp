#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>

namespace soar::scores {

namespace {

struct Pipe {
    int read = -1, write = -1;
    bool Open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    /// A socket pair instead: sending with MSG_NOSIGNAL, a child that stops reading is an EPIPE, never
    /// a SIGPIPE for the whole server.
    bool OpenSocket() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
};

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Keeps the last `keep` bytes: the verdict is the last line, whatever came before it.
void Append(std::string& to, const char* data, std::size_t n, std::size_t keep) {
    to.append(data, n);
    if (to.size() > keep) to.erase(0, to.size() - keep);
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

ChildResult RunChild(const std::vector<std::string>& argv, const std::string& input, const ChildLimits& limits,
                     const std::atomic<bool>* cancel) {
    ChildResult result;
    if (argv.empty()) {
        result.error = "no program";
        return result;
    }
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const rlim_t cpu = static_cast<rlim_t>(std::max(1.0, std::ceil(limits.cpuSeconds)));
    const rlimit cpuLimit{cpu, cpu + 1};
    const rlimit noCore{0, 0};

    Pipe in, out, err;
    if (!in.OpenSocket() || !out.Open() || !err.Open()) {
        for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) Close(*fd);
        result.error = std::string("cannot make pipes: ") + std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) Close(*fd);
        result.error = std::string("cannot start a process: ") + std::strerror(errno);
        return result;
    }
    if (pid == 0) {
        // Its own process group, so a kill reaches anything it starts.
        ::setpgid(0, 0);
        ::dup2(in.read, 0);
        ::dup2(out.write, 1);
        ::dup2(err.write, 2);
        // The server's sockets and files stay out of the child.
        ::close_range(3, ~0U, 0);
        ::setrlimit(RLIMIT_CPU, &cpuLimit);
        // SIGXCPU dumps core by default: a replay at its cap leaves nothing behind.
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The server blocks its stop signals and ignores SIGPIPE; the child gets the defaults back.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(args[0], args.data());
        _exit(127);
    }
    Close(in.read);
    Close(out.write);
    Close(err.write);
    ::fcntl(in.write, F_SETFL, O_NONBLOCK);

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limits.wallSeconds);
    std::size_t written = 0;
    if (input.empty()) Close(in.write);
    bool exited = false, killedHere = false;
    int status = 0;
    rusage usage{};
    char buffer[16384];
    while (true) {
        if (!exited) {
            pid_t w = ::wait4(pid, &status, WNOHANG, &usage);
            if (w == pid) exited = true;
        }
        if (exited && out.read < 0 && err.read < 0) break;
        const bool cancelled = cancel && cancel->load();
        if (!exited && (Clock::now() >= deadline || cancelled)) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            exited = killedHere = true;
            result.end = cancelled ? ChildResult::End::Cancelled : ChildResult::End::WallCap;
            break;
        }
        pollfd fds[3];
        nfds_t n = 0;
        int* owners[3];
        for (int* fd : {&in.write, &out.read, &err.read}) {
            if (*fd < 0) continue;
            fds[n] = {*fd, static_cast<short>(fd == &in.write ? POLLOUT : POLLIN), 0};
            owners[n++] = fd;
        }
        // Short waits: the exit, the deadline and a cancel are noticed between them.
        ::poll(fds, n, 20);
        for (nfds_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int& fd = *owners[i];
            if (&fd == &in.write) {
                ssize_t k = ::send(fd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
                if (k > 0) written += static_cast<std::size_t>(k);
                // A program that stops reading (EPIPE) has what it wanted.
                if ((k < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) Close(fd);
                continue;
            }
            ssize_t k = ::read(fd, buffer, sizeof buffer);
            if (k > 0)
                Append(&fd == &out.read ? result.out : result.err, buffer, static_cast<std::size_t>(k),
                       limits.keepBytes);
            else if (k == 0 || (errno != EAGAIN && errno != EINTR)) Close(fd);
        }
        // A program that exited but left a descendant holding its pipes: stop waiting for them.
        if (exited && Clock::now() >= deadline) break;
    }
    for (int* fd : {&in.write, &out.read, &err.read}) Close(*fd);
    result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    if (killedHere) return result;
    if (WIFEXITED(status)) {
        result.end = ChildResult::End::Exited;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The soft limit sends SIGXCPU; one that ignores it meets the hard limit's SIGKILL.
        const bool atCap = sig == SIGXCPU || (sig == SIGKILL && result.cpuSeconds >= static_cast<double>(cpu));
        result.end = atCap ? ChildResult::End::CpuCap : ChildResult::End::Signalled;
    }
    return result;
}

}  // namespace soar::scores
