#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "common/BlockingWork.h"

class CoreServices;
class QThread;

// Runs the core's slow steps (BlockingWork) on a worker thread while the UI thread waits in
// its own event loop: the window keeps painting and its timers tick, the overlay covers the
// window and every input that arrives meanwhile is dropped. Only the worker runs the step;
// nothing here touches a widget from it. Installed as the client's runner for its lifetime.
class OffThreadRunner : public QObject, public BlockingWork::Runner {
  Q_OBJECT
 public:
  // Raises the overlay when nothing covers the window yet; true when it did.
  using RaiseOverlay = std::function<bool()>;
  using LowerOverlay = std::function<void()>;

  explicit OffThreadRunner(CoreServices &services, QObject *parent = nullptr);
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

  void run(const BlockingWork::Work &work) override;
  bool onWorkerThread() const override;

 signals:
  // After every step, back on the UI thread.
  void workDone();

 private:
  CoreServices &services_;
  std::atomic<QThread *> worker_{nullptr};  // while a step runs
  RaiseOverlay raise_;
  LowerOverlay lower_;
  int depth_ = 0;
  int waiting_ = 0;
  int quiet_ = 0;
};
