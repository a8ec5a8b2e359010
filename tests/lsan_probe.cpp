// The leak suppressions hide the start-up allocation they name and nothing else: this program
// starts the text renderer as the game does (whose fontconfig set-up is suppressed), then makes
// fontconfig patterns of its own and forgets them. LeakSanitizer must report those.
#include <fontconfig/fontconfig.h>

#include "forms/Text.h"

namespace {

// Named so that the report can be recognised.
void forgetPatterns() {
    for (int i = 0; i < 100; ++i) {
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic:bold"));
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
    }
}

}  // namespace

int main() {
    korvane::forms::TextRenderer text;
    forgetPatterns();
    return 0;
}
