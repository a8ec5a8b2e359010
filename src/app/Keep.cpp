/*
 * Turns the kept record into `name=value` lines and back, and lets Keep hold that record and hand
 * it to the platform. parseKept is all or nothing: one malformed, unknown or unterminated line
 * rejects the whole text, and load then starts from a default Kept. Each setter edits a copy of
 * the record and passes it to change, which writes only when something differs.
 */
#include "app/Keep.h"

#include <charconv>

#include "core/Daily.h"

namespace korvane {

namespace {

// The stage number a module can hold.
constexpr int kMaxStage = 32767;

std::optional<bool> onOff(std::string_view v) {
    if (v == "on") return true;
    if (v == "off") return false;
    return std::nullopt;
}

}  // namespace

// The stage line is always written; an unset choice writes no line, so it reads back unset, and an
// empty daily date is left out.
std::string formatKept(const Kept& kept) {
    std::string text = "stage=" + std::to_string(kept.stage) + "\n";
    auto line = [&](const char* name, const std::optional<bool>& v) {
        if (v) text += std::string(name) + "=" + (*v ? "on" : "off") + "\n";
    };
    line("sound", kept.sound);
    line("symbols", kept.symbols);
    line("calm", kept.calmTitle);
    if (!kept.dailyCleared.empty()) text += "daily=" + kept.dailyCleared + "\n";
    return text;
}

std::optional<Kept> parseKept(std::string_view text) {
    Kept kept;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Every line, the last included, needs its '\n': "stage=3" alone is rejected, while an
        // empty text gives a default Kept.
        if (end == std::string_view::npos) return std::nullopt;  // cut short
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        const std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "stage") {
            int n = -1;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The number must fill the whole value: "12x" and "-1" fail, as does "40000", which is
            // above kMaxStage.
            if (ec != std::errc() || p != value.data() + value.size() || n < 0 || n > kMaxStage)
                return std::nullopt;
            kept.stage = n;
            continue;
        }
        if (name == "daily") {
            if (!daily::dayNumber(value)) return std::nullopt;
            kept.dailyCleared = std::string(value);
            continue;
        }
        // An unknown name leaves the slot null and fails; a repeated name is accepted, and its
        // last line wins.
        std::optional<bool>* slot = name == "sound"     ? &kept.sound
                                    : name == "symbols" ? &kept.symbols
                                    : name == "calm"    ? &kept.calmTitle
                                                        : nullptr;
        const std::optional<bool> v = onOff(value);
        if (!slot || !v) return std::nullopt;
        *slot = v;
    }
    return kept;
}

void Keep::load() {
    kept_ = parseKept(platform_.readKept()).value_or(Kept{});
}

void Keep::change(const Kept& next) {
    if (next == kept_) return;
    kept_ = next;
    platform_.writeKept(formatKept(kept_));
}

void Keep::stageReached(int stage) {
    Kept next = kept_;
    // The stage only rises: reaching 4 with 7 kept leaves 7, and change then writes nothing.
    if (stage > next.stage) next.stage = stage;
    change(next);
}

void Keep::choseSound(bool on) {
    Kept next = kept_;
    next.sound = on;
    change(next);
}

void Keep::choseSymbols(bool on) {
    Kept next = kept_;
    next.symbols = on;
    change(next);
}

void Keep::choseCalmTitle(bool on) {
    Kept next = kept_;
    next.calmTitle = on;
    change(next);
}

void Keep::clearedDaily(const std::string& date) {
    Kept next = kept_;
    next.dailyCleared = date;
    change(next);
}

}  // namespace korvane
