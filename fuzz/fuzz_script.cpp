// A korvane-sim script, run line by line from the start of the program as the driver runs it.
// Bounded: at most 4 KB of script, each wait at most a minute of virtual time, and the files
// that `shot` and `surface` write go to a scratch folder.
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzSupport.h"

namespace {

constexpr size_t kLongest = 4096;
constexpr long long kLongestWait = 60000;

std::string firstWord(const std::string& line, size_t& end) {
    const char* blanks = " \t\n\v\f\r";
    const size_t b = line.find_first_not_of(blanks);
    if (b == std::string::npos) return end = line.size(), "";
    end = line.find_first_of(blanks, b);
    if (end == std::string::npos) end = line.size();
    return line.substr(b, end - b);
}

// The line as the target may run it: long waits shortened, written files kept in the folder.
std::string bounded(const std::string& line, const std::string& scratch) {
    size_t end = 0;
    const std::string cmd = firstWord(line, end);
    if (cmd == "wait") {
        std::istringstream in(line.substr(end));
        long long ms = 0;
        std::string more;
        if (in >> ms && !(in >> more) && ms > kLongestWait)
            return "wait " + std::to_string(kLongestWait);
    } else if (cmd == "shot") {
        return line.substr(0, end) + " " + scratch + "/shot.png";
    } else if (cmd == "surface") {
        std::istringstream in(line.substr(end));
        std::string n;
        in >> n;
        return line.substr(0, end) + " " + n + " " + scratch + "/surface.png";
    }
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kLongest) return 0;
    static korvane::fuzz::ScratchFolder folder;
    korvane::Driver d(korvane::AppOptions{KORVANE_BINARY_DIR "/", 1});
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    for (std::string line; std::getline(script, line);) {
        std::string error;
        if (!d.execute(bounded(line, folder.path().string()), out, error)) break;
    }
    return 0;
}
