#include "cues.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "dsp.hpp"

namespace soundgen {

namespace {

constexpr double kFs = kSampleRate;
// Final peak level: about -1 dBFS, leaving headroom for the mixer.
constexpr double kPeak = 0.891;
// The loudest 100 ms of each cue, in dBFS. The cues sit within a few dB of each
// other; the burst a little over the thunder it rides on, so it is heard through
// it, and the frequent tick, knock and shimmer a little under.
constexpr double kThunderLoudness = -12.0;
constexpr double kBreakLoudness = -11.5;
constexpr double kToruLoudness = -14.0;
constexpr double kOkuLoudness = -13.0;
constexpr double kLoadLoudness = -14.5;

std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(std::lround(seconds * kFs));
}

double timeOf(std::size_t i) {
    return static_cast<double>(i) / kFs;
}

// The RMS of the loudest 100 ms, in dB below full scale: how loud a player
// hears the cue, and the figure the cues are balanced by.
double loudestDecibels(const Buffer& buf) {
    const std::size_t window = samplesFor(0.1);
    double sum = 0.0;
    double best = 0.0;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        sum += buf[i] * buf[i];
        if (i >= window) sum -= buf[i - window] * buf[i - window];
        best = std::max(best, sum);
    }
    return 10.0 * std::log10(std::max(best / static_cast<double>(window), 1e-12));
}

// Brings every sample within +-peak without clipping: the gain each sample
// needs, held over 1.5 ms either side and then averaged over the same span, so
// the gain falls smoothly before a peak and recovers smoothly after it.
void limit(Buffer& buf, double peak) {
    const std::size_t n = buf.size();
    const std::size_t half = samplesFor(0.0015);
    std::vector<double> need(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::fabs(buf[i]);
        if (a > peak) need[i] = peak / a;
    }
    std::vector<double> held(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i > half ? i - half : 0;
        const std::size_t hi = std::min(n - 1, i + half);
        held[i] = *std::min_element(need.begin() + static_cast<std::ptrdiff_t>(lo),
                                    need.begin() + static_cast<std::ptrdiff_t>(hi) + 1);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i > half ? i - half : 0;
        const std::size_t hi = std::min(n - 1, i + half);
        double sum = 0.0;
        for (std::size_t j = lo; j <= hi; ++j) {
            sum += held[j];
        }
        // Every held value in the span is at most need[i], so the mean is too.
        buf[i] *= sum / static_cast<double>(hi - lo + 1);
    }
}

// Final touch for every cue: remove any DC drift, fade both ends to exact
// silence (no click when the mixer starts or stops the sound), bring its
// loudest 100 ms to `loudnessDb` with the peaks held under kPeak, and round
// to 16-bit.
std::vector<std::int16_t> master(Buffer buf, double fadeInSec, double fadeOutSec,
                                 double loudnessDb) {
    const std::size_t n = buf.size();

    // One-pole DC blocker at about 12 Hz.
    const double r = 1.0 - kTwoPi * 12.0 / kFs;
    double x1 = 0.0;
    double y1 = 0.0;
    for (double& s : buf) {
        const double y = s - x1 + r * y1;
        x1 = s;
        y1 = y;
        s = y;
    }

    const std::size_t fadeIn = std::max<std::size_t>(1, samplesFor(fadeInSec));
    const std::size_t fadeOut = std::max<std::size_t>(1, samplesFor(fadeOutSec));
    for (std::size_t i = 0; i < n && i < fadeIn; ++i) {
        buf[i] *= 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeIn));
    }
    for (std::size_t j = 0; j < n && j < fadeOut; ++j) {
        buf[n - 1 - j] *=
            0.5 - 0.5 * std::cos(kPi * static_cast<double>(j) / static_cast<double>(fadeOut));
    }

    // Limiting takes a little loudness back, so aim again a few times.
    normalise(buf, kPeak);
    for (int pass = 0; pass < 8; ++pass) {
        const double gain = std::pow(10.0, (loudnessDb - loudestDecibels(buf)) / 20.0);
        for (double& s : buf) {
            s *= gain;
        }
        limit(buf, kPeak);
    }

    std::vector<std::int16_t> pcm(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double v = std::clamp(std::round(buf[i] * 32767.0), -32767.0, 32767.0);
        pcm[i] = static_cast<std::int16_t>(v);
    }
    return pcm;
}

