// The script driver: the whole program over the headless platform, one command a line.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/HeadlessPlatform.h"
#include "program/ProgramApp.h"

namespace korvane {

class Driver {
  public:
    // The windows are composed only when `shot` asks for one; `presenting` composes and
    // presents them at the end of every event, as the game does (for tests and benchmarks).
    // Nothing is kept between runs unless `keepFile` names the file to keep in.
    explicit Driver(AppOptions options, bool presenting = false, std::string keepFile = {});
    ~Driver();

    // Runs a whole script; returns the exit status (0, or 2 after a bad line).
    int run(std::istream& script, std::ostream& out, std::ostream& err);
    // Runs one line. On a bad line returns false with `error` saying what is wrong.
    bool execute(const std::string& line, std::ostream& out, std::string& error);

    ProgramApp& app() { return *app_; }
    HeadlessPlatform& platform() { return platform_; }
    // Advances the virtual clock by ms, firing every timer as it falls due.
    void wait(int64_t ms);
    // The state fields, in the order `state` prints them; only those named, if any are.
    void printState(std::ostream& out, const std::vector<std::string>& only);
    bool isStateField(const std::string& name);

  private:
    HeadlessPlatform platform_;
    std::unique_ptr<ProgramApp> app_;
};

}  // namespace korvane
