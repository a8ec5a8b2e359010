// korvane --record FILE: what the player does, written as a korvane-sim script that plays the
// same game again.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "main/Options.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace korvane {

// Stands between the edge and the program: passes every input on and writes it down as a
// driver command, after a `wait` for the time the game's clock moved on since the last one.
// The script starts with the seed the game windows use and the choices the session was played
// with, as the driver's `#! --seed N [--stage CODE] [--symbols] [--mute] [--calm-title]` line;
// the keys that change a choice later are recorded like any other.
class Recorder : public Input {
  public:
    Recorder(Input& program, Platform& clock, std::ostream& out, uint32_t seed,
             const Choices& choices = {}, const std::string& stageCode = "");

    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void mouseUp(int x, int y, int button) override;
    void keyPress(int code) override;
    void editKey(EditKey key) override;
    void typeText(const std::string& text) override;
    void composeText(const std::string& text) override;
    void windowMoved(int left, int top) override;
    void closeWindow() override;
    // Not the player's doing: the driver's windows have their frame from the start.
    void frameChanged() override { program_.frameChanged(); }

    int64_t nextDeadline() const override { return program_.nextDeadline(); }
    void runTimers(int64_t now) override { program_.runTimers(now); }
    int64_t nextAudibleDeadline() const override { return program_.nextAudibleDeadline(); }
    int visibleWindow() override { return program_.visibleWindow(); }
    std::optional<ClientRect> textInputRect() override { return program_.textInputRect(); }

  private:
    // Writes one command, after the wait that brings the driver's clock to the game's.
    void write(const std::string& command);

    Input& program_;
    Platform& clock_;
    std::ostream& out_;
    int64_t written_until_ = 0;  // the game's clock at the last command written
};

}  // namespace korvane
