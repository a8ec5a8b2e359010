// korvane-solver-bench REPO [NODES]: solves every stage in REPO/stage with the slides of its
// recorded solution (REPO/tests/solutions) and prints a table: the strikes found and whether
// the allowance is the proven minimum, the positions searched, the time and the peak memory. Each
// stage runs in a child process of its own, so its memory is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/Solver.h"

namespace {

using namespace korvane;

int recordedSlides(const std::string& path) {
    std::ifstream in(path);
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.starts_with("#> slide");
    return n;
}

// In the child: solve, print one line of the table without the time and memory.
void solveOne(const std::string& repo, int n, long long nodes) {
    const std::string name = std::to_string(n);
    const StageFile stage = StageFile::read(repo + "/stage/" + name + ".stg");
    solver::Options o;
    o.maxStrikes = stage.values[StageFile::kStrikes];
    o.slides = recordedSlides(repo + "/tests/solutions/" + name + ".txt");
    o.limits.nodes = nodes;
    const solver::Position start = solver::Position::of(stage);
    const solver::Result r = solver::solve(start, o);
    const char* what = r.outcome == solver::Outcome::Solved       ? "solved"
                       : r.outcome == solver::Outcome::GaveUp     ? "gave up"
                       : r.outcome == solver::Outcome::NoSolution ? "no solution"
                                                                  : "found";
    std::printf("%5d %6d %7d %-11s %7d %6s %11lld", n, o.slides, o.maxStrikes, what, r.strikes,
                r.outcome == solver::Outcome::Solved && r.strikes == o.maxStrikes ? "yes" : "no",
                r.nodes);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: korvane-solver-bench REPO [NODES]\n");
        return 2;
    }
    const std::string repo = argv[1];
    const long long nodes = argc > 2 ? std::atoll(argv[2]) : 20'000'000;
    std::printf("stage slides allowed outcome     strikes minimal      nodes   seconds  peak MB\n");
    std::vector<double> times;
    for (int n = 0;; ++n) {
        if (!std::ifstream(repo + "/stage/" + std::to_string(n) + ".stg")) break;
        const auto started = std::chrono::steady_clock::now();
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            solveOne(repo, n, nodes);
            _exit(0);
        }
        int status = 0;
        rusage use{};
        wait4(child, &status, 0, &use);
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        times.push_back(s);
        std::printf(" %9.3f %8.1f\n", s, static_cast<double>(use.ru_maxrss) / 1024.0);
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        std::printf("median %.3f s, slowest %.3f s\n", times[times.size() / 2], times.back());
    return 0;
}
