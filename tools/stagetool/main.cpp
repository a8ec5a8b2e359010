// korvane-stagetool: builds stage files from their text form, prints them back as text and
// checks them; for designing, it searches for the fewest strikes that clear a stage, bounds
// them from below, and records a written solution as korvane-sim commands.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Difficulty.h"
#include "Plan.h"
#include "Solver.h"
#include "StageText.h"
#include "Teach.h"
#include "core/Daily.h"
#include "core/Generate.h"
#include "core/StageCode.h"
#include "platform/UtcClock.h"

namespace {

using namespace korvane;
using namespace korvane::stagetool;
using generator::generate;
using generator::Generated;
using generator::kMaxLevel;
using generator::kMinLevel;

// Exit statuses: kUsage for malformed arguments, kFailed for a well-formed request that could not
// be carried out.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;

// Returns kUsage so that any command handler can end with `return usage()`.
int usage() {
    std::cerr
        << "usage: korvane-stagetool build TEXT OUT.stg\n"
           "       korvane-stagetool text IN.stg\n"
           "       korvane-stagetool check FILE...      (.stg files, or text forms)\n"
           "       korvane-stagetool solve FILE [--max N] [--slides N] [--beside-orbs]\n"
           "                               [--elbows-only] [--no-recolour]\n"
           "       korvane-stagetool bound FILE            (fewest strikes, tiles lifted freely)\n"
           "       korvane-stagetool record STAGE PLAN     (prints the korvane-sim script)\n"
           "       korvane-stagetool generate --seed N --level L   (L from 1 to 5)\n"
           "       korvane-stagetool difficulty FILE [--slides N]   (Difficulty.h)\n"
           "       korvane-stagetool code FILE             (prints the stage's code)\n"
           "       korvane-stagetool decode CODE OUT.stg\n"
           "       korvane-stagetool daily YYYY-MM-DD|today OUT.stg   (the UTC day's stage)\n";
    return kUsage;
}

void report(const std::vector<std::string>& errors) {
    for (const std::string& e : errors)
        std::cerr << e << "\n";
}

// A stage from a .stg file or a text form; false (with the problems reported) if it is unfit.
bool load(const std::string& path, StageFile& stage) {
    std::vector<std::string> errors;
    checkPath(path, errors);
    if (!errors.empty()) {
        report(errors);
        return false;
    }
    // The size test comes first because compare would throw if the start position were past the
    // end of a shorter string.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".stg") == 0) {
        stage = StageFile::read(path);
        return true;
    }
    std::ifstream in(path);
    TextStage text;
    parseText(path, in, text, errors);
    stage = text.file;
    return true;
}

