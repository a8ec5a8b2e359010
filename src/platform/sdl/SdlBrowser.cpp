#include "platform/sdl/SdlBrowser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace korvane {

void SdlBrowser::open(const std::string& url) {
    // A leading dash would be read as an option of xdg-open.
    if (url.empty() || url.front() == '-') return;
    reap();
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::string program = "xdg-open";
    std::string arg = url;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    // No shell: the address is one argument, whatever characters it holds.
    if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ) == 0)
        children_.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
}

void SdlBrowser::reap() {
    std::erase_if(children_, [](pid_t pid) {
        const pid_t r = waitpid(pid, nullptr, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

}  // namespace korvane
