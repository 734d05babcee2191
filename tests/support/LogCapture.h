#pragma once

#include <QString>
#include <QStringList>

// Collects the system log's lines for the lifetime of the object.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  QStringList lines() const;
  bool contains(const QString &text) const;

 private:
  struct State;
  State *state_;
};
