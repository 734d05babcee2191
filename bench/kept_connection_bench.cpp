// A five-request command (checkVersion, doLogin, getSysCfg, getFnStatus, doLogout: what
// `varo-cli status` sends) against the development gateway on loopback. "kept" is the client
// as it is: one session per command. "per_request" drops the session before every request,
// as the client did before it kept one: a new connection, TLS handshake and trust store each.
// Reports connections opened per command and the client's CPU per request.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <functional>

#include "common/CommonUtility.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "support/DevGatewayProcess.h"

namespace {
constexpr int kRequests = 5;

const DevGatewayProcess &gateway() {
  static DevGatewayProcess process;
  return process;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One command; `between` runs after each request. False when a reply did not come back.
bool fiveRequests(TransportState &transport, const std::function<void()> &between) {
  VAROLib lib(transport);
  const CommonUtility util(transport);
  std::optional<QString> out;
  bool ok =
      lib.httpPubKeyEncPost("checkVersion", ParamMap{{"os", "mac"}, {"version", "1.0"}}, &out) == 0;
  between();
  ok = ok && lib.httpPubKeyEncPost(
                 "doLogin", ParamMap{{"id", gateway().demoId()}, {"pwd", gateway().demoPassword()}},
                 &out) == 0;
  between();
  const XmlDocPtr signedIn = util.getXmlDoc(out);
  lib.setAesKey(util.getXPathValue(signedIn.get(), "//Root/aeskey"));
  lib.setSessionId(util.getXPathValue(signedIn.get(), "//Root/sessionId"));
  const QString cn = util.getXPathValue(signedIn.get(), "//Root/cn");
  ok = ok && lib.httpPubKeyEncPost("getSysCfg", ParamMap{{"version", "1.0"}}, &out) == 0;
  between();
  out.reset();
  ok = ok && lib.httpAesEncPost("getFnStatus", ParamMap{{"cn", cn}}, &out) == 0 &&
       util.getXPathValue(util.getXmlDoc(out).get(), "//Root/rtnCode") == "0";
  between();
  ok = ok && lib.httpAesEncPost("doLogout", ParamMap{{"version", "1.0"}}, &out) == 0;
  between();
  return ok;
}

void runCommand(benchmark::State &state, bool keepSession) {
  if (!gateway().started()) {
    state.SkipWithError("the development gateway did not start");
    return;
  }
  CoreServices services;
  GatewaySettings settings;
  gateway().applySettings(settings);
  TransportState transport(settings, services);
  int64_t connections = 0;
  auto dropSession = [&] {
    connections += transport.connectionsOpened();
    transport.reset();
  };
  double cpu = 0;
  for (auto _ : state) {
    const double start = cpuSeconds();
    const bool ok = fiveRequests(transport, [&] {
      if (!keepSession) dropSession();
    });
    dropSession();  // the command ends: the next one is a new process
    cpu += cpuSeconds() - start;
    if (!ok) {
      state.SkipWithError("a request got no reply");
      break;
    }
  }
  const double commands = double(state.iterations());
  state.counters["connections_per_command"] = double(connections) / commands;
  state.counters["cpu_ms_per_request"] = cpu * 1000 / (commands * kRequests);
}

void BM_FiveRequestCommand_kept(benchmark::State &state) {
  runCommand(state, true);
}
void BM_FiveRequestCommand_per_request(benchmark::State &state) {
  runCommand(state, false);
}
BENCHMARK(BM_FiveRequestCommand_kept)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FiveRequestCommand_per_request)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
