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

    std::function<void()> onTimer;

  private:
    friend class TimerQueue;
    bool armed() const { return enabled_ && interval_ > 0; }
    TimerQueue& queue_;
    int interval_;
    bool enabled_;
    int64_t deadline_ = 0;
    uint64_t order_ = 0;
};

class TimerQueue {
  public:
    static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
    explicit TimerQueue(std::function<int64_t()> now) : now_(std::move(now)) {}

    int64_t now() const { return now_(); }
    // The earliest deadline of a running timer, or kNever.
    int64_t nextDeadline() const;
    // Fires the one timer that is due first at `now` (deadline order, then creation order).
    // A late timer fires once and counts its next interval from now. False if none is due.
    bool fireNext(int64_t now);

  private:
    friend class Timer;
    Timer* nextDue(int64_t now) const;
    std::function<int64_t()> now_;
    std::vector<Timer*> timers_;
    uint64_t created_ = 0;
};

}  // namespace korvane::forms
