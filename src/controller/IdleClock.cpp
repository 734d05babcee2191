/*
 * Measures the time since the last touch at each tick and turns it into nothing, a count-down text
 * or a sign-out.
 */
#include "controller/IdleClock.h"

IdleClock::IdleClock() : now_([] { return std::chrono::steady_clock::now(); }) {}

void IdleClock::setTimeSource(TimeSource source) {
  now_ = std::move(source);
}

void IdleClock::touch() {
  lastActivityTime_ = now_();
}

IdleClock::Tick IdleClock::tick() {
  const TimePoint now = now_();
  if (!lastActivityTime_) lastActivityTime_ = now;
  const auto idle =
      static_cast<float>(std::chrono::duration<double>(now - *lastActivityTime_).count());
  Tick result;
  if (idle > kSignOutSeconds) {
    result.action = Tick::Action::SignOut;
  } else if (idle > kCountDownSeconds) {
    // Truncated, then raised by one: 570.5 idle seconds show 30, and exactly 600 still shows 1,
    // since sign-out needs more.
    const int secondsLeft = static_cast<int>(kSignOutSeconds - idle) + 1;
    result.action = Tick::Action::CountDown;
    result.countDownText = QStringLiteral("%1秒後將自動登出並關閉應用程式").arg(secondsLeft);
  }
  return result;
}
