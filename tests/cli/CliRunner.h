#pragma once

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <functional>

#include "support/DevGatewayProcess.h"
#include "support/TempHome.h"

inline QByteArray fileBytes(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The key=value lines of a command's output.
inline QMap<QString, QString> fields(const QString &out) {
  QMap<QString, QString> map;
  for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
    map.insert(line.section('=', 0, 0), line.section('=', 1));
  }
  return map;
}

// Runs varo-cli against a development gateway with a temporary $HOME and a log file.
struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

class CliRunner {
 public:
  CliRunner(const TempHome &home, const DevGatewayProcess *gateway)
      : home_(home), gateway_(gateway) {}

  // program: another one that runs varo-cli (a terminal for it, say).
  CliRun run(const QStringList &args, const QByteArray &input = {},
             const QString &program = VARO_CLI_PATH) const {
    QProcess process;
    start(process, args, program);
    process.write(input);
    return finish(process);
  }

  // Starts the command with its standard input left open, for a test that writes it later.
  void start(QProcess &process, const QStringList &args,
             const QString &program = VARO_CLI_PATH) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home_.path());
    env.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
    env.insert("XDG_STATE_HOME", home_.path() + "/.local/state");
    env.insert("VARO_LOG_FILE", logPath());
    env.remove("VARO_GATEWAY_URL");
    if (gateway_) {
      env.insert("VARO_GATEWAY_URL", gateway_->url());
      env.insert("VARO_GATEWAY_KEY", gateway_->keyFile());
      env.insert("VARO_CA_FILE", gateway_->caFile());
    }
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
      env.insert(it.key(), it.value());
    }
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    if (childSetup) process.setChildProcessModifier(childSetup);
    process.start(program, args);
    process.waitForStarted();
  }

  // Closes its standard input and waits for the end.
  static CliRun finish(QProcess &process) {
    process.closeWriteChannel();
    process.waitForFinished(180000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
  }

  // Sign-in options of the gateway's demo user.
  QStringList demoSignIn() const {
    return {"--id", gateway_->demoId(), "--password-file",
            secret("login", gateway_->demoPassword())};
  }
  // The demo user applies for a certificate, saved to `out` under the password.
  CliRun applyDemo(const QString &out, const QString &pfxPassword) const {
    return run(QStringList{"apply"} + demoSignIn() +
               QStringList{"--pin-file", secret("pin", gateway_->demoPin()), "--birthday",
                           gateway_->demoBirthday(), "--pfx-password-file",
                           secret("pfx", pfxPassword), "--out", out, "--accept-agreement"});
  }

  // A secret in a file of its own, as the command line takes it.
  QString secret(const QString &name, const QString &value) const {
    const QString path = home_.path() + "/secrets-" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(value.toUtf8() + "\r\n");
    return path;
  }

  QString logPath() const { return home_.path() + "/varo.log"; }

  // For the next runs: the current folder, variables set over the others, and a set-up made
  // in the child before it starts.
  QString workingDirectory;
  QMap<QString, QString> environment;
  std::function<void()> childSetup;

  // Every file under $HOME that holds the text, but the given ones.
  QStringList filesHolding(const QString &text, const QStringList &allowedSuffixes) const {
    QStringList found;
    QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      bool allowed = path.contains("/secrets-");
      for (const QString &suffix : allowedSuffixes) allowed = allowed || path.endsWith(suffix);
      QFile file(path);
      if (!allowed && file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) {
        found << path;
      }
    }
    return found;
  }

 private:
  const TempHome &home_;
  const DevGatewayProcess *gateway_;
};
