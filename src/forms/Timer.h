// Timers on a clock that the platform supplies: real time in the game, virtual in the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace korvane::forms {

class TimerQueue;

class Timer {
  public:
    Timer(TimerQueue& queue, int interval, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    int Interval() const { return interval_; }
    bool Enabled() const { return enabled_; }
    // Setting the interval restarts the countdown, even to the same value.
    void setInterval(int ms);
    // Enabling a stopped timer restarts its countdown; enabling a running one changes nothing.
    void setEnabled(bool on);
    // Whether its next tick is expected to play a sound: each tick says so again by what it
    // does (TimerQueue::markAudible); this tells it ahead of the first.
    void setAudible(bool on) { audible_ = on; }

    std::function<void()> onTimer;
    // Optional: says whether the next tick would change anything at all (a picture, a number,
    // a random draw). A tick it says no to need not wake the process; see nextWakeUp.
    std::function<bool()> wouldAct;

  private:
    friend class TimerQueue;
    bool armed() const { return enabled_ && interval_ > 0; }
    bool still() const { return wouldAct && !wouldAct(); }
    // Moves the deadline on by whole intervals past `now`: the ticks in between are spent
    // without firing, and the next one falls where it would have.
    void spendTicksTo(int64_t now) const;
    TimerQueue& queue_;
    int interval_;
    bool enabled_;
    // Mutable for the spent ticks of a still timer, which only catch up with the clock.
    mutable int64_t deadline_ = 0;
    uint64_t order_ = 0;
    bool audible_ = false;  // its last tick played a sound
};

class TimerQueue {
  public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    explicit TimerQueue(std::function<int64_t()> now) : now_(std::move(now)) {}

    int64_t now() const { return now_(); }
    // The earliest deadline of a running timer, or kNever: every tick.
    int64_t nextDeadline() const;
    // The earliest deadline of a running timer whose tick would act, or kNever: what the
    // process must wake for. The ticks of a still timer are left out; they are spent as the
    // clock passes them, so the timer keeps its phase. Ask at an instant whose due timers have
    // all fired (as before waiting): a timer with `wouldAct` that is due by `now()` by then
    // has only spent ticks behind it.
    int64_t nextWakeUp() const;
    // Fires the one timer that is due first at `now` (deadline order, then creation order).
    // A late timer fires once and counts its next interval from now; a still one spends its
    // ticks before `now` first. False if none is due.
    bool fireNext(int64_t now);
    // How many ticks have fired since the queue was made.
    uint64_t ticksFired() const { return fired_; }
    // Says that the tick firing now plays a sound; nothing outside a tick. A tick that plays
    // none takes the mark off its timer again.
    void markAudible();
    // The earliest deadline of a running timer whose last tick played a sound and whose next
    // would act, or kNever: an edge whose audio sleeps may wake it ahead of that tick.
    int64_t nextAudible() const;

  private:
    friend class Timer;
    Timer* nextDue(int64_t now) const;
    std::function<int64_t()> now_;
    std::vector<Timer*> timers_;
    Timer* firing_ = nullptr;  // the timer whose tick runs now
    uint64_t created_ = 0;
    uint64_t fired_ = 0;
};

}  // namespace korvane::forms
