/*
 * Keeps idle connections as child objects of one context object whose thread runs the event loop.
 * park() may be called from other threads and only queues a call; watch() then builds the notifier
 * and timer inside that thread. Readable data passes the resume function to the workers, while a
 * timeout destroys it.
 */
#include "WaitingRoom.h"

#include <QSocketNotifier>
#include <QTimer>

#include "ConnectionThreads.h"

namespace {
// One waiting socket: whichever comes first, data or the deadline, ends the wait.
class ParkedSocket : public QObject {
 public:
  ParkedSocket(int socket, std::chrono::milliseconds wait, WaitingRoom::Resume resume,
               ConnectionThreads &workers, QObject *parent)
      : QObject(parent),
        notifier_(socket, QSocketNotifier::Read, this),
        resume_(std::move(resume)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { end(); });
    connect(&notifier_, &QSocketNotifier::activated, this, [this, &workers] {
      // Moved out first, because end() clears resume_ and would drop the connection.
      Resume resume = std::move(resume_);
      end();  // before the worker may park the socket again
      workers.enqueue(std::move(resume));
    });
    timer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
  }

 private:
  void end() {
    notifier_.setEnabled(false);
    timer_.stop();
    resume_ = nullptr;  // a connection not handed on is dropped here
    // end() runs inside a signal of the notifier or the timer, both members of this object, so
    // deleting it directly would destroy the sender during its own call.
    deleteLater();
  }

  using Resume = WaitingRoom::Resume;
  QSocketNotifier notifier_;
  QTimer timer_;
  Resume resume_;
};
}  // namespace

WaitingRoom::WaitingRoom(ConnectionThreads &workers) : workers_(workers), context_(new QObject) {
  context_->moveToThread(&thread_);
  thread_.start();
}

WaitingRoom::~WaitingRoom() {
  close();
  thread_.quit();
  thread_.wait();
  delete context_;
}

void WaitingRoom::park(int socket, Clock::time_point deadline, Resume resume) {
  QMetaObject::invokeMethod(
      context_,
      [this, socket, deadline, resume = std::move(resume)]() mutable {
        watch(socket, deadline, std::move(resume));
      },
      Qt::QueuedConnection);
}

void WaitingRoom::watch(int socket, Clock::time_point deadline, Resume resume) {
  if (closed_) return;
  // Rounded up so the timer is not set short of the deadline: 0.2 ms left becomes 1 ms.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  new ParkedSocket(socket, wait, std::move(resume), workers_, context_);
}

void WaitingRoom::close() {
  if (!thread_.isRunning()) return;
  QMetaObject::invokeMethod(
      context_,
      [this] {
        // Queued calls run in order, so sockets parked earlier are already children here and later
        // ones meet the flag.
        closed_ = true;
        qDeleteAll(context_->children());
      },
      Qt::BlockingQueuedConnection);
}
