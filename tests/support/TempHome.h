#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh $HOME (and XDG folders) for one test; the old values come back afterwards.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome &) = delete;
  TempHome &operator=(const TempHome &) = delete;

  QString path() const { return dir_.path(); }
  QString file(const QString &relative) const { return dir_.path() + u'/' + relative; }

 private:
  QTemporaryDir dir_;
  QByteArray oldHome_;
  QByteArray oldConfig_;
};
