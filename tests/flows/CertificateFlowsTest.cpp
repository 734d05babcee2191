// The flow core against the development gateway, with a host that records what it is asked
// and told: the order of prompts and outcomes both hosts rely on.
#include <gtest/gtest.h>

#include <QStringList>

#include "client/ClientContext.h"
#include "common/ResultCodes.h"
#include "flows/CertificateFlows.h"
#include "support/DevGatewayProcess.h"
#include "support/OpensslCli.h"
#include "support/SignedInDemoUser.h"
#include "support/TempHome.h"

namespace {
const QString kPfxPassword = "Abcd1234x";

class RecordingHost : public FlowHost {
 public:
  RecordingHost(VAROLib &lib, QString path) : lib_(lib), path_(std::move(path)) {}
  QStringList events;
  int agreement = kConfirmed;
  int saving = kConfirmed;
  Identity identity;

  void askAgreement(std::function<void(int)> done) override {
    events << "agreement";
    done(agreement);
  }
  void askIdentity(std::function<void(int, const Identity &)> done) override {
    events << "identity";
    done(kConfirmed, identity);
  }
  void saveIssued(const QString &cert, const std::optional<QString> &key,
                  std::function<void(int, const SavedFile &)> done) override {
    events << "save";
    if (saving == kConfirmed) {
      std::optional<QString> err;
      EXPECT_EQ(lib_.exportCert(cert, key, path_, kPfxPassword, &err), 0);
    }
    done(saving, {path_.section('/', 0, -2), path_});
  }
  void askOldFile(const QString &, const QString &, const QString &,
                  std::function<void(int, const OldFile &)> done) override {
    events << "old file";
    done(kCancelled, {});
  }
  void progress(const QString &prompt) override { events << "progress:" + prompt; }
  void progressEnded() override { events << "ended"; }
  void failed(int32_t code, const std::optional<QString> &) override {
    events << "failed:" + QString::number(code);
  }
  void notify(const QString &message, int32_t code) override {
    events << "notify:" + message + ":" + QString::number(code);
  }
  void issued(const QString &, const QString &message, int32_t certId) override {
    events << "issued:" + message;
    issuedId = certId;
  }
  void statusChanged() override { events << "status"; }
  void activationEnded(const QString &) override { events << "activation ended"; }
  int32_t issuedId = 0;

 private:
  VAROLib &lib_;
  QString path_;
};

class CertificateFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo.signIn(), "");
    cn = demo.cn();
    host.identity = {gateway.demoId(), gateway.demoPin(), gateway.demoBirthday()};
  }

  TempHome home;
  DevGatewayProcess gateway;
  ClientContext context;
  VAROLib &lib = context.gateway();
  SignedInDemoUser demo{gateway, lib};
  QString cn;
  QString path = home.file("Desktop/VARO/mine.pfx");
  RecordingHost host{lib, path};
  CertificateFlows flows{lib, host};
};

TEST_F(CertificateFlowsTest, ApplicationRunsEveryStepInOrderAndTheFileOpens) {
  flows.apply(cn);
  EXPECT_EQ(host.events,
            (QStringList{"progress:", "agreement", "identity", "progress:身份驗證進行中，請稍候...",
                         "progress:正在進行憑證申請...", "progress:正在取回憑證資訊...",
                         "progress:正在儲存憑證資訊...", "save", "progress:已完成憑證儲存", "ended",
                         "issued:憑證申請完成", "status", "activation ended"}));
  EXPECT_GT(host.issuedId, 0);
  EXPECT_EQ(
      runOpenssl({"pkcs12", "-legacy", "-in", path, "-nokeys", "-passin", "pass:" + kPfxPassword})
          .exitCode,
      0);
}

TEST_F(CertificateFlowsTest, CancelledStepsEndQuietlyOrSaySo) {
  host.agreement = FlowHost::kCancelled;
  flows.apply(cn);
  EXPECT_EQ(host.events, (QStringList{"progress:", "agreement", "ended"}));

  host.events.clear();
  host.agreement = FlowHost::kConfirmed;
  host.saving = FlowHost::kCancelled;
  flows.apply(cn);
  EXPECT_EQ(host.events.mid(host.events.size() - 2),
            (QStringList{"notify:使用者取消儲存憑證檔，憑證申請未完成:0", "ended"}));
}

TEST_F(CertificateFlowsTest, RenewalStatesOutsideOneAndTwoAreRefused) {
  for (const QString status : {"00", "10", "0"}) {
    host.events.clear();
    flows.renew(cn, status);
    EXPECT_EQ(host.events.last(),
              "notify:您目前不允許進行憑證更新:" + QString::number(rc::kRenewNotAllowed))
        << status.toStdString();
  }
}
}  // namespace
