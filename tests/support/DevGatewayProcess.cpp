/*
 * Starts the gateway program as a child, learns its address, files and demo login from the
 * NAME=value lines it prints, and stops it on destruction. The constructor blocks until the CA
 * file line arrives, the process ends or the time runs out, and reports no error itself. Callers
 * therefore check started() before using applySettings.
 */
#include "support/DevGatewayProcess.h"

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <csignal>

#include "common/GatewaySettings.h"

namespace {
constexpr int kStartMs = 60000;  // a first start makes five RSA keys
constexpr int kStopMs = 10000;
}  // namespace

QString DevGatewayProcess::binary() {
  return QStringLiteral(VARO_BINARY_DIR "/devgateway/varo-devgateway");
}

DevGatewayProcess::DevGatewayProcess(const QStringList &extraServeArgs, const QString &dataDir)
    : logDir_(std::make_unique<QTemporaryDir>()) {
  // Without a given directory, the data lives in a temporary one deleted with this object; a given
  // one is left in place, so a later instance can reuse it.
  if (dataDir.isEmpty()) {
    ownDir_ = std::make_unique<QTemporaryDir>();
    dataDir_ = ownDir_->path() + QStringLiteral("/gateway");
  } else {
    dataDir_ = dataDir;
  }
  process_.setStandardErrorFile(logDir_->filePath(QStringLiteral("server.log")));
  // The gateway ends with the test program, even when the test crashes.
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  // Port 0 lets the system choose a free port; the real one arrives in VARO_GATEWAY_URL.
  process_.start(binary(), QStringList{"serve", "--listen", "127.0.0.1:0", "--data", dataDir_} +
                               extraServeArgs);
  QDeadlineTimer deadline(kStartMs);
  QByteArray pending;
  while (caFile_.isEmpty() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
    // Waits only when no full line is buffered, as waiting for new data could otherwise stall on
    // lines already received.
    if (!process_.canReadLine()) process_.waitForReadyRead(int(deadline.remainingTime()));
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      // Without '=' eq is -1, and left(-1) gives the whole line as key, so ordinary text matches
      // no name.
      const qsizetype eq = line.indexOf(u'=');
      const QString key = line.left(eq), value = line.mid(eq + 1);
      if (key == "VARO_DEMO_ID") demoId_ = value;
      if (key == "VARO_DEMO_PASSWORD") demoPassword_ = value;
      if (key == "VARO_DEMO_PIN") demoPin_ = value;
      if (key == "VARO_DEMO_BIRTHDAY") demoBirthday_ = value;
      if (key == "VARO_GATEWAY_URL") url_ = value;
      if (key == "VARO_GATEWAY_KEY") keyFile_ = value;
      if (key == "VARO_CA_FILE") caFile_ = value;
    }
  }
}

DevGatewayProcess::~DevGatewayProcess() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(kStopMs)) {
    process_.kill();
    process_.waitForFinished(kStopMs);
  }
}

bool DevGatewayProcess::started() const {
  return process_.state() == QProcess::Running && !url_.isEmpty() && !caFile_.isEmpty();
}

QByteArray DevGatewayProcess::serverLog() const {
  QFile file(logDir_->filePath(QStringLiteral("server.log")));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void DevGatewayProcess::applySettings(GatewaySettings &settings) const {
  settings.setBaseUrl(url_);
  settings.setPublicKeyFile(keyFile_);
  settings.setCaFile(caFile_);
}

int DevGatewayProcess::admin(const QStringList &args, QByteArray *out) const {
  QProcess run;
  run.start(binary(), args + QStringList{"--data", dataDir_});
  // Gives the command end-of-file on its input, so it cannot hang waiting for any. On a timeout or
  // crash the result is -1 and out stays untouched.
  run.closeWriteChannel();
  if (!run.waitForFinished(kStartMs) || run.exitStatus() != QProcess::NormalExit) return -1;
  if (out) *out = run.readAllStandardOutput();
  return run.exitCode();
}