// Writes beside the target and renames, so a failed write never leaves half a stage.
bool writeStage(const StageFile& stage, const std::string& outPath) {
    const std::vector<uint8_t> bytes = stage.toBytes();
    // The temporary file sits beside the target so that the rename stays in one directory.
    const std::string tmp = outPath + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // The flush result reflects the state of the stream after the write, so a failed write is
        // caught here.
        if (!out.flush()) {
            std::cerr << outPath << ": cannot be written\n";
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    std::filesystem::rename(tmp, outPath, ec);
    if (ec) {
        std::cerr << outPath << ": cannot be written (" << ec.message() << ")\n";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Text is parsed completely before anything is written, so a bad text form leaves no output file.
int build(const std::string& textPath, const std::string& outPath) {
    std::ifstream in(textPath);
    if (!in) {
        std::cerr << textPath << ": cannot be read\n";
        return kFailed;
    }
    TextStage text;
    std::vector<std::string> errors;
    if (!parseText(textPath, in, text, errors)) {
        report(errors);
        return kFailed;
    }
    return writeStage(text.file, outPath) ? kOk : kFailed;
}

int text(const std::string& path) {
    std::vector<std::string> errors;
    checkPath(path, errors);
    if (!errors.empty()) {
        report(errors);
        return kFailed;
    }
    const StageFile stage = StageFile::read(path);
    // The stage is printed in text form, with the file's name (without its directories) passed
    // along.
    std::cout << formatText(stage, std::filesystem::path(path).filename().string());
    return kOk;
}

// Every path is checked even after one fails, so all problems are reported in one run; the status
// is kFailed if any path had errors.
int check(const std::vector<std::string>& paths) {
    int status = kOk;
    for (const std::string& p : paths) {
        std::vector<std::string> errors;
        checkPath(p, errors);
        report(errors);
        if (!errors.empty()) status = kFailed;
    }
    return status;
}

int solveCommand(const std::vector<std::string>& args) {
    solver::Options options;
    // One allowance of slides after another, so that more slides than a stage needs never lose
    // the answer that fewer find; once one is found, ruling out fewer strikes with more slides
    // gets the budget of a hint (about a second).
    options.deepen = true;
    options.limits.nodesAfterFound = 300'000;
    options.limits.stepsAfterFound = 3'000'000;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the next argument as the flag's value by advancing i. It is false if there is
        // none, if stoi cannot read it, or if it is outside lo..hi.
        auto number = [&](int& v, int lo, int hi) {
            if (i + 1 >= args.size()) return false;
            try {
                v = std::stoi(args[++i]);
            } catch (...) {
                return false;
            }
            return v >= lo && v <= hi;
        };
        if (a == "--max") {
            if (!number(options.maxStrikes, 1, 6)) return usage();
        } else if (a == "--slides") {
            if (!number(options.slides, 0, 20)) return usage();
        } else if (a == "--beside-orbs") {
            options.anyTarget = false;
        } else if (a == "--elbows-only") {
            options.elbowsOnly = true;
        } else if (a == "--no-recolour") {
            options.recolour = false;
        } else if (path.empty() && !a.starts_with("--")) {
            path = a;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    StageFile stage;
    if (!load(path, stage)) return kFailed;
    const Position start = Position::of(stage);
    const solver::Result r = solver::solve(start, options);
    // Found is a solution whose strike count is not proven the fewest; Solved and Found both yield
    // moves to print.
    const bool found = r.outcome == solver::Outcome::Solved || r.outcome == solver::Outcome::Found;
    if (!found) {
        // GaveUp reports the slide allowance already searched without success when provenSlides is
        // set; otherwise the whole strike and slide allowance is reported as searched.
        std::cout << path << ": "
                  << (r.outcome == solver::Outcome::GaveUp
                          ? "search too large, gave up" +
                                (r.provenSlides >= 0
                                     ? " (no solution within " +
                                           std::to_string(options.maxStrikes) + " strikes and " +
                                           std::to_string(r.provenSlides) + " slides)"
                                     : std::string())
                          : "no solution within " + std::to_string(options.maxStrikes) +
                                " strikes and " + std::to_string(options.slides) + " slides")
                  << "\n";
        return kFailed;
    }
    // The answer is a plan that `record` can turn into a script; one found whose strikes are not
    // proven the fewest with every slide allowed says so.
    std::cout << "# " << r.strikes << (r.strikes == 1 ? " strike" : " strikes") << " (allowed "
              << stage.values[StageFile::kStrikes] << ")\n";
    if (r.outcome == solver::Outcome::Found)
        std::cout << "# no fewer strikes within " << r.provenSlides
                  << (r.provenSlides == 1 ? " slide" : " slides") << "; with up to "
                  << options.slides << ", fewer not ruled out (search too large)\n";
    std::cout << describe(start, r.moves);
    return kOk;
}

int boundCommand(const std::string& path) {
    StageFile stage;
    if (!load(path, stage)) return kFailed;
    const int allowed = stage.values[StageFile::kStrikes];
    // The bound is searched up to 6 strikes; 0 stands for none found within that limit, which is
    // reported as "more than 6 strikes".
    const int n = strikeBound(Position::of(stage), 6);
    std::cout << path << ": "
              << (n == 0 ? std::string("more than 6 strikes")
                         : "at least " + std::to_string(n) + (n == 1 ? " strike" : " strikes"))
              << " (allowed " << allowed << ")\n";
    return kOk;
}

int recordCommand(const std::string& stagePath, const std::string& planPath) {
    StageFile stage;
    if (!load(stagePath, stage)) return kFailed;
    std::ifstream plan(planPath);
    if (!plan) {
        std::cerr << planPath << ": cannot be read\n";
        return kFailed;
    }
    Recording r;
    std::vector<std::string> errors;
    // record fills r with the script, the strike count and whether the board was cleared; parse
    // problems come back in errors.
    if (!record(Position::of(stage), planPath, plan, r, errors)) {
        report(errors);
        return kFailed;
    }
    const int allowed = stage.values[StageFile::kStrikes];
    // A plan that leaves blocks fails before the strike count is compared with the allowance.
    if (!r.cleared) {
        std::cerr << planPath << ": the plan leaves blocks on the board\n";
        return kFailed;
    }
    if (r.strikes > allowed) {
        std::cerr << planPath << ": " << r.strikes << " strikes, the stage allows " << allowed
                  << "\n";
        return kFailed;
    }
    // The script goes to standard output and the summary to standard error, so redirecting output
    // captures only the script.
    std::cout << r.script;
    std::cerr << planPath << ": clears the stage with " << r.strikes << " of " << allowed
              << (allowed == 1 ? " strike\n" : " strikes\n");
    return kOk;
}

// The hand-made stages, which a generated one must not nearly copy.
std::vector<StageFile> handMade() {
    std::vector<StageFile> stages;
    for (int n = 0; n < 30; ++n) {
        bool found = false;
        StageFile f = StageFile::read(
            std::string(KORVANE_STAGE_DIR) + "/" + std::to_string(n) + ".stg", &found);
        if (found) stages.push_back(f);
    }
    return stages;
}

// A whole number written in plain digits that fits `max`.
bool parseNumber(const std::string& s, uint64_t max, uint64_t& out) {
    if (s.empty() || s.size() > 20) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<uint64_t>(c - '0');
        if (d > max || out > (max - d) / 10) return false;
        out = out * 10 + d;
    }
    return true;
}

int generateCommand(const std::vector<std::string>& args) {
    uint64_t seed = 0, level = 0;
    bool haveSeed = false, haveLevel = false;
    // Arguments are taken in pairs of flag and value. A flag given twice, or any other word, gives
    // the usage text; a flag with no value gets an empty value, which parseNumber rejects.
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string value = i + 1 < args.size() ? args[i + 1] : "";
        if (args[i] == "--seed" && !haveSeed) {
            if (!parseNumber(value, UINT64_MAX, seed)) {
                std::cerr << "generate: the seed '" << value << "' is not a whole number from 0 to "
                          << UINT64_MAX << "\n";
                return kUsage;
            }
            haveSeed = true;
        } else if (args[i] == "--level" && !haveLevel) {
            // parseNumber caps the level at kMaxLevel, so only the lower limit is tested
            // separately.
            if (!parseNumber(value, kMaxLevel, level) || level < kMinLevel) {
                std::cerr << "generate: the level '" << value << "' is not " << kMinLevel << " to "
                          << kMaxLevel << "\n";
                return kUsage;
            }
            haveLevel = true;
        } else {
            return usage();
        }
    }
    if (!haveSeed || !haveLevel) return usage();
    // The hand-made stages are passed so that generation can reject any candidate that nearly
    // copies one of them.
    const Generated g = generate(seed, static_cast<int>(level), handMade());
    if (!g.found) {
        std::cerr << "generate: no stage of level " << level << " from seed " << seed << " after "
                  << g.attempts - 1 << " tries\n";
        return kFailed;
    }
    const Position start = Position::of(g.stage);
    // The teaching line is built from the generated solution and passed with the stage to
    // formatText; the solution moves follow as lines starting "# > ".
    std::cout << formatText(g.stage, teachingLine(start, g.solution)) << "# generated: seed "
              << seed << " level " << level << "\n"
              << "# needs " << g.slides << " slides, " << g.recolours << " recolours, " << g.elbows
              << " elbows, " << g.orbs << " orbs\n";
    std::istringstream moves(describe(start, g.solution));
    for (std::string line; std::getline(moves, line);)
        std::cout << "# > " << line << "\n";
    std::cerr << "generate: " << g.attempts << " tries\n";
    return kOk;
}

// The code of a stage file (any 170 bytes) or of a text form.
int codeCommand(const std::string& path) {
    StageFile stage;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".stg") == 0) {
        bool found = false;
        stage = StageFile::read(path, &found);
        if (!found) {
            std::cerr << "code: " << path << ": cannot be read\n";
            return kUsage;
        }
    } else {
        std::ifstream in(path);
        TextStage text;
        std::vector<std::string> errors;
        if (!in) errors.push_back(path + ": cannot be read");
        // If parsing fails without recording a reason, a generic "not a stage" error is added so
        // that there is always one to print; only the first error is shown.
        if (in && !parseText(path, in, text, errors) && errors.empty())
            errors.push_back(path + ": not a stage");
        if (!errors.empty()) {
            std::cerr << "code: " << errors.front() << "\n";
            return kUsage;
        }
        stage = text.file;
    }
    std::cout << stagecode::encode(stage) << "\n";
    return kOk;
}

