#pragma once

#include <QObject>
#include <functional>

// Sees every left-mouse press and key press of this application before it is delivered, and
// passes it on unchanged. Mouse moves, other buttons, wheels and key releases do not count.
class ActivityMonitor : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;
  ActivityMonitor(Handler handler, QObject *parent = nullptr);
  ~ActivityMonitor() override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  Handler handler_;
};
