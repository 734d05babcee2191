#include "support/LogCapture.h"

#include <QMutex>

#include "common/SystemLog.h"

struct LogCapture::State {
  mutable QMutex mutex;
  QStringList lines;
};

LogCapture::LogCapture(SystemLog &log) : log_(log), state_(new State) {
  State *state = state_;
  log_.setSink([state](const QString &line) {
    QMutexLocker lock(&state->mutex);
    state->lines << line;
  });
}

LogCapture::~LogCapture() {
  log_.setSink({});
  delete state_;
}

QStringList LogCapture::lines() const {
  QMutexLocker lock(&state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(const QString &text) const {
  for (const QString &line : lines()) {
    if (line.contains(text)) return true;
  }
  return false;
}
