#include "controller/OffThreadRunner.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>

#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "controller/InputDiscarder.h"

namespace {
constexpr int kQuietGraceMilliseconds = 500;
}  // namespace

OffThreadRunner::OffThreadRunner(CoreServices &services, QObject *parent)
    : QObject(parent), services_(services) {
  services_.work().setRunner(this);
}

OffThreadRunner::~OffThreadRunner() {
  if (services_.work().runner() == this) services_.work().setRunner(nullptr);
}

bool OffThreadRunner::onWorkerThread() const {
  return QThread::currentThread() == worker_.load();
}

void OffThreadRunner::setOverlay(RaiseOverlay raise, LowerOverlay lower) {
  raise_ = std::move(raise);
  lower_ = std::move(lower);
}

void OffThreadRunner::run(const BlockingWork::Work &work) {
  // Requests never overlap: a step started while another waits (which the timers prevent)
  // runs where it is rather than beside it.
  if (QThread::currentThread() != thread() || depth_ > 0) {
    if (depth_ > 0) services_.log().write(QStringLiteral("nested blocking work runs in place"));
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
    worker_ = worker.get();
    worker->start();
    // Returns at once while the application is ending; the worker is still waited for.
    loop.exec();
    worker->wait();
    worker_ = nullptr;
    --depth_;
  }
  late.stop();
  if (raised && lower_) lower_();
  emit workDone();
  --waiting_;
}