// Exponential sweep from a to b as p goes 0..1.
double sweep(double a, double b, double p) {
    return a * std::pow(b / a, std::clamp(p, 0.0, 1.0));
}

// ---------------------------------------------------------------- thunder

struct ThunderShape {
    std::uint64_t seed;
    double seconds;
    // The first crack: level in the mix, decay, and the band it sits in.
    double crackLevel;
    double crackDecay;
    double crackHighpass;
    double crackLowpass;
    // Short crackles that tear along after the first crack.
    int crackles;
    double crackleSpan;
    // The rumble: how slowly it swells in, how long it lasts, how its
    // brightness falls, and how many distinct rolls ride on it.
    double rumbleOnset;
    double rumbleDecay;
    double rumbleCutoffStart;
    double rumbleCutoffEnd;
    int rolls;
    double rollStart;
    double rollSpan;
    double boomLevel;
};

// Crack: bright noise, struck hard.
Buffer crackLayer(const ThunderShape& s, Rng& rng, std::size_t n) {
    Buffer crack(n, 0.0);
    Svf hp;
    Svf lp;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double x = rng.noise();
        const double hi = hp.process(x, s.crackHighpass, 0.7, kFs).high;
        const double band = lp.process(hi, s.crackLowpass, 0.7, kFs).low;
        crack[i] = band * strike(t - 0.002, 0.0008, s.crackDecay);
    }
    return crack;
}

// Crackles: a scatter of short noise bursts, denser and louder early on.
Buffer crackleLayer(const ThunderShape& s, Rng& rng, std::size_t n) {
    Buffer crackle(n, 0.0);
    Buffer raw(n, 0.0);
    Svf hp;
    Svf lp;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = hp.process(rng.noise(), 600.0, 0.7, kFs).high;
        raw[i] = lp.process(x, s.crackLowpass, 0.7, kFs).low;
    }
    for (int k = 0; k < s.crackles; ++k) {
        const double start = 0.004 + s.crackleSpan * std::pow(rng.uniform(), 1.6);
        const double decay = rng.uniform(0.004, 0.018);
        const double amp = rng.uniform(0.35, 1.0) * (1.0 - 0.6 * start / s.crackleSpan);
        const std::size_t first = samplesFor(start);
        const std::size_t last = std::min(n, first + samplesFor(decay * 7.0));
        for (std::size_t i = first; i < last; ++i) {
            crackle[i] += amp * raw[i] * strike(timeOf(i) - start, 0.0005, decay);
        }
    }
    return crackle;
}

// Tearing mid-band: the ragged middle between crack and rumble.
Buffer tearLayer(Rng& rng, std::size_t n) {
    Buffer tear(n, 0.0);
    Svf bp;
    SmoothRandom flutter(rng, 14.0, kFs);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double fc = sweep(700.0, 220.0, t / 0.6);
        const double x = bp.process(rng.noise(), fc, 0.9, kFs).band;
        tear[i] = x * strike(t - 0.004, 0.012, 0.22) * (0.35 + 0.65 * flutter.next());
    }
    return tear;
}

