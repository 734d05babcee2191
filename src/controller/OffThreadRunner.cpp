#include "controller/OffThreadRunner.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>

#include "common/SystemLog.h"
#include "controller/InputDiscarder.h"

namespace {
constexpr int kQuietGraceMilliseconds = 500;
}  // namespace

OffThreadRunner::OffThreadRunner(QObject *parent) : QObject(parent) {
  BlockingWork::setRunner([this](const BlockingWork::Work &work) { run(work); });
}

OffThreadRunner::~OffThreadRunner() {
  BlockingWork::setRunner(nullptr);
}

void OffThreadRunner::setOverlay(RaiseOverlay raise, LowerOverlay lower) {
  raise_ = std::move(raise);
  lower_ = std::move(lower);
}

void OffThreadRunner::run(const BlockingWork::Work &work) {
  // Requests never overlap: a step started while another waits (which the timers prevent)
  // runs where it is rather than beside it.
  if (QThread::currentThread() != thread() || depth_ > 0) {
    if (depth_ > 0) SystemLog::write(QStringLiteral("nested blocking work runs in place"));
    work();
    return;
  }
  ++waiting_;
  bool raised = false;
  const auto raise = [this, &raised] { raised = raise_ && raise_(); };
  // An unseen step that takes long is shown all the same: input is being dropped meanwhile.
  QTimer late;
  late.setSingleShot(true);
  connect(&late, &QTimer::timeout, this, raise);
  if (quiet_ == 0) {
    raise();
  } else {
    late.start(kQuietGraceMilliseconds);
  }
  {
    InputDiscarder discarder;
    std::unique_ptr<QThread> worker(QThread::create(work));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    ++depth_;
    worker->start();
    // Returns at once while the application is ending; the worker is still waited for.
    loop.exec();
    worker->wait();
    --depth_;
  }
  late.stop();
  if (raised && lower_) lower_();
  emit workDone();
  --waiting_;
}
