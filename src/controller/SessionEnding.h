#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the application is being ended from outside: SIGTERM, SIGINT or SIGHUP, or the
// desktop session ending. One per process; the signal only writes a byte that the event loop
// reads, so the handler runs on the UI thread.
class SessionEnding : public QObject {
  Q_OBJECT
 public:
  explicit SessionEnding(QObject *parent = nullptr);
  ~SessionEnding() override;

 signals:
  void endRequested();

 private:
  void readSignal();
  QSocketNotifier *notifier_ = nullptr;
};
