#pragma once

#include <QObject>
#include <functional>

#include "common/BlockingWork.h"

// Runs the core's slow steps (BlockingWork) on a worker thread while the UI thread waits in
// its own event loop: the window keeps painting and its timers tick, the overlay covers the
// window and every input that arrives meanwhile is dropped. Only the worker runs the step;
// nothing here touches a widget from it.
class OffThreadRunner : public QObject {
  Q_OBJECT
 public:
  // Raises the overlay when nothing covers the window yet; true when it did.
  using RaiseOverlay = std::function<bool()>;
  using LowerOverlay = std::function<void()>;

  explicit OffThreadRunner(QObject *parent = nullptr);
  ~OffThreadRunner() override;

  void setOverlay(RaiseOverlay raise, LowerOverlay lower);
  bool running() const { return depth_ > 0; }
  // True from the start of a step to its end, overlay included: a timer must not start
  // another exchange meanwhile.
  bool busy() const { return waiting_ > 0; }

  // While one lives, waits raise no overlay unless they last (the keep-alive runs unseen).
  class Quiet {
   public:
    explicit Quiet(OffThreadRunner &runner) : runner_(runner) { ++runner_.quiet_; }
    ~Quiet() { --runner_.quiet_; }
    Quiet(const Quiet &) = delete;
    Quiet &operator=(const Quiet &) = delete;

   private:
    OffThreadRunner &runner_;
  };

  void run(const BlockingWork::Work &work);

 signals:
  // After every step, back on the UI thread.
  void workDone();

 private:
  RaiseOverlay raise_;
  LowerOverlay lower_;
  int depth_ = 0;
  int waiting_ = 0;
  int quiet_ = 0;
};
