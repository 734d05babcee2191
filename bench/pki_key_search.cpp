// Saving a certificate with its key searched among 500 key files (the matching one newest)
// against saving it with the key given. Key files pile up, one per request, so the search
// must stay within a small multiple of a plain save.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>

#include "common/CoreServices.h"
#include "common/FileStore.h"
#include "pki/RSAUtility.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
constexpr int kKeyFiles = 500;
constexpr int kDistinctOtherKeys = 8;
const QString kPassword = QStringLiteral("Bench-pass-1");

struct Setup {
  CoreServices services;
  TempHome home;
  QString certB64;
  QString keyPem;
  QString pfx;

  Setup() {
    const RSAUtility rsa(services);
    QList<QByteArray> others;
    for (int i = 0; i < kDistinctOtherKeys; ++i) {
      std::optional<QString> csr, key;
      if (rsa.createCSR("OTHER0000" + QString::number(i), 2048, &csr, &key) != 0) std::abort();
      others << key->toUtf8();
    }
    // Older key files of other requests: names that sort before the ones just made.
    const QString folder = FileStore::privateKeyFolder();
    for (int i = 0; i < kKeyFiles - kDistinctOtherKeys - 1; ++i) {
      const QString name = QStringLiteral("20200101000000%1.p8").arg(i, 3, 10, QChar('0'));
      writeFile(folder + "/" + name, others.at(i % others.size()));
    }
    std::optional<QString> csr, key;
    if (rsa.createCSR("AB12345678", 2048, &csr, &key) != 0) std::abort();
    keyPem = *key;
    certB64 = issue(csr->toLatin1());
    pfx = home.file("bench.pfx");
    if (QDir(folder).entryList(QDir::Files).size() != kKeyFiles) std::abort();
  }

  QString issue(const QByteArray &csr) {
    const QString caKey = home.file("ca.key"), caCert = home.file("ca.pem");
    runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out", caCert,
                "-subj", "/CN=Bench CA", "-days", "30"});
    const QString reqFile = writeFile(home.file("req.pem"), csr);
    const auto cert = runOpenssl({"x509", "-req", "-in", reqFile, "-CA", caCert, "-CAkey", caKey,
                                  "-set_serial", "7", "-days", "30", "-outform", "DER"});
    if (!cert.ok()) std::abort();
    return QString::fromLatin1(cert.out.toBase64());
  }
};

Setup &setup() {
  static Setup instance;
  return instance;
}

void BM_SaveWithKeySearched(benchmark::State &state) {
  Setup &s = setup();
  const RSAUtility rsa(s.services);
  for (auto _ : state) {
    if (rsa.savePfxFile(s.certB64, s.pfx, kPassword) != 0) state.SkipWithError("save failed");
  }
  state.counters["key_files"] = kKeyFiles;
}

void BM_SaveWithKeyGiven(benchmark::State &state) {
  Setup &s = setup();
  const RSAUtility rsa(s.services);
  for (auto _ : state) {
    if (rsa.savePfxFile(s.certB64, s.keyPem, s.pfx, kPassword) != 0) {
      state.SkipWithError("save failed");
    }
  }
}

BENCHMARK(BM_SaveWithKeySearched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithKeyGiven)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
