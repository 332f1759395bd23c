// Test helper: programs run as users run them (the project's tools, GNU
// parallel): a child process with arguments, its exit status, its standard
// output and error; the "name: value" lines of a tool's report and the bytes
// of the files it wrote.
#ifndef TORVANE_TESTING_PROGRAM_RUN_H
#define TORVANE_TESTING_PROGRAM_RUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace program_run {

struct TRun {
    int Status = -1; // exit status, or 128 + signal
    std::string Out, Err;
};

// Runs program (a path, or a name looked up in PATH) with args and waits for
// it; standard input is /dev/null, and the environment variables env
// ("NAME=value") are added to the test's own. When interruptAfter is given,
// sends SIGINT once standard error has shown that text.
inline TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                       const char* interruptAfter = nullptr,
                       const std::vector<std::string>& env = {}) {
    TRun run;
    int out[2], err[2];
    if (pipe(out) != 0) return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // Both pipes at once, so a child filling one never waits on the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.Out, &run.Err};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
                if (i == 1 && interruptAfter != nullptr && pid > 0 &&
                    run.Err.find(interruptAfter) != std::string::npos) {
                    kill(pid, SIGINT);
                    interruptAfter = nullptr;
                }
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    run.Status = pid < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The "name: value" lines of a report, by name.
inline std::map<std::string, std::string> ReportLines(const std::string& out) {
    std::map<std::string, std::string> r;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) r[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return r;
}

// The bytes of a file; none when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace program_run

#endif
