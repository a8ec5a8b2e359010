// A folder served as it is (--web DIR): the browser build of the game, or any folder. Only
// regular files inside the folder are ever opened: every step of the path is opened on its
// own without following symbolic links, so no name, encoded or not, leads outside it.
#pragma once

#include <string>

#include "Http.h"

namespace korvane::ranking {

class StaticFiles {
  public:
    // Opens the folder; throws std::runtime_error if it is not one.
    explicit StaticFiles(const std::string& dir);
    ~StaticFiles();
    StaticFiles(const StaticFiles&) = delete;
    StaticFiles& operator=(const StaticFiles&) = delete;

    // The file the request's path names ("/" and a path ending in "/": its index.html), or
    // a refusal made with `errorPage`: 404 for what is not there (or is a folder, or a
    // symbolic link), 403 for what is not a regular file, 400 for a path that is not one.
    HttpResponse serve(const HttpRequest& req, const HttpErrorPage& errorPage) const;

    // The media type sent for a file name.
    static const char* mediaType(const std::string& name);

  private:
    int dirFd_ = -1;
};

}  // namespace korvane::ranking
