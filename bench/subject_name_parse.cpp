// Parsing and comparing one-line names grows linearly with their length: a name of ~80 k
// characters (thousands of pairs, or one huge value) must take about a hundred times as
// long as one of ~800, not ten thousand times.
#include <benchmark/benchmark.h>

#include "common/CoreServices.h"
#include "pki/RSAUtility.h"

namespace {
QString manyPairs(int pairs) {
  QString text;
  for (int i = 0; i < pairs; ++i) text += QStringLiteral("OU=Unit number %1, ").arg(i);
  return text + QStringLiteral("CN=AB12345678-00");
}

QString oneLongValue(int length) {
  return QStringLiteral("CN=") + QString(length, u'x') + QStringLiteral(", O=Org");
}

// No "=" anywhere after the first: each failing match scanned the whole text before.
QString commasWithoutPairs(int length) {
  QString text = QStringLiteral("CN=x");
  while (text.size() < length) text += QStringLiteral(", y");
  return text;
}

void parse(benchmark::State &state, QString (*make)(int)) {
  const QString text = make(int(state.range(0)));
  CoreServices services;
  const RSAUtility rsa(services);
  for (auto _ : state) benchmark::DoNotOptimize(rsa.cmpSubject(text, text));
  state.SetComplexityN(text.size());
  state.counters["chars"] = double(text.size());
}

void ManyPairs(benchmark::State &state) {
  parse(state, [](int n) { return manyPairs(n / 20); });
}
void OneLongValue(benchmark::State &state) {
  parse(state, oneLongValue);
}
void CommasWithoutPairs(benchmark::State &state) {
  parse(state, commasWithoutPairs);
}
}  // namespace

BENCHMARK(ManyPairs)->RangeMultiplier(10)->Range(800, 80000)->Complexity(benchmark::oN);
BENCHMARK(OneLongValue)->RangeMultiplier(10)->Range(800, 80000)->Complexity(benchmark::oN);
BENCHMARK(CommasWithoutPairs)->RangeMultiplier(10)->Range(800, 80000)->Complexity(benchmark::oN);
BENCHMARK_MAIN();