// Rumble: dark noise whose cutoff sinks over time, shaped by slow random
// swells plus a few distinct rolls, each rising quickly and dying slowly.
Buffer rumbleLayer(const ThunderShape& s, Rng& rng, std::size_t n, Buffer& swell) {
    Buffer rumble(n, 0.0);
    struct Roll {
        double at;
        double amp;
        double rise;
        double fall;
    };
    std::vector<Roll> rolls;
    for (int k = 0; k < s.rolls; ++k) {
        const double slot = s.rollSpan / s.rolls;
        const double at = s.rollStart + slot * (k + rng.uniform(0.1, 0.9));
        rolls.push_back(
            {at, rng.uniform(0.45, 1.0), rng.uniform(0.03, 0.07), rng.uniform(0.1, 0.22)});
    }
    Svf lp1;
    Svf lp2;
    SmoothRandom wander(rng, 5.0, kFs);
    SmoothRandom grain(rng, 11.0, kFs);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double fc = sweep(s.rumbleCutoffStart, s.rumbleCutoffEnd, t / s.seconds);
        const double x = lp2.process(lp1.process(rng.noise(), fc, 0.6, kFs).low, fc, 0.6, kFs).low;
        double roll = 0.0;
        for (const Roll& r : rolls) {
            const double d = t - r.at;
            const double w = d < 0.0 ? r.rise : r.fall;
            roll += r.amp * std::exp(-0.5 * (d / w) * (d / w));
        }
        // The rolls fade more slowly than the bed under them, so late rolls
        // still stand out as the storm moves off.
        const double onset = smoothstep(0.0, s.rumbleOnset, t);
        const double bed =
            (0.08 + 0.5 * std::pow(wander.next(), 2.5)) * std::exp(-t / s.rumbleDecay);
        const double rolling = roll * std::exp(-t / (1.6 * s.rumbleDecay));
        swell[i] = onset * (bed + rolling);
        rumble[i] = x * swell[i] * (0.8 + 0.2 * grain.next());
    }
    return rumble;
}

// Boom: the deepest part, felt more than heard; it rolls with the rumble
// but swells in a little later and holds on a little longer.
Buffer boomLayer(const ThunderShape& s, Rng& rng, const Buffer& swell) {
    const std::size_t n = swell.size();
    Buffer boom(n, 0.0);
    Svf lp1;
    Svf lp2;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double x =
            lp2.process(lp1.process(rng.noise(), 75.0, 0.7, kFs).low, 75.0, 0.7, kFs).low;
        boom[i] = x * smoothstep(0.0, s.rumbleOnset * 1.5, t) * swell[i] *
                  std::exp(t / (4.0 * s.rumbleDecay));
    }
    return boom;
}

Buffer thunder(const ThunderShape& s) {
    Rng rng(s.seed);
    const std::size_t n = samplesFor(s.seconds);
    Buffer crack = crackLayer(s, rng, n);
    Buffer crackle = crackleLayer(s, rng, n);
    Buffer tear = tearLayer(rng, n);
    Buffer swell(n, 0.0);  // the rumble's loudness over time, shared with the boom
    Buffer rumble = rumbleLayer(s, rng, n, swell);
    Buffer boom = boomLayer(s, rng, swell);
    for (Buffer* b : {&crack, &crackle, &tear, &rumble, &boom}) {
        normalise(*b, 1.0);
    }
    Buffer out(n, 0.0);
    mixInto(out, crack, s.crackLevel);
    mixInto(out, crackle, 0.55 * s.crackLevel);
    mixInto(out, tear, 0.4);
    mixInto(out, rumble, 1.0);
    mixInto(out, boom, s.boomLevel);
    return out;
}

}  // namespace

std::vector<std::int16_t> makeRaimei() {
    const ThunderShape close{
        .seed = 0x52A1E1ULL,
        .seconds = 2.3,
        .crackLevel = 1.0,
        .crackDecay = 0.035,
        .crackHighpass = 900.0,
        .crackLowpass = 6000.0,
        .crackles = 18,
        .crackleSpan = 0.35,
        .rumbleOnset = 0.12,
        .rumbleDecay = 0.75,
        .rumbleCutoffStart = 900.0,
        .rumbleCutoffEnd = 140.0,
        .rolls = 5,
        .rollStart = 0.12,
        .rollSpan = 1.45,
        .boomLevel = 0.8,
    };
    return master(thunder(close), 0.001, 0.12, kThunderLoudness);
}

