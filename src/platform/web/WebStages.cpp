// The player's own stages in the browser, and Share: the page has no folder that outlives it,
// so the editor's stages are kept in its localStorage, one item a stage (`korvane.stages/`
// and the name, `stage-0001.stg` as on the desktop, holding the stage file's bytes in base64).
// Storage may be missing, refused (a private window, blocked cookies) or full: Save then says
// why and the game plays on. Share's link is the page's own address with `?s=CODE`, and it goes
// on the clipboard where the browser allows.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/web/WebPlatform.h"

namespace {

// Why the page could not keep or read a stage (otherwise: the storage refused).
constexpr int kFull = -2, kNoNumber = -3, kMissing = -4, kNotAStage = -5;

}  // namespace

// clang-format off
// Keeps the stage file's bytes under the first free number from `next`: that number, or a
// negative reason.
EM_JS(int, korvane_stages_save, (int next, const uint8_t* bytes, int length), {
    try {
        var store = window.localStorage, text = "";
        for (var i = 0; i < length; i++) text += String.fromCharCode(HEAPU8[bytes + i]);
        var value = btoa(text);
        // Never over a kept stage: another tab may have taken the number meanwhile.
        for (; next <= 9999; next++) {
            var key = "korvane.stages/stage-" + String(next).padStart(4, "0") + ".stg";
            if (store.getItem(key) !== null) continue;
            store.setItem(key, value);
            return next;
        }
        return -3;
    } catch (e) {
        return e && (e.name === "QuotaExceededError" || e.code === 22) ? -2 : -1;
    }
});

// The names of the kept stages' items (`korvane.stages/stage-0001.stg`), the highest number
// first, one a line; malloc'd, or 0 where the storage cannot be read.
EM_JS(char*, korvane_stages_list, (), {
    var names = [], head = "korvane.stages/";
    try {
        var store = window.localStorage;
        for (var i = 0; i < store.length; i++) {
            var k = store.key(i) || "", name = k.slice(head.length);
            if (k.indexOf(head) !== 0 || name.length !== 14 || name.indexOf("stage-") !== 0 ||
                name.slice(-4) !== ".stg" || !/^[0-9]+$/.test(name.substr(6, 4)))
                continue;
            names.push(name);
        }
    } catch (e) {
        return 0;
    }
    names.sort().reverse();
    var text = names.join("\n"), size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    if (out) stringToUTF8(text, out, size);
    return out;
});

// The stage `name`'s bytes into `out` (exactly `size` of them): `size`, or a negative reason.
EM_JS(int, korvane_stages_open, (const char* name, uint8_t* out, int size), {
    var value;
    try {
        value = window.localStorage.getItem("korvane.stages/" + UTF8ToString(name));
    } catch (e) {
        return -1;
    }
    if (value === null) return -4;
    var text;
    try {
        text = atob(value);
    } catch (e) {
        return -5;
    }
    if (text.length !== size) return -5;
    for (var i = 0; i < size; i++) HEAPU8[out + i] = text.charCodeAt(i);
    return size;
});

// The page's own address with `?s=CODE` (nothing else of its query or its fragment) into `out`,
// cut to `size` bytes with its end; the bytes the whole of it takes with its end.
EM_JS(int, korvane_page_stage_link, (const char* code, char* out, int size), {
    var url = new URL(window.location.href);
    url.search = "?s=" + UTF8ToString(code);
    url.hash = "";
    var text = url.href;
    stringToUTF8(text, out, size);
    return lengthBytesUTF8(text) + 1;
});

// The browser may refuse (no permission, no focus, no clipboard at all): then nothing happens.
EM_JS(void, korvane_page_copy, (const char* text), {
    var s = UTF8ToString(text);
    try {
        if (navigator.clipboard && navigator.clipboard.writeText)
            navigator.clipboard.writeText(s).catch(function() {});
    } catch (e) {
    }
});
// clang-format on

namespace korvane {

std::string WebPlatform::stagePlace() {
    return "this browser's storage";
}

std::string WebPlatform::saveStage(const StageFile& stage, std::string* error) {
    // After the highest number kept, as the desktop's folder counts.
    int next = 1;
    for (const std::string& name : savedStages())
        next = std::max(next, std::atoi(name.substr(6, 4).c_str()) + 1);
    const std::vector<uint8_t> bytes = stage.toBytes();
    const int n = korvane_stages_save(next, bytes.data(), static_cast<int>(bytes.size()));
    if (n > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "stage-%04d.stg", n);
        return name;
    }
    if (error)
        *error = n == kFull       ? "the browser's storage is full"
                 : n == kNoNumber ? "the stage folder is full"
                                  : "the browser refuses to keep it (a private window?)";
    return {};
}

std::vector<std::string> WebPlatform::savedStages() {
    std::vector<std::string> names;
    char* text = korvane_stages_list();
    if (!text) return names;
    std::string all(text);
    std::free(text);
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        if (end > at) names.push_back(all.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

bool WebPlatform::openSavedStage(const std::string& name, StageFile& out, std::string* error) {
    std::vector<uint8_t> bytes(StageFile::kBytes);
    const int n = korvane_stages_open(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    if (n == static_cast<int>(StageFile::kBytes)) {
        out = StageFile::fromBytes(bytes);
        return true;
    }
    if (error)
        *error = n == kMissing     ? "no such stage"
                 : n == kNotAStage ? "not a stage file"
                                   : "the browser's storage cannot be read";
    return false;
}

std::string WebPlatform::stageLink(const std::string& code) {
    std::string link(256, '\0');
    int n = korvane_page_stage_link(code.c_str(), link.data(), static_cast<int>(link.size()));
    if (n > static_cast<int>(link.size())) {
        link.assign(static_cast<size_t>(n), '\0');
        n = korvane_page_stage_link(code.c_str(), link.data(), n);
    }
    link.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
    return link;
}

void WebPlatform::copyText(const std::string& text) {
    korvane_page_copy(text.c_str());
}

}  // namespace korvane
