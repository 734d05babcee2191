#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs the `openssl` command line, the independent tool our files are checked against.
struct OpensslResult {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
  bool ok() const { return exitCode == 0; }
};

OpensslResult runOpenssl(const QStringList &args, const QByteArray &input = {});
// Writes a file and returns its path.
QString writeFile(const QString &path, const QByteArray &data);
