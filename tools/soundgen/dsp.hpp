// Small synthesis toolkit for the sound generator: a seeded random source,
// filters that tolerate changing their cutoff every sample, and helpers for
// envelopes. Everything is plain double arithmetic, so a given seed always
// produces the same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace soundgen {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Buffer = std::vector<double>;

// SplitMix64: tiny, fast and fully determined by its seed.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform in [-1, 1): white noise.
    double noise() { return 2.0 * uniform() - 1.0; }
    // Log-uniform, for picking frequencies evenly by pitch.
    double logUniform(double lo, double hi) { return lo * std::pow(hi / lo, uniform()); }

  private:
    std::uint64_t state_;
};

// State-variable filter (trapezoidal form). Stays stable when the cutoff is
// swept every sample, which the thunder rumble relies on.
class Svf {
  public:
    struct Out {
        double low;
        double band;
        double high;
    };

    Out process(double x, double cutoffHz, double q, double sampleRate) {
        const double fc = std::clamp(cutoffHz, 1.0, 0.49 * sampleRate);
        const double g = std::tan(kPi * fc / sampleRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2};
    }

  private:
    double ic1_ = 0.0;
    double ic2_ = 0.0;
};

// Random values in [0, 1] at a given rate, joined by cosine curves: a slow,
// smooth, wandering control signal.
class SmoothRandom {
  public:
    SmoothRandom(Rng& rng, double rateHz, double sampleRate)
        : rng_(rng), step_(rateHz / sampleRate), a_(rng.uniform()), b_(rng.uniform()) {}

    double next() {
        const double w = 0.5 - 0.5 * std::cos(kPi * phase_);
        const double v = a_ + (b_ - a_) * w;
        phase_ += step_;
        if (phase_ >= 1.0) {
            phase_ -= 1.0;
            a_ = b_;
            b_ = rng_.uniform();
        }
        return v;
    }

  private:
    Rng& rng_;
    double step_;
    double phase_ = 0.0;
    double a_;
    double b_;
};

// Exponential decay with a short linear attack, the shape of most struck
// sounds. t is seconds since the strike; zero before it.
inline double strike(double t, double attack, double decay) {
    if (t < 0.0) {
        return 0.0;
    }
    const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
    return rise * std::exp(-t / decay);
}

// 0 at edge0, 1 at edge1, smooth in between.
inline double smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Scales a buffer so its largest magnitude becomes `peak`.
inline void normalise(Buffer& buf, double peak) {
    double m = 0.0;
    for (double s : buf) {
        m = std::max(m, std::abs(s));
    }
    if (m > 0.0) {
        const double g = peak / m;
        for (double& s : buf) {
            s *= g;
        }
    }
}

// Adds `src` scaled by `gain` into `dst` (same length).
inline void mixInto(Buffer& dst, const Buffer& src, double gain) {
    const std::size_t n = std::min(dst.size(), src.size());
    for (std::size_t i = 0; i < n; ++i) {
        dst[i] += gain * src[i];
    }
}

}  // namespace soundgen