int decodeCommand(const std::string& code, const std::string& outPath) {
    StageFile stage;
    std::string error;
    // On failure, decode leaves its reason in error, which is printed as it stands.
    if (!stagecode::decode(code, stage, error)) {
        std::cerr << "decode: " << error << "\n";
        return kUsage;
    }
    return writeStage(stage, outPath) ? kOk : kFailed;
}

// The stage of a UTC date (or of today's); prints the date, the level, the seed and the code.
int dailyCommand(const std::string& date, const std::string& outPath) {
    // "today" is replaced by platform::today(); any other text must itself be a date that
    // dayNumber accepts.
    const std::string day = date == "today" ? platform::today() : date;
    const std::optional<int64_t> n = daily::dayNumber(day);
    if (!n) {
        std::cerr << "daily: '" << date
                  << "' is not a date from 1970-01-01 to 9999-12-31 written YYYY-MM-DD\n";
        return kUsage;
    }
    const daily::Stage s = daily::stageOf(*n);
    // The day's level and seed come from stageOf; if the generator finds no stage for them,
    // nothing is written.
    if (!s.generated.found) {
        std::cerr << "daily: the generator makes no stage for " << day << "\n";
        return kFailed;
    }
    // The summary line is printed only after the file has been written, so it never describes a
    // stage that is not on disk.
    if (!writeStage(s.generated.stage, outPath)) return kFailed;
    std::cout << day << " level " << s.level << " seed " << s.seed << " "
              << stagecode::encode(s.generated.stage) << "\n";
    return kOk;
}

