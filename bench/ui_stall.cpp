// How long the desktop client's UI thread goes without serving its event loop during a whole
// application run against the development gateway (sign-in, agreement, identity check, key
// pair and request, save, activation), on the offscreen platform. A 5 ms timer measures the
// longest gap between its ticks; the time of one RSA-2048 key generation is reported beside.
// "worker": the slow steps run off the UI thread (the client as shipped); "inline": the same
// run with them on the UI thread, for comparison.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "GuiTestSupport.h"
#include "common/BlockingWork.h"
#include "common/CoreServices.h"
#include "pki/RSAUtility.h"
#include "support/DevGatewayProcess.h"
#include "support/TempHome.h"

namespace {
constexpr int kTickMilliseconds = 5;
constexpr int kFlowTimeoutMilliseconds = 120000;

// The longest time between two ticks of a 5 ms timer on this thread.
class StallMeter : public QObject {
 public:
  StallMeter() {
    connect(&timer_, &QTimer::timeout, this,
            [this] { longest_ = std::max(longest_, clock_.restart()); });
    timer_.setTimerType(Qt::PreciseTimer);
    clock_.start();
    timer_.start(kTickMilliseconds);
  }
  qint64 longestMilliseconds() const { return longest_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

double keyGenerationMilliseconds() {
  QElapsedTimer clock;
  clock.start();
  CoreServices services;  // no runner: the key is made on this thread
  std::optional<QString> csr, key;
  RSAUtility(services).createCSR(QStringLiteral("A123456789-00"), 2048, &csr, &key);
  return double(clock.nsecsElapsed()) / 1e6;
}

// One whole application, every sheet and alert answered as a user would; the longest stall,
// -1 when the application did not get through.
qint64 applicationRun(const DevGatewayProcess &gateway, const TempHome &home, bool inlineSteps) {
  resetGatewayClient();
  gateway.applySettings(testContext().settings());
  AppDelegate app{testContext()};
  if (inlineSteps) testContext().services().work().setRunner(nullptr);
  showWindow(app);
  AlertAnswerer alerts;
  SheetDriver sheets(app.window());
  StallMeter meter;

  alerts.script({"好", "取消"});
  child<QLineEdit>(app, "txtUserIdNo")->setText(gateway.demoId());
  child<QLineEdit>(app, "txtSecureLoginPwd")->setText(gateway.demoPassword());
  clickAsUser(child<QPushButton>(app, "btnLogin"));
  alerts.script({});
  // The file of the run before would be asked about (replace it?) and stop the walk.
  const QString file = home.file(QStringLiteral("Desktop/VARO/bench.pfx"));
  QFile::remove(file);
  expectWholeApplication(sheets, gateway, file);
  app.doApplyCert(*testContext().gateway().getCn());
  const bool finished = QTest::qWaitFor([&] { return sheets.done() && !app.currentSheet(); },
                                        kFlowTimeoutMilliseconds);
  QTest::qWait(200);
  if (!finished || !testContext().gateway().getCurrentPfxFilePath()) return -1;
  return meter.longestMilliseconds();
}

void run(benchmark::State &state, bool inlineSteps) {
  TempHome home;
  DevGatewayProcess gateway;
  if (!gateway.started()) {
    state.SkipWithError("development gateway did not start");
    return;
  }
  qint64 longest = 0;
  for (auto _ : state) {
    // A new user each time: the demo user has a certificate after the first run.
    gateway.admin({"set-status", "--id", gateway.demoId(), "--status", "10"});
    const qint64 stall = applicationRun(gateway, home, inlineSteps);
    if (stall < 0) {
      state.SkipWithError("the application did not get through");
      return;
    }
    longest = std::max(longest, stall);
  }
  state.counters["longest_stall_ms"] = double(longest);
  state.counters["keygen_ms"] = keyGenerationMilliseconds();
}

void BM_ApplicationRunWorker(benchmark::State &state) {
  run(state, false);
}
void BM_ApplicationRunInline(benchmark::State &state) {
  run(state, true);
}
BENCHMARK(BM_ApplicationRunWorker)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplicationRunInline)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