std::vector<std::int16_t> makeTitle() {
    const ThunderShape distant{
        .seed = 0x717E5ULL,
        .seconds = 2.45,
        .crackLevel = 0.35,
        .crackDecay = 0.06,
        .crackHighpass = 400.0,
        .crackLowpass = 2500.0,
        .crackles = 10,
        .crackleSpan = 0.5,
        .rumbleOnset = 0.3,
        .rumbleDecay = 1.0,
        .rumbleCutoffStart = 550.0,
        .rumbleCutoffEnd = 100.0,
        .rolls = 7,
        .rollStart = 0.2,
        .rollSpan = 1.7,
        .boomLevel = 0.9,
    };
    return master(thunder(distant), 0.004, 0.2, kThunderLoudness - 0.5);
}

// ------------------------------------------------------------------ burst

namespace {

// Crack: a hard, bright snap with a couple of follow-up splinters.
Buffer breakCrack(Rng& rng, std::size_t n) {
    Buffer crack(n, 0.0);
    Svf hp;
    Svf lp;
    const std::array<double, 4> at{0.001, 0.009, 0.017, 0.031};
    const std::array<double, 4> amp{1.0, 0.55, 0.35, 0.25};
    const std::array<double, 4> decay{0.011, 0.005, 0.004, 0.006};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double x =
            lp.process(hp.process(rng.noise(), 1800.0, 0.7, kFs).high, 6500.0, 0.7, kFs).low;
        double e = 0.0;
        for (std::size_t k = 0; k < at.size(); ++k) {
            e += amp[k] * strike(t - at[k], 0.0004, decay[k]);
        }
        crack[i] = x * e;
    }
    return crack;
}

// Thump: the body of the burst, a quick falling sine.
Buffer breakThump(std::size_t n) {
    Buffer thump(n, 0.0);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        phase += kTwoPi * sweep(190.0, 65.0, t / 0.07) / kFs;
        thump[i] = std::sin(phase) * strike(t - 0.001, 0.001, 0.06);
    }
    return thump;
}

// Ring: inharmonic glass modes struck by the crack.
Buffer breakRing(Rng& rng, std::size_t n) {
    Buffer ring(n, 0.0);
    // The modes stop below 8 kHz: higher ones only make it shrill.
    const double f0 = 1400.0;
    const std::array<double, 4> ratio{1.0, 2.32, 3.41, 4.25};
    const std::array<double, 4> amp{1.0, 0.75, 0.5, 0.3};
    const std::array<double, 4> decay{0.18, 0.13, 0.09, 0.06};
    for (std::size_t k = 0; k < ratio.size(); ++k) {
        const double f = f0 * ratio[k];
        const double ph = rng.uniform(0.0, kTwoPi);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = timeOf(i) - 0.002;
            ring[i] += amp[k] * std::sin(kTwoPi * f * t + ph) * strike(t, 0.0005, decay[k]);
        }
    }
    return ring;
}

// Sparkle: tiny glassy grains flying off, thick at first, thinning out.
Buffer breakSparkle(Rng& rng, std::size_t n) {
    Buffer sparkle(n, 0.0);
    for (int g = 0; g < 80; ++g) {
        const double start = 0.004 + 0.34 * std::pow(rng.uniform(), 2.0);
        const double f = rng.logUniform(2400.0, 6000.0);
        const double decay = rng.uniform(0.008, 0.04);
        const double amp = rng.uniform(0.3, 1.0) * std::exp(-start / 0.15);
        const double ph = rng.uniform(0.0, kTwoPi);
        // An upper partial makes each grain glassy; keep it out of the shrill top.
        const double upper = f * 2.76 < 7500.0 ? 0.3 : 0.0;
        const std::size_t first = samplesFor(start);
        const std::size_t last = std::min(n, first + samplesFor(decay * 8.0));
        for (std::size_t i = first; i < last; ++i) {
            const double t = timeOf(i) - start;
            const double tone =
                std::sin(kTwoPi * f * t + ph) + upper * std::sin(kTwoPi * f * 2.76 * t);
            sparkle[i] += amp * tone * strike(t, 0.0004, decay);
        }
    }
    return sparkle;
}

