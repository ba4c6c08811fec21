// The simulated instrument as a separate process, and the file helpers
// of work_dir.h, for the end-to-end tests.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "work_dir.h"

// The simulated instrument, started with `options`, stopped at the end.
struct Sim {
    pid_t pid = -1;
    int out = -1;
    std::string line;      // the pseudo-terminal's path
    std::string frames;    // its frame log: every frame received and sent
    std::string save;      // the catalogue it holds after writes

    Sim(const WorkDir& dir, std::vector<std::string> options) {
        frames = dir / "sim_frames.txt";
        save = dir / "sim_saved.txt";
        options.insert(options.begin(), {VIST_SIM_EXE, "--frames", frames, "--save", save});
        int p[2];
        if (pipe(p) != 0) return;
        const pid_t test = getpid();
        pid = fork();
        if (pid == 0) {
            // Ended with the test process, however that ends (a crash or a
            // kill gives the destructor no chance to run).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != test) _exit(127);
            dup2(p[1], 1);
            close(p[0]);
            std::vector<char*> argv;
            for (std::string& o : options) argv.push_back(&o[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(p[1]);
        out = p[0];
        char c;
        while (read(out, &c, 1) == 1 && c != '\n') line += c;
    }
    ~Sim() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // The log's trace lines (trace.h): every frame received and sent.
    std::vector<std::string> TraceLines() const { return Lines(Slurp(frames)); }
    // The bytes in hex of the frames received so far, one per entry; with
    // `want`, waits (up to 3 s) until that many have arrived, since the
    // last one may still be on its way.
    std::vector<std::string> Frames(size_t want = 0) const {
        std::vector<std::string> got = Received();
        for (int i = 0; i < 300 && got.size() < want; ++i) {
            usleep(10000);
            got = Received();
        }
        return got;
    }

private:
    // The hex field of the log's "PC->" lines.
    std::vector<std::string> Received() const {
        std::vector<std::string> hex;
        for (const std::string& l : TraceLines()) {
            std::vector<std::string> f;
            for (size_t at = 0;;) {
                size_t tab = l.find('\t', at);
                f.push_back(l.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
                if (tab == std::string::npos) break;
                at = tab + 1;
            }
            if (f.size() == 5 && f[1] == "PC->") hex.push_back(f[3]);
        }
        return hex;
    }
};

// While it lives, no file this process writes, nor any that a process it
// starts writes, may grow past `bytes`: a write beyond fails (EFBIG), as on
// a full disk, instead of raising SIGXFSZ.
struct FileSizeLimit {
    rlimit old{};
    struct sigaction old_action {};
    explicit FileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old_action);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        sigaction(SIGXFSZ, &old_action, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};

struct Result {
    int status = -1;
    bool signalled = false;   // ended by a signal, not by exiting
    std::string out, err;
};

// Starts `argv` (argv[0] looked up in PATH) in `dir`, standard input at end
// of file (or the terminal `in_tty`), in the "C" locale (so console texts
// come out as CP1251 bytes), with the system's port overrides ignored and
// `env` added.  Standard output goes to `dir`/.out, or, with `closed_out`,
// into a pipe whose reading end is already closed.  Returns the process id.
inline pid_t StartIn(const WorkDir& dir, std::vector<std::string> argv,
                     const std::vector<std::string>& env = {}, bool closed_out = false,
                     const std::string& in_tty = "") {
    std::string out = dir / ".out", err = dir / ".err";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        dup2(in_tty.empty() ? open("/dev/null", O_RDONLY) : open(in_tty.c_str(), O_RDWR | O_NOCTTY), 0);
        int p[2];
        if (closed_out && pipe(p) == 0) {
            close(p[0]);
            dup2(p[1], 1);
        } else {
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        }
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        setenv("LC_ALL", "C", 1);
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(&a[0]);
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Waits for `pid`, started by StartIn in `dir`.  A run that takes longer
// than `limit_s` seconds is killed and reported as status 999; one ended
// by a signal gets 128 + its number.
inline Result FinishIn(const WorkDir& dir, pid_t pid, int limit_s = 120) {
    Result r;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= limit_s * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.status = 999;
            return r;
        }
        usleep(10000);
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.signalled = WIFSIGNALED(status);
    r.out = Slurp(dir / ".out");
    r.err = Slurp(dir / ".err");
    return r;
}

// Runs `argv` in `dir` as StartIn starts it and waits for it.
inline Result RunIn(const WorkDir& dir, std::vector<std::string> argv,
                    const std::vector<std::string>& env = {}, int limit_s = 120) {
    return FinishIn(dir, StartIn(dir, argv, env), limit_s);
}
