/*
 * Runs openssl to completion with optional standard input, and hands back its exit code and both
 * streams; if it cannot start, the result keeps its default of -1.
 */
#include "support/OpensslCli.h"

#include <QFile>
#include <QProcess>

OpensslResult runOpenssl(const QStringList &args, const QByteArray &input) {
  QProcess process;
  process.start(QStringLiteral("openssl"), args);
  OpensslResult result;
  if (!process.waitForStarted(10000)) return result;
  if (!input.isEmpty()) process.write(input);
  // End of input lets a command that reads stdin finish instead of waiting for more.
  process.closeWriteChannel();
  process.waitForFinished(120000);
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  return result;
}

QString writeFile(const QString &path, const QByteArray &data) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(data);
  return path;
}
