// korvane-soundgen OUTDIR
//
// Synthesises the game's six sound cues and writes them as WAV files into
// OUTDIR (normally the repository's oto/ folder). The output is the same on
// every run: each cue draws from its own seeded random source.
#include <exception>
#include <filesystem>
#include <iostream>

#include "cues.hpp"
#include "wav.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "korvane-soundgen") << " OUTDIR\n";
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    try {
        std::filesystem::create_directories(outDir);
        for (const soundgen::CueRecipe& cue : soundgen::allCues()) {
            const auto pcm = cue.make();
            const std::filesystem::path path = outDir / cue.fileName;
            soundgen::writeWav(path, pcm, soundgen::kSampleRate);
            std::cout << path.string() << ": " << pcm.size() << " samples, "
                      << static_cast<double>(pcm.size()) / soundgen::kSampleRate << " s\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "korvane-soundgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