// Shatter hiss: high noise, gritty, under the grains.
Buffer breakHiss(Rng& rng, std::size_t n) {
    Buffer hiss(n, 0.0);
    Svf bp;
    SmoothRandom grit(rng, 45.0, kFs);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double x = bp.process(rng.noise(), 4200.0, 1.2, kFs).band;
        hiss[i] = x * strike(t - 0.002, 0.001, 0.06) * std::pow(grit.next(), 2.0);
    }
    return hiss;
}

}  // namespace

std::vector<std::int16_t> makeBreak() {
    Rng rng(0xB4EA6ULL);
    const double seconds = 0.5;
    const std::size_t n = samplesFor(seconds);
    Buffer crack = breakCrack(rng, n);
    Buffer thump = breakThump(n);
    Buffer ring = breakRing(rng, n);
    Buffer sparkle = breakSparkle(rng, n);
    Buffer hiss = breakHiss(rng, n);
    for (Buffer* b : {&crack, &thump, &ring, &sparkle, &hiss}) {
        normalise(*b, 1.0);
    }
    Buffer out(n, 0.0);
    mixInto(out, crack, 1.0);
    mixInto(out, thump, 0.5);
    mixInto(out, ring, 0.4);
    mixInto(out, sparkle, 0.55);
    mixInto(out, hiss, 0.35);
    // Keep the glitter under 8 kHz, where it sparkles without hurting.
    Svf top1;
    Svf top2;
    for (double& s : out) {
        s = top2.process(top1.process(s, 7000.0, 0.6, kFs).low, 7000.0, 0.6, kFs).low;
    }
    return master(std::move(out), 0.0005, 0.04, kBreakLoudness);
}

// ------------------------------------------------------------------- tick

std::vector<std::int16_t> makeToru() {
    Rng rng(0x7011ULL);
    const double seconds = 0.14;
    const std::size_t n = samplesFor(seconds);
    Buffer out(n, 0.0);
    Svf hp;
    Svf lp;
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        // A short upward chirp reads as "lifted".
        const double f = sweep(2300.0, 3300.0, t / 0.012);
        phase += kTwoPi * f / kFs;
        const double tone = std::sin(phase) * strike(t - 0.0005, 0.0006, 0.022) +
                            0.35 * std::sin(phase * 2.3) * strike(t - 0.0005, 0.0004, 0.006);
        const double noise =
            lp.process(hp.process(rng.noise(), 3500.0, 0.7, kFs).high, 7000.0, 0.7, kFs).low;
        const double click = noise * strike(t - 0.0005, 0.0002, 0.0015);
        out[i] = tone + 0.45 * click;
    }
    return master(std::move(out), 0.0005, 0.03, kToruLoudness);
}

// ------------------------------------------------------------------ knock

std::vector<std::int16_t> makeOku() {
    Rng rng(0x0C0ULL);
    const double seconds = 0.25;
    const std::size_t n = samplesFor(seconds);

    // Modes of a small wooden block, high ones dying fastest.
    const double f0 = 210.0;
    const std::array<double, 4> ratio{1.0, 2.76, 5.40, 8.93};
    const std::array<double, 4> amp{1.0, 0.45, 0.2, 0.08};
    const std::array<double, 4> decay{0.055, 0.025, 0.012, 0.007};

    Buffer out(n, 0.0);
    std::array<double, 4> phase{};
    Svf exciteLp1;
    Svf exciteLp2;
    Svf soften;
    double thudPhase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i) - 0.001;
        // The pitch sags a little right after contact, as wood does.
        const double bend = 1.0 + 0.06 * std::exp(-std::max(t, 0.0) / 0.01);
        double body = 0.0;
        for (std::size_t k = 0; k < ratio.size(); ++k) {
            phase[k] += kTwoPi * f0 * ratio[k] * bend / kFs;
            body += amp[k] * std::sin(phase[k]) * strike(t, 0.0015, decay[k]);
        }
        thudPhase += kTwoPi * 85.0 / kFs;
        const double thud = std::sin(thudPhase) * strike(t, 0.003, 0.03);
        const double contact =
            exciteLp2
                .process(exciteLp1.process(rng.noise(), 1500.0, 0.7, kFs).low, 1500.0, 0.7, kFs)
                .low;
        const double x = body + 0.5 * thud + 1.2 * contact * strike(t, 0.0015, 0.004);
        out[i] = soften.process(x, 3000.0, 0.6, kFs).low;
    }
    return master(std::move(out), 0.001, 0.03, kOkuLoudness);
}

