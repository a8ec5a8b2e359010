// Opening an address in the desktop's browser: xdg-open with the address as one argument,
// never through a shell, never waiting for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace korvane {

class SdlBrowser {
  public:
    SdlBrowser() = default;
    ~SdlBrowser() { reap(); }
    SdlBrowser(const SdlBrowser&) = delete;
    SdlBrowser& operator=(const SdlBrowser&) = delete;

    void open(const std::string& url);
    // Collects the openers that have finished.
    void reap();

  private:
    std::vector<pid_t> children_;
};

}  // namespace korvane
