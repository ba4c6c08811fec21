// What the console tool's end-to-end tests share: running it in a folder
// of its own, its banner and the handshake's first frames, the catalogue
// it saved, and the ways a stop request reaches a run (a signal, or the
// terminal it runs on closed).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catload.h"
#include "sim_process.h"
#include "test_util.h"

// Runs `exe` with `args` in `dir` (see RunIn).
inline Result Exec(const WorkDir& dir, std::vector<std::string> args, const char* exe = VIST_COM_EXE,
                   const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), exe);
    return RunIn(dir, args, env);
}

inline const char BANNER[] = "Коммуникационная программа для связи прибора VISTEMAR и PC\n"
                             "версия 1.1 (12.01.2018)\n\n";

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

inline const std::string OPENING = "23 23 1B FF 00 00 60";
inline const std::string CONTINUE = "23 23 1B FF 00 01 00 61";

// Starts the console tool as a terminal starts it: in a session of its own
// whose controlling terminal `tty` is its standard input, output and
// error; otherwise as StartIn starts it.
inline pid_t StartOnTerminal(const WorkDir& dir, std::vector<std::string> args, const std::string& tty) {
    args.insert(args.begin(), VIST_COM_EXE);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0 || setsid() < 0) _exit(126);
        const int fd = open(tty.c_str(), O_RDWR);   // a session leader's first terminal is its own
        if (fd < 0) _exit(126);
        for (int i = 0; i < 3; ++i) dup2(fd, i);
        setenv("LC_ALL", "C", 1);
        setenv("VIST_PORTS_FILE", "/nonexistent/vist_ports", 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// A pseudo-terminal for a run; closing it (Close) is closing the terminal
// window: the tool gets SIGHUP and nothing it prints is seen any more.
struct Terminal {
    int master = -1;
    std::string tty;
    Terminal() {
        // Not inherited: the terminal closes only when no process holds it.
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        tty = ptsname(master);
    }
    void Close() {
        if (master >= 0) close(master);
        master = -1;
    }
    ~Terminal() { Close(); }
};

// How a stop request reaches the run.
enum class StopBy { Kill, ClosedTerminal };
struct StopCase {
    const char* what;
    int sig;
    StopBy by;
};
inline const StopCase STOP_CASES[] = {
    {"Ctrl-C", SIGINT, StopBy::Kill},
    {"SIGTERM", SIGTERM, StopBy::Kill},
    {"Ctrl-\\ (SIGQUIT)", SIGQUIT, StopBy::Kill},
    {"the terminal closed (SIGHUP)", SIGHUP, StopBy::ClosedTerminal},
};

// Starts `args` in `dir` for stop case `c`, on a terminal of its own for a
// terminal to be closed.
inline pid_t StartForStop(const StopCase& c, const WorkDir& dir, const std::vector<std::string>& args,
                          Terminal* term) {
    if (c.by == StopBy::ClosedTerminal) return StartOnTerminal(dir, args, term->tty);
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), VIST_COM_EXE);
    return StartIn(dir, argv);
}

inline void Stop(const StopCase& c, pid_t pid, Terminal* term) {
    if (c.by == StopBy::ClosedTerminal)
        term->Close();
    else
        kill(pid, c.sig);
}

// What the run of stop case `c` told: its console output, or, where the
// terminal was closed, the log (UTF-8) in CP1251 as the console writes it,
// with no log left in the other cases.
inline std::string StopReport(const StopCase& c, const WorkDir& dir, const Result& r) {
    const std::string log = Slurp(dir / "Vist_COM.log");
    if (c.by != StopBy::ClosedTerminal) {
        EXPECT_EQ(access((dir / "Vist_COM.log").c_str(), F_OK), -1);
        return r.out;
    }
    EXPECT_EQ(log.substr(0, 8), "\xEF\xBB\xBF==== ");   // a new log: UTF-8 for Notepad
    EXPECT_NE(log.find(" Vist_COM: терминал закрыт (SIGHUP), сеанс прерван\nСОМ: "), std::string::npos) << log;
    EXPECT_NE(log.find("Время завершения"), std::string::npos) << log;
    return Cp(log);
}

// The instrument's saved catalogue.
inline std::unique_ptr<CableCatalogue> LoadSaved(const Sim& sim) {
    auto cat = std::make_unique<CableCatalogue>();
    EXPECT_TRUE(LoadCatalogueFile(sim.save.c_str(), cat.get()).opened) << sim.save;
    return cat;
}
