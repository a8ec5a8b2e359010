// The browser's memory between visits: the kept text in the page's localStorage. Storage may be
// missing, refused (a private window, blocked cookies) or full; each of those reads as nothing
// kept and writes nothing, and the game plays on as new.
#include <emscripten/emscripten.h>

#include <string>

#include "platform/web/WebPlatform.h"

namespace {

// Far more than the few lines kept: a longer value is not ours and reads as nothing.
constexpr int kKeptLimit = 4096;

}  // namespace

// clang-format off
// The kept text's UTF-8 bytes into `out` (at most `size`); their count, or 0 for none.
EM_JS(int, korvane_keep_read, (uint8_t * out, int size), {
    try {
        var text = window.localStorage.getItem("korvane.keep");
        if (text === null || text.length > size) return 0;
        var bytes = new TextEncoder().encode(text);
        if (bytes.length > size) return 0;
        HEAPU8.set(bytes, out);
        return bytes.length;
    } catch (e) {
        return 0;
    }
});

EM_JS(void, korvane_keep_write, (const uint8_t* text, int length), {
    try {
        window.localStorage.setItem("korvane.keep",
                                    new TextDecoder().decode(HEAPU8.slice(text, text + length)));
    } catch (e) {
    }
});
// clang-format on

namespace korvane {

std::string WebPlatform::readKept() {
    std::string text(kKeptLimit, '\0');
    const int n = korvane_keep_read(reinterpret_cast<uint8_t*>(text.data()), kKeptLimit);
    text.resize(n > 0 && n <= kKeptLimit ? static_cast<size_t>(n) : 0);
    return text;
}

void WebPlatform::writeKept(const std::string& text) {
    korvane_keep_write(reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
}

}  // namespace korvane
