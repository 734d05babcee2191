#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The idle clock of a signed-in user: the time of the last activity and what one tick of the
// clock asks for. The time source is injectable so that tests never sleep.
class IdleClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using TimeSource = std::function<TimePoint()>;

  static constexpr float kSignOutSeconds = 600.0f;
  static constexpr float kCountDownSeconds = 570.0f;

  struct Tick {
    enum class Action { Nothing, CountDown, SignOut } action = Action::Nothing;
    QString countDownText;  // for CountDown
  };

  IdleClock();
  void setTimeSource(TimeSource source);

  // A click or key press: the idle time starts again.
  void touch();
  // One tick; an unset last activity starts counting from this tick.
  Tick tick();
  std::optional<TimePoint> lastActivityTime() const { return lastActivityTime_; }

 private:
  TimeSource now_;
  std::optional<TimePoint> lastActivityTime_;
};
