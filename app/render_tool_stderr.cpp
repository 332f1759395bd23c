#include "app/render_tool_stderr.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace {

// '\n' until something else is written; the last character written after.
std::atomic<char> g_last{'\n'};
bool g_installed = false;

ssize_t WriteToFd2(void*, const char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(STDERR_FILENO, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > 0) g_last.store(buf[done - 1]);
    return done > 0 || size == 0 ? static_cast<ssize_t>(done) : -1;
}

} // namespace

void RenderTool_TrackStderr() {
    if (g_installed) return;
    g_installed = true;
    cookie_io_functions_t io = {};
    io.write = WriteToFd2;
    // glibc's stderr is an ordinary variable that may be set; every later
    // write through stderr (the libraries' fputs included) comes here.
    if (std::FILE* tracked = fopencookie(nullptr, "w", io)) {
        std::fflush(stderr);
        setvbuf(tracked, nullptr, _IONBF, 0);
        stderr = tracked;
    }
}

void RenderTool_StartStderrLine() {
    if (g_last.load() != '\n') std::fputc('\n', stderr);
}