// How hard a stage is (Difficulty.h), over solutions of up to N slides (5 unless given).
int difficultyCommand(const std::vector<std::string>& args) {
    uint64_t slides = 5;
    // Only two forms are accepted: FILE alone, or FILE --slides N; two arguments, or a flag in
    // another place, give the usage text.
    if (args.empty() || (args.size() != 1 && (args.size() != 3 || args[1] != "--slides")))
        return usage();
    if (args.size() == 3 && !parseNumber(args[2], 8, slides)) {
        std::cerr << "difficulty: the slides '" << args[2] << "' are not 0 to 8\n";
        return kUsage;
    }
    StageFile stage;
    if (!load(args[0], stage)) return kFailed;
    const Difficulty d = difficulty(stage, static_cast<int>(slides));
    // An unsolved stage is reported on standard output, not standard error, and exits with
    // kFailed.
    if (!d.solved) {
        std::cout << args[0] << ": no solution within the allowance and " << slides << " slides\n";
        return kFailed;
    }
    std::printf("%s: figure %.2f strikes %d slides %d recolours %d moves %d nodes %lld\n",
                args[0].c_str(), d.figure, d.strikes, d.slides, d.recolours, d.moves, d.nodes);
    return kOk;
}
}  // namespace

// Each command is dispatched only with its expected number of arguments; generate and difficulty
// check their own arguments, and anything else gives the usage text.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    const std::string& cmd = args[0];
    if (cmd == "build" && args.size() == 3) return build(args[1], args[2]);
    if (cmd == "text" && args.size() == 2) return text(args[1]);
    if (cmd == "check" && args.size() >= 2) return check({args.begin() + 1, args.end()});
    if (cmd == "solve" && args.size() >= 2) return solveCommand({args.begin() + 1, args.end()});
    if (cmd == "bound" && args.size() == 2) return boundCommand(args[1]);
    if (cmd == "generate") return generateCommand({args.begin() + 1, args.end()});
    if (cmd == "record" && args.size() == 3) return recordCommand(args[1], args[2]);
    if (cmd == "difficulty") return difficultyCommand({args.begin() + 1, args.end()});
    if (cmd == "code" && args.size() == 2) return codeCommand(args[1]);
    if (cmd == "decode" && args.size() == 3) return decodeCommand(args[1], args[2]);
    if (cmd == "daily" && args.size() == 3) return dailyCommand(args[1], args[2]);
    return usage();
}
