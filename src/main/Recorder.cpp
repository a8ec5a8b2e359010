#include "main/Recorder.h"

namespace korvane {

namespace {

std::string point(const char* command, int x, int y) {
    return std::string(command) + " " + std::to_string(x) + " " + std::to_string(y);
}

std::string point(const char* command, int x, int y, int button) {
    return point(command, x, y) + " " + std::to_string(button);
}

}  // namespace

Recorder::Recorder(Input& program, Platform& clock, std::ostream& out, uint32_t seed,
                   const Choices& choices, const std::string& stageCode)
    : program_(program), clock_(clock), out_(out), written_until_(clock.now()) {
    out_ << "#! --seed " << seed << (stageCode.empty() ? "" : " --stage " + stageCode)
         << choiceWords(choices) << "\n"
         << "# Recorded by korvane --record; play it again with korvane-sim FILE.\n";
    out_.flush();
}

void Recorder::write(const std::string& command) {
    const int64_t now = clock_.now();
    if (now > written_until_) out_ << "wait " << (now - written_until_) << "\n";
    written_until_ = now;
    out_ << command << "\n";
    // Line by line, so that a session that ends badly still leaves its script behind.
    out_.flush();
}

void Recorder::mouseDown(int x, int y, int button) {
    write(point("down", x, y, button));
    program_.mouseDown(x, y, button);
}

void Recorder::mouseMove(int x, int y) {
    write(point("move", x, y));
    program_.mouseMove(x, y);
}

void Recorder::mouseUp(int x, int y, int button) {
    write(point("up", x, y, button));
    program_.mouseUp(x, y, button);
}

void Recorder::keyPress(int code) {
    write("key " + std::to_string(code));
    program_.keyPress(code);
}

void Recorder::editKey(EditKey key) {
    static constexpr const char* kNames[] = {"home", "end", "left", "right", "delete"};
    write(std::string("edit ") + kNames[static_cast<int>(key)]);
    program_.editKey(key);
}

void Recorder::typeText(const std::string& text) {
    // The driver's `type` takes the rest of its line; an input method never commits a line
    // break, and a text that held one could not be written as one command.
    if (!text.empty() && text.find_first_of("\r\n") == std::string::npos) write("type " + text);
    program_.typeText(text);
}

void Recorder::composeText(const std::string& text) {
    // Only shown while composing; what counts arrives as typed text.
    program_.composeText(text);
}

void Recorder::windowMoved(int left, int top) {
    write(point("window", left, top));
    program_.windowMoved(left, top);
}

void Recorder::closeWindow() {
    write("close");
    program_.closeWindow();
}

}  // namespace korvane
