// The flow core against the development gateway, with a host that records what it is asked
// and told: the order of prompts and outcomes both hosts rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <utility>

#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "common/ResultCodes.h"
#include "flows/CertificateFlows.h"
#include "pki/CertificateFileLock.h"
#include "pki/IssuedCertificateSaver.h"
#include "support/DevGatewayProcess.h"
#include "support/OpensslCli.h"
#include "support/SignedInDemoUser.h"
#include "support/TempHome.h"

namespace {
const QString kPfxPassword = "Abcd1234x";

// Answers each question inside the call that asks it, so a whole flow has finished when
// flows.apply() returns and events can be read at once. Tests steer it by changing agreement,
// saving, identity and retry beforehand.
class RecordingHost : public FlowHost {
 public:
  RecordingHost(CoreServices &services, QString path)
      : services_(services), path_(std::move(path)) {}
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
  // The answer to a refused identity check; none: this host cannot ask again.
  std::optional<Identity> retry;
  bool askIdentityAgain(const QString &message, const Identity &typed,
                        std::function<void(int, const Identity &)> done) override {
    // Returning false without calling done tells the flow that no second answer is coming, and it
    // ends with the refusal.
    if (!retry) return false;
    // Whether the birthday came back as typed; the birthday itself stays out of the output.
    events << "identity again:" + message + ":" +
                  (typed.birthday == identity.birthday ? "birthday kept" : "birthday lost");
    // retry is emptied before done() runs, because done() may come back into this method when the
    // new values are refused too. That second call then finds nothing and returns false, so the
    // flow cannot loop.
    const Identity next = *std::exchange(retry, std::nullopt);
    done(kConfirmed, next);
    return true;
  }
  void saveIssued(const QString &cert, const std::optional<QString> &key,
                  std::function<void(int, const SavedFile &)> done) override {
    events << "save";
    // The saver is shared because it travels on to the flow inside SavedFile and has to outlive
    // this call.
    auto saver = std::make_shared<IssuedCertificateSaver>(services_, path_, kPfxPassword);
    if (saving == kConfirmed) {
      EXPECT_EQ(saver->save(cert, key), 0);
    }
    // section() with 0 and -2 keeps all but the last part of the path: /h/VARO/mine.pfx gives
    // /h/VARO.
    done(saving, {path_.section('/', 0, -2), path_, saver});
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
  CoreServices &services_;
  QString path_;
};

// Each test gets its own gateway process and home, so a certificate issued or a status set in one
// does not reach another.
class CertificateFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo.signIn(), "");
    cn = demo.cn();
    host.identity = {gateway.demoId(), gateway.demoPin(), gateway.demoBirthday()};
  }

  // Members are built from top to bottom and depend on those above: lib refers into context, demo
  // takes the gateway and lib, and flows takes lib and host. Reordering them would hand a
  // constructor an object that does not exist yet.
  TempHome home;
  DevGatewayProcess gateway;
  ClientContext context;
  VAROLib &lib = context.gateway();
  SignedInDemoUser demo{gateway, context.settings(), lib};
  QString cn;
  QString path = home.file("Desktop/VARO/mine.pfx");
  RecordingHost host{context.services(), path};
  CertificateFlows flows{lib, host};
};

QStringList keyFiles() {
  return QDir(QDir::homePath() + "/.zelp").entryList({"*.p8"}, QDir::Files);
}

// The RSA modulus openssl reads from the certificate and from the key inside a PKCS#12 file.
QPair<QByteArray, QByteArray> moduliInside(const QString &pfx) {
  // The -legacy option lets OpenSSL 3 read the older ciphers used in PKCS#12 files, and -nodes
  // prints the key unencrypted. The same output then feeds both calls below, each of which picks
  // out its own PEM block.
  const auto pem =
      runOpenssl({"pkcs12", "-legacy", "-in", pfx, "-nodes", "-passin", "pass:" + kPfxPassword});
  const auto cert = runOpenssl({"x509", "-noout", "-modulus"}, pem.out);
  const auto key = runOpenssl({"rsa", "-noout", "-modulus"}, pem.out);
  return {cert.out.trimmed(), key.out.trimmed()};
}

// The full event list is compared, so an added, missing or moved prompt fails the test. The
// outcome is reported only after "ended", once the progress display is finished.
TEST_F(CertificateFlowsTest, ApplicationRunsEveryStepInOrderAndTheFileOpens) {
  flows.apply(cn);
  EXPECT_EQ(host.events,
            (QStringList{"progress:", "agreement", "identity", "progress:身份驗證進行中，請稍候...",
                         "progress:正在進行憑證申請...", "progress:正在取回憑證資訊...",
                         "progress:正在儲存憑證資訊...", "save", "progress:已完成憑證儲存", "ended",
                         "issued:憑證申請完成", "status", "activation ended"}));
  EXPECT_GT(host.issuedId, 0);
  // Saved and activated: the plain key file is gone, its key lives on in the file only.
  EXPECT_TRUE(keyFiles().isEmpty()) << keyFiles().join(' ').toStdString();
  const auto [certModulus, keyModulus] = moduliInside(path);
  // Two failed openssl calls would give two empty strings that compare equal, so the prefix is
  // checked first.
  EXPECT_TRUE(certModulus.startsWith("Modulus=")) << certModulus.toStdString();
  EXPECT_EQ(certModulus, keyModulus);
}

