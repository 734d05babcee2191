#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <functional>

// Start-up probes for bench/gui_startup.sh: milliseconds from BENCH_T0_NS (the launch time the
// script took, CLOCK_REALTIME) to the first paint of a window, and the resident memory.
inline double millisecondsSinceLaunch() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double t0 = qEnvironmentVariable("BENCH_T0_NS").toDouble();
  return (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - t0) / 1e6;
}

inline long residentKilobytes() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status)) {
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  }
  std::fclose(status);
  return kb;
}

// Calls the handler once, after the widget's first paint has been handled.
class FirstPaint : public QObject {
 public:
  FirstPaint(QWidget *widget, std::function<void()> handler) : handler_(std::move(handler)) {
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && handler_) {
      watched->removeEventFilter(this);
      auto handler = std::move(handler_);
      handler_ = nullptr;
      handler();
    }
    return false;
  }

 private:
  std::function<void()> handler_;
};
