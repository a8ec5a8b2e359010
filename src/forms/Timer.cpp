/*
 * Timers put themselves in their queue's raw-pointer list on construction and take themselves out
 * on destruction. Deadlines are absolute times on the queue's clock. fireNext fires one due timer
 * per call and re-arms it an interval after the firing time. A timer whose wouldAct says no has
 * its passed ticks spent without firing, so it keeps its phase while wake-ups skip it.
 */
#include "forms/Timer.h"

#include <algorithm>

namespace korvane::forms {

Timer::Timer(TimerQueue& queue, int interval, bool enabled)
    : queue_(queue), interval_(interval), enabled_(enabled), order_(queue.created_++) {
    deadline_ = queue_.now() + interval_;
    queue_.timers_.push_back(this);
}

Timer::~Timer() {
    std::erase(queue_.timers_, this);
    // A timer destroyed during its own tick clears firing_, so a later markAudible finds nothing
    // to mark.
    if (queue_.firing_ == this) queue_.firing_ = nullptr;
}

void Timer::setInterval(int ms) {
    interval_ = ms;
    deadline_ = queue_.now() + interval_;
}

void Timer::setEnabled(bool on) {
    if (on && !enabled_) deadline_ = queue_.now() + interval_;
    enabled_ = on;
}

void Timer::spendTicksTo(int64_t now) const {
    if (deadline_ > now) return;
    // Deadline 100, interval 30, now 170 moves by (70 / 30 + 1) * 30 = 90 to 190. Callers pass
    // only armed timers, so the interval is positive.
    deadline_ += ((now - deadline_) / interval_ + 1) * interval_;
}

int64_t TimerQueue::nextDeadline() const {
    int64_t best = kNever;
    for (const Timer* t : timers_)
        if (t->armed()) best = std::min(best, t->deadline_);
    return best;
}

int64_t TimerQueue::nextWakeUp() const {
    const int64_t now = now_();
    int64_t best = kNever;
    for (const Timer* t : timers_) {
        if (!t->armed()) continue;
        if (t->wouldAct) t->spendTicksTo(now);
        if (!t->still()) best = std::min(best, t->deadline_);
    }
    return best;
}

Timer* TimerQueue::nextDue(int64_t now) const {
    Timer* best = nullptr;
    for (Timer* t : timers_) {
        if (!t->armed() || t->deadline_ > now) continue;
        if (!best || t->deadline_ < best->deadline_ ||
            (t->deadline_ == best->deadline_ && t->order_ < best->order_))
            best = t;
    }
    return best;
}

bool TimerQueue::fireNext(int64_t now) {
    // Nothing has acted since the last wake-up: the ticks a still timer skipped before now
    // changed nothing. Its tick at now itself, if any, takes its turn with the others.
    for (Timer* s : timers_)
        if (s->armed() && s->deadline_ < now && s->still()) s->spendTicksTo(now - 1);
    Timer* t = nextDue(now);
    if (!t) return false;
    t->deadline_ = now + t->interval_;
    ++fired_;
    // Cleared before the callback; markAudible during onTimer sets it again.
    t->audible_ = false;
    firing_ = t;
    if (t->onTimer) t->onTimer();
    firing_ = nullptr;
    return true;
}

void TimerQueue::markAudible() {
    if (firing_) firing_->audible_ = true;
}

int64_t TimerQueue::nextAudible() const {
    int64_t best = kNever;
    for (const Timer* t : timers_)
        if (t->armed() && t->audible_ && !t->still()) best = std::min(best, t->deadline_);
    return best;
}

}  // namespace korvane::forms