// --------------------------------------------------------------- shimmer

namespace {

// Soft glints near the top of the sweep.
void addGlints(Buffer& out, Rng& rng) {
    const std::size_t n = out.size();
    for (int g = 0; g < 16; ++g) {
        const double start = rng.uniform(0.12, 0.42);
        const double f = rng.logUniform(2000.0, 4200.0);
        const double decay = rng.uniform(0.01, 0.03);
        const double a = 0.07 * rng.uniform(0.5, 1.0) * (start / 0.42);
        const std::size_t first = samplesFor(start);
        const std::size_t last = std::min(n, first + samplesFor(decay * 8.0));
        for (std::size_t i = first; i < last; ++i) {
            const double t = timeOf(i) - start;
            out[i] += a * std::sin(kTwoPi * f * t) * strike(t, 0.001, decay);
        }
    }
}

}  // namespace

std::vector<std::int16_t> makeLoad() {
    Rng rng(0x10ADULL);
    const double seconds = 0.55;
    const std::size_t n = samplesFor(seconds);

    // Detuned pairs of partials on a sweep rising two octaves; the beating
    // between each pair and a quickening tremolo make the shimmer.
    // The partials stay low: at the top of the sweep the highest is near 5 kHz.
    const std::array<double, 3> harmonic{1.0, 2.0, 3.0};
    const std::array<double, 3> amp{1.0, 0.42, 0.2};
    std::array<double, 6> phase{};
    for (double& p : phase) {
        p = rng.uniform(0.0, kTwoPi);
    }
    double tremPhase = 0.0;

    Buffer out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double p = std::clamp(t / 0.48, 0.0, 1.0);
        const double rise = 1.0 - (1.0 - p) * (1.0 - p);
        const double f = sweep(392.0, 1568.0, rise);
        double x = 0.0;
        for (std::size_t k = 0; k < harmonic.size(); ++k) {
            const double cents = 4.0 + 2.0 * static_cast<double>(k);
            for (int side = 0; side < 2; ++side) {
                const double detune = std::pow(2.0, (side == 0 ? cents : -cents) / 1200.0);
                double& ph = phase[2 * k + static_cast<std::size_t>(side)];
                ph += kTwoPi * f * harmonic[k] * detune / kFs;
                x += 0.5 * amp[k] * std::sin(ph);
            }
        }
        tremPhase += kTwoPi * (9.0 + 14.0 * p) / kFs;
        const double trem = 1.0 - 0.45 * (0.5 + 0.5 * std::sin(tremPhase));
        const double env = smoothstep(0.0, 0.08, t) * (1.0 - smoothstep(0.34, 0.53, t));
        out[i] = x * trem * env;
    }

    addGlints(out, rng);

    // A short echo gives it some air; a gentle low-pass takes the edge off.
    const std::size_t delay = samplesFor(0.045);
    for (std::size_t i = delay; i < n; ++i) {
        out[i] += 0.3 * out[i - delay];
    }
    Svf soften;
    for (double& s : out) {
        s = soften.process(s, 3800.0, 0.6, kFs).low;
    }
    return master(std::move(out), 0.002, 0.02, kLoadLoudness);
}

std::span<const CueRecipe> allCues() {
    static const std::array<CueRecipe, 6> cues{{
        {"Raimei.wav", &makeRaimei},
        {"Break.wav", &makeBreak},
        {"Toru.wav", &makeToru},
        {"Oku.wav", &makeOku},
        {"Title.wav", &makeTitle},
        {"Load.wav", &makeLoad},
    }};
    return cues;
}

}  // namespace soundgen