// A second certificate saved over the first keeps the first beside it, byte for byte,
// owner-only, once, and says where.
TEST_F(CertificateFlowsTest, ApplicationOverAnotherCertificateKeepsIt) {
  flows.apply(cn);
  ASSERT_GT(host.issuedId, 0);
  QFile first(path);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  // Content and serial number are taken now, because the second application writes its own
  // certificate to the same path.
  const QByteArray firstBytes = first.readAll();
  std::optional<CertInfo> firstInfo;
  ASSERT_EQ(RSAUtility(context.services()).loadPfx(path, kPfxPassword, &firstInfo), 0);
  // The kept copy has the old certificate's serial before the extension: serial 1A2B would give
  // mine.1A2B.pfx.
  const QString kept = home.file("Desktop/VARO/mine." + firstInfo->value("serial") + ".pfx");

  // Sets the status back to 10, the value of a user without a certificate, before the same user
  // applies again.
  ASSERT_EQ(gateway.admin({"set-status", "--id", gateway.demoId(), "--status", "10"}), 0);
  host.events.clear();
  flows.apply(cn);
  EXPECT_TRUE(host.events.contains("issued:憑證申請完成\n原有的憑證檔已保留於 " + kept))
      << host.events.join('|').toStdString();
  QFile copy(kept);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), firstBytes);
  // Qt reports the owner's rights in two hex digits; the mask drops the highest and keeps user,
  // group and other. 0x0600 is therefore read and write for the user and nothing for the rest.
  EXPECT_EQ(copy.permissions() & 0x0777, QFileDevice::Permissions(0x0600));
  // Exactly the new file and the kept one: no temporary file or second copy may remain in the
  // folder.
  EXPECT_EQ(QDir(home.file("Desktop/VARO")).entryList(QDir::Files).size(), 2);
  EXPECT_TRUE(keyFiles().isEmpty());
}

// Another program holds the file: nothing is written, and the caller is told so.
TEST_F(CertificateFlowsTest, SaveWaitsBrieflyForAnotherWriterThenGivesUp) {
  QDir().mkpath(home.file("Desktop/VARO"));
  const CertificateFileLock other(path);
  ASSERT_TRUE(other.locked());
  // The saver gets the same file by another spelling, through VARO/../VARO, so the lock must
  // depend on the resolved path. The folder is created first so that the path can be resolved.
  IssuedCertificateSaver saver(context.services(), home.file("Desktop/VARO/../VARO/mine.pfx"),
                               kPfxPassword);
  EXPECT_EQ(saver.save("bm90IGEgY2VydA==", QString("key")), IssuedCertificateSaver::kBusy);
  EXPECT_FALSE(QFile::exists(path));
}

// Declining the agreement ends without a message, since nothing has been sent yet. Cancelling the
// save comes after the request, so the user is told the application is unfinished, with code 0
// because it is no error.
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

// A refused PIN is asked for again, without the agreement; a host that cannot ask again
// ends with the refusal.
TEST_F(CertificateFlowsTest, RefusedIdentityIsAskedAgainWithoutTheAgreement) {
  const FlowHost::Identity right = host.identity;
  host.identity.pin = "0000";
  host.retry = right;
  flows.apply(cn);
  const QString refusal = "identity again:<1202>身分驗證失敗，請確認您輸入的資料:birthday kept";
  // The empty progress text clears the waiting message before the question is asked again, and the
  // check then restarts with the corrected PIN.
  EXPECT_EQ(host.events.mid(0, 7),
            (QStringList{"progress:", "agreement", "identity", "progress:身份驗證進行中，請稍候...",
                         "progress:", refusal, "progress:身份驗證進行中，請稍候..."}));
  EXPECT_EQ(host.events.count("agreement"), 1);
  EXPECT_TRUE(host.events.contains("issued:憑證申請完成")) << host.events.join(",").toStdString();

  host.events.clear();
  // The first run used up retry, while host.identity still has the wrong PIN, so this run is
  // refused once and ends there. It starts at the identity question because the agreement counts
  // as given.
  flows.applyAfterAgreement(cn);  // no second chance offered: the refusal ends it
  EXPECT_EQ(host.events, (QStringList{"identity", "progress:身份驗證進行中，請稍候...", "progress:",
                                      "ended", "failed:" + QString::number(rc::kLoginRefused)}));
}

TEST_F(CertificateFlowsTest, RenewalStatesOutsideOneAndTwoAreRefused) {
  for (const QString status : {"00", "10", "0"}) {
    // The status is passed in by the caller, so these refusals need no change on the gateway.
    // Clearing the events each round keeps last() from seeing the previous status's message.
    host.events.clear();
    flows.renew(cn, status);
    EXPECT_EQ(host.events.last(),
              "notify:您目前不允許進行憑證更新:" + QString::number(rc::kRenewNotAllowed))
        << status.toStdString();
  }
}
}  // namespace
