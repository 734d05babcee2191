/*
 * Installs a sink on the system log that appends each line and its elapsed milliseconds to a
 * heap-held state, which the readers copy out under the same mutex the sink takes.
 */
#include "support/LogCapture.h"

#include <QElapsedTimer>
#include <QMutex>

#include "common/SystemLog.h"

struct LogCapture::State {
  mutable QMutex mutex;
  QStringList lines;
  QList<qint64> times;  // milliseconds since the capture began, one per line
  QElapsedTimer clock;
};

LogCapture::LogCapture(SystemLog &log) : log_(log), state_(new State) {
  State *state = state_;
  state->clock.start();
  log_.setSink([state](const QString &line) {
    QMutexLocker lock(&state->mutex);
    state->lines << line;
    state->times << state->clock.elapsed();
  });
}

LogCapture::~LogCapture() {
  // The sink goes first: its lambda holds a raw pointer to the state, so a line logged after the
  // delete would be written into freed memory.
  log_.setSink({});
  delete state_;
}

QStringList LogCapture::lines() const {
  QMutexLocker lock(&state_->mutex);
  return state_->lines;
}

QStringList LogCapture::timedLines() const {
  QMutexLocker lock(&state_->mutex);
  QStringList out;
  for (qsizetype i = 0; i < state_->lines.size(); ++i) {
    out << QStringLiteral("%1 ms %2").arg(state_->times.at(i)).arg(state_->lines.at(i));
  }
  return out;
}

bool LogCapture::contains(const QString &text) const {
  // lines() returns a copy made under the mutex, so the search itself runs unlocked.
  for (const QString &line : lines()) {
    if (line.contains(text)) return true;
  }
  return false;
}
