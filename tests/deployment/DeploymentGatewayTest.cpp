// Installation and removal pages built against the development gateway, opened in fake browsers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include "FakeBrowsers.h"
#include "client/ClientContext.h"
#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/ResultCodes.h"
#include "common/TransportState.h"
#include "gateway/VAROLib.h"
#include "platform/ApplicationRegistry.h"
#include "platform/BrowserDiscovery.h"
#include "support/ChildProcess.h"
#include "support/DevGatewayProcess.h"
#include "support/LogCapture.h"
#include "support/OpensslCli.h"
#include "support/SignedInDemoUser.h"
#include "support/TempHome.h"
#include "support/TestHttpsServer.h"
#include "support/TestKeys.h"

namespace {
// Calls the library's deployment and removal directly and checks the result code, the page
// written, the user's PKCS#12 file and the browser launches. The fixture signs in and saves a
// certificate; a test then installs browser entries and passes what discovery finds. The library
// fetches the template from the address in the configuration, puts the certificate data in place
// of #importCertInfo#, writes the page under .zelp and opens it in the browsers. When a deployment
// fails, the tests expect no page and no launch.
const QString kPfxPassword = "Abcd1234x";
const QString kChrome = ApplicationRegistry::kChrome;
const QString kFirefox = ApplicationRegistry::kFirefox;

class Deployment : public ::testing::Test {
 protected:
  // Both helpers return an error text, empty on success. The name in cn can be read only after the
  // sign-in.
  void SetUp() override {
    ASSERT_EQ(demo.signIn(), "");
    cn = demo.cn();
    ASSERT_EQ(demo.issueAndSave(pfx, kPfxPassword), "");
  }

  // Takes raw bytes, so a test can serve an empty template, invalid UTF-8 or another encoding.
  void setTemplate(const QByteArray &bytes) const {
    QFile file(gateway.dataDir() + "/www/depCert.html");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  // The sort is by name. The digits in a page name have a fixed width, so a later page also sorts
  // later.
  QStringList pages() const {
    return QDir(home.file(".zelp")).entryList({"ZELPDepCert.*.html"}, QDir::Files, QDir::Name);
  }
  // Reads the first page, or gives empty text if there is none. Decoding as UTF-8 also checks the
  // encoding in which the library writes the page.
  QString pageText() const {
    QFile file(home.file(".zelp/" + pages().value(0)));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
  }
  QByteArray fileBytes(const QString &path) const {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
  }
  // A member of the page's certInfo script.
  QString member(const QString &page, const QString &key) const {
    // The leading newline ties the key to the start of a line, so the same text inside a value
    // does not match. The value ends at the next quote. A null string means that the member is
    // absent.
    const auto m = QRegularExpression("\n\"" + key + "\":\"([^\"]*)\"").match(page);
    return m.hasMatch() ? m.captured(1) : QString();
  }
  BrowserInfoList installed() const {
    return BrowserDiscovery::getBrowserInfo().value_or(BrowserInfoList());
  }
  // `openssl pkcs12` on a file with a password given through a file (never on the command line).
  OpensslResult pkcs12(const QString &file, const QString &password,
                       const QStringList &options) const {
    // Each call overwrites the same password file. The -legacy option lets OpenSSL 3 read the
    // older PKCS#12 algorithms.
    const QString passFile = writeFile(home.file("pass.txt"), password.toUtf8());
    return runOpenssl(QStringList{"pkcs12", "-legacy", "-in", file, "-passin", "file:" + passFile} +
                      options);
  }

  // Initialisation follows this order: lib refers into context, demo needs gateway, context and
  // lib, and pfx needs home. Moving a member above one that it uses would read an object not yet
  // built.
  TempHome home;
  FakeBrowsers browsers;
  DevGatewayProcess gateway;
  ClientContext context;
  VAROLib &lib = context.gateway();
  SignedInDemoUser demo{gateway, context.settings(), lib};
  QString cn;
  const QString pfx = home.file("Desktop/VARO/mine.pfx");
};

TEST_F(Deployment, InstallationPageCarriesTheCertificateUnderThePagePassword) {
  browsers.install("google-chrome.desktop", "Google Chrome");
  browsers.install("firefox.desktop", "Firefox");
  QDir().mkpath(home.file(".zelp"));
  // Bait for the clean-up: the dated page must go, while the page name without digits and the
  // unrelated file must stay.
  writeFile(home.file(".zelp/ZELPDepCert.20200101000000000.html"), "old");
  writeFile(home.file(".zelp/ZELPDepCert.html"), "not a page");
  writeFile(home.file(".zelp/notes.txt"), "mine");
  const QByteArray before = fileBytes(pfx);
  const QDateTime modified = QFileInfo(pfx).lastModified();
  BrowserInfoList targets = installed();
  ASSERT_EQ(targets.size(), 2);
  std::swap(targets[0], targets[1]);  // Firefox first: the list's order is the opening order

  // Both placeholders are to be replaced by the user's id. For an id of AB the page password would
  // be "pAB-AB", which is how pagePassword is built further down.
  lib.setSysCfg("custom.PAXDepCert.defalutPwdFormat", "p#certUserId#-#certUserId#");
  ASSERT_EQ(lib.deployCert(pfx, kPfxPassword, targets), 0);

  EXPECT_EQ(fileBytes(pfx), before);  // never rewritten
  EXPECT_EQ(QFileInfo(pfx).lastModified(), modified);
  ASSERT_EQ(pages().size(), 1);
  EXPECT_TRUE(
      QRegularExpression("^ZELPDepCert\\.[0-9]{17}\\.html$").match(pages().first()).hasMatch());
  EXPECT_TRUE(QFile::exists(home.file(".zelp/ZELPDepCert.html")));
  EXPECT_TRUE(QFile::exists(home.file(".zelp/notes.txt")));
  const QString pagePath = home.file(".zelp/" + pages().first());
  // Qt gives each class of user one hex digit, so the mask keeps user, group and others, and
  // 0x0600 is read and write for the user alone. The page holds a private key, so nobody else may
  // read it.
  EXPECT_EQ(QFile::permissions(pagePath) & 0x0777, QFileDevice::Permissions(0x0600));

  const QString url = "file:///" + pagePath;
  EXPECT_EQ(browsers.waitForCalls(2),
            (QStringList{"firefox.desktop\t" + url, "google-chrome.desktop\t" + url}));

  const QString page = pageText();
  EXPECT_FALSE(page.contains("#importCertInfo#"));
  EXPECT_TRUE(page.contains("var certInfo={\n\"opType\":\"deploy\",\n\"cn\":\"" + cn + "\",\n"));
  // On an installation page the last member keeps its comma before the closing brace, unlike on
  // the removal page.
  EXPECT_TRUE(page.contains(",\n\"certb64\":\"" + member(page, "certb64") + "\",\n};\n"));
  std::optional<CertInfo> record;
  std::optional<QString> b64Cert, b64P12;
  // The expected values are read from the user's own file, so the page is compared with the
  // certificate that was really passed in.
  ASSERT_EQ(RSAUtility(context.services()).loadPfx(pfx, kPfxPassword, &b64Cert, &b64P12, &record),
            0);
  EXPECT_EQ(member(page, "serial"), record->value("serial"));
  EXPECT_EQ(member(page, "issuer"), record->value("issuer"));
  EXPECT_EQ(member(page, "subject"), record->value("subject"));
  EXPECT_EQ(member(page, "notBefore"), record->value("notBefore"));
  EXPECT_EQ(member(page, "notAfter"), record->value("notAfter"));
  // The page's certfinger carries what the record calls certHash.
  EXPECT_EQ(member(page, "certfinger"), record->value("certHash"));
  EXPECT_EQ(member(page, "certb64"), *b64Cert);

  // The page's PKCS#12 opens with the page password only, and holds what the user's file holds
  // (key, certificate, chain, bag attributes) under the same algorithms.
  const QString pagePassword = "p" + gateway.demoId() + "-" + gateway.demoId();
  const QString pageP12 = writeFile(home.file("page.p12"),
                                    QByteArray::fromBase64(member(page, "b64P12Cert").toLatin1()));
  // The user's own password must not open the copy, which shows that it was encrypted anew for the
  // page.
  EXPECT_FALSE(pkcs12(pageP12, kPfxPassword, {"-noout"}).ok());
  // -nodes prints the key unencrypted; an encrypted key would differ on each run and could not be
  // compared. -info adds the algorithms and iteration counts, which are compared through the error
  // output.
  const auto fromPage = pkcs12(pageP12, pagePassword, {"-info", "-nodes"});
  const auto fromFile = pkcs12(pfx, kPfxPassword, {"-info", "-nodes"});
  ASSERT_TRUE(fromPage.ok()) << fromPage.err.toStdString();
  ASSERT_TRUE(fromFile.ok());
  EXPECT_EQ(fromPage.out, fromFile.out);
  EXPECT_EQ(fromPage.err, fromFile.err);
  // The equality checks alone would also pass if both files lacked the chain, so the number of
  // certificates is fixed as well.
  EXPECT_EQ(fromPage.out.count("BEGIN CERTIFICATE"), 3);
  EXPECT_TRUE(fromPage.err.contains("MAC: sha1, Iteration 1"));

  // Another installation leaves one page, the later one.
  const QString first = pages().first();
  // Page names end in milliseconds, so the pause gives the second page a later name than the
  // first.
  QThread::msleep(5);
  // Only the first target, Firefox, is passed this time, which brings the launches from two to
  // three.
  ASSERT_EQ(lib.deployCert(pfx, kPfxPassword, targets.mid(0, 1)), 0);
  ASSERT_EQ(pages().size(), 1);
  EXPECT_GT(pages().first(), first);
  EXPECT_EQ(browsers.waitForCalls(3).size(), 3);
  EXPECT_EQ(fileBytes(pfx), before);
}

TEST_F(Deployment, InstallationFailures) {
  browsers.install("firefox.desktop", "Firefox");
  const BrowserInfoList targets = installed();
  const QByteArray before = fileBytes(pfx);

  // A missing list and an empty one fail alike: there has to be at least one target.
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, std::nullopt), 1);
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, BrowserInfoList()), 1);
  // A wrong password and a file that is not PKCS#12 have separate result codes, so a caller can
  // tell them apart.
  EXPECT_EQ(lib.deployCert(pfx, "wrong-password", targets), rc::kPfxWrongPassword);
  EXPECT_EQ(lib.deployCert(writeFile(home.file("junk.pfx"), "not pkcs12"), kPfxPassword, targets),
            rc::kPfxFileUnreadable);
  EXPECT_TRUE(pages().isEmpty());

  setTemplate("");  // returns before the certificate file is even read
  // The wrong password is deliberate: a result of 1 instead of rc::kPfxWrongPassword shows that
  // the template is checked first.
  EXPECT_EQ(lib.deployCert(pfx, "wrong-password", targets), 1);
  setTemplate("<p>\xff\xfe not UTF-8</p>");
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, targets), 1);
  // The marker has 16 characters, so 10000 of them make 160,000 bytes. With about 4,000 characters
  // put in for each, the page would reach some 40 million.
  setTemplate(QByteArray("#importCertInfo#").repeated(10000));  // 160 KB, a page of ~40 M
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, targets), 1);
  EXPECT_TRUE(pages().isEmpty());
  lib.setSysCfg("depCert.templateUrl", QString(gateway.url()).replace("api/", "pages/none.html"));
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, targets), 1);
  // Here the address is absent altogether, where the case before named a page that does not exist.
  lib.setSysCfg("depCert.templateUrl", std::nullopt);
  EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, targets), 1);
  EXPECT_TRUE(pages().isEmpty());
  EXPECT_EQ(fileBytes(pfx), before);
  EXPECT_TRUE(browsers.calls().isEmpty());
}

// A page that does not reach the disk is a failure: no browser is sent to it.
TEST_F(Deployment, FullDiskOpensNoBrowser) {
  browsers.install("firefox.desktop", "Firefox");
  int32_t code = 0;
  {
    // The limit holds for the inner block only. The result is kept in code so that the checks run
    // after it is lifted.
    const ChildProcess::FileSizeLimit full(64);
    code = lib.deployCert(pfx, kPfxPassword, installed());
  }
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(pages().isEmpty());
  EXPECT_TRUE(browsers.calls().isEmpty());
  ASSERT_EQ(lib.deployCert(pfx, kPfxPassword, installed()), 0);  // room again
  EXPECT_EQ(pages().size(), 1);
}

TEST_F(Deployment, TemplateWithoutMarkerIsWrittenUnchanged) {
  browsers.install("firefox.desktop", "Firefox");
  // "$1" and the backslash would change if the template were treated as a replacement pattern, so
  // they must come through as they are.
  const QByteArray page = "<html><body>憑證 $1 \\ no marker</body></html>";
  setTemplate(page);
  ASSERT_EQ(lib.deployCert(pfx, kPfxPassword, installed()), 0);
  EXPECT_EQ(pageText().toUtf8(), page);
}

TEST_F(Deployment, RemovalOpensEveryInstalledBrowser) {
  browsers.install("chromium.desktop", "Chromium");
  browsers.install("firefox-esr.desktop", "Firefox ESR");
  // Big5 for removal: "移除憑證" in the template comes out as the same text.
  QStringEncoder big5("Big5");
  // The template is Big5 but the page is read back as UTF-8, so the library has to convert it.
  setTemplate("<p>" + QByteArray(big5(QString("移除憑證"))) +
              "</p><script>#importCertInfo#</script>");
  ASSERT_EQ(lib.removeDeploiedCert(cn), 0);
  std::optional<CertInfo> description;
  std::optional<QString> err;
  // The removal page takes its name and issuer from the gateway's description of the certificate;
  // no PKCS#12 file is involved.
  ASSERT_EQ(lib.qrySvrCertInfo(cn, &description, &err), 0);
  // The whole page is compared, so a further member, such as certificate data, would fail the
  // test.
  EXPECT_EQ(pageText(), "<p>移除憑證</p><script>var certInfo={\n\"opType\":\"remove\",\n\"cn\":\"" +
                            description->value("cn") + "\",\n\"issuer\":\"" +
                            description->value("issuer") + "\"\n};</script>");
  const QString url = "file:///" + home.file(".zelp/" + pages().first());
  EXPECT_EQ(browsers.waitForCalls(2),
            (QStringList{"chromium.desktop\t" + url, "firefox-esr.desktop\t" + url}));
  EXPECT_EQ(QFile::permissions(home.file(".zelp/" + pages().first())) & 0x0777,
            QFileDevice::Permissions(0x0600));
}

TEST_F(Deployment, RemovalFailures) {
  EXPECT_EQ(lib.removeDeploiedCert(cn), 1);  // no supported browser installed
  // Discovery finds this entry but it cannot be opened, which the last part of the test relies on.
  browsers.install("firefox.desktop", "Firefox", FakeBrowsers::Where::FirstDataDir, "", "%x");
  browsers.install("google-chrome.desktop", "Google Chrome");
  EXPECT_EQ(lib.removeDeploiedCert("Z987654321-00"), rc::kQueryCertRefused);  // another user's name
  setTemplate("");
  EXPECT_EQ(lib.removeDeploiedCert(cn), 1);
  EXPECT_TRUE(pages().isEmpty());

  // A browser that cannot be asked is logged and the next one still gets the page.
  setTemplate("#importCertInfo#");
  LogCapture log(context.services().log());
  // One browser that fails to open does not fail the removal: the result is still 0.
  ASSERT_EQ(lib.removeDeploiedCert(cn), 0);
  EXPECT_TRUE(log.contains("open fail!!"));
  const QStringList calls = browsers.waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls.first().startsWith("google-chrome.desktop\tfile:////"));
}
}  // namespace

namespace {
// The template host redirects or fails: only a final 2xx page is a template.
TEST_F(Deployment, TemplateNeedsAFinal2xx) {
  browsers.install("firefox.desktop", "Firefox");
  TestHttpsServer host(TestHttpsServer::documents("<p>範本</p>#importCertInfo#", "text/html"));
  // Trust both the gateway and the template host.
  context.settings().setCaFile(writeFile(
      home.file("anchors.pem"), fileBytes(gateway.caFile()) + fileBytes(TestKeys::get().caCert)));
  const QString https = QStringLiteral("https://127.0.0.1:%1").arg(host.port());
  const QString http = QStringLiteral("http://127.0.0.1:%1").arg(host.port());
  const QByteArray pfxBefore = fileBytes(pfx);
  // Changes the address in a copy of the server configuration and stores the copy whole, so the
  // other settings keep their values.
  auto useTemplate = [this](const QString &url) {
    auto cfg = lib.getSvrCfg().value_or(SvrCfg());
    cfg.insert("depCert.templateUrl", url);
    lib.setSvrCfg(cfg);
  };
  // Each address is tried for installation and for removal, since both fetch the template. The
  // first one leads from https to plain http.
  for (const QString &path : {"/to" + http + "/doc", QString("/missing"), QString("/broken")}) {
    useTemplate(https + path);
    EXPECT_EQ(lib.deployCert(pfx, kPfxPassword, installed()), 1) << path.toStdString();
    EXPECT_EQ(lib.removeDeploiedCert(cn), 1) << path.toStdString();
    EXPECT_TRUE(pages().isEmpty()) << path.toStdString();
    EXPECT_EQ(fileBytes(pfx), pfxBefore);
  }
  EXPECT_TRUE(browsers.waitForCalls(0, 0).isEmpty());

  // A redirect as such is no failure: one that stays on https and ends in a document is followed.
  useTemplate(https + "/to" + https + "/doc");
  ASSERT_EQ(lib.deployCert(pfx, kPfxPassword, installed()), 0);
  EXPECT_TRUE(pageText().startsWith("<p>範本</p>var certInfo={"));
  EXPECT_EQ(browsers.waitForCalls(1).size(), 1);
  context.transport().reset();  // the kept connection would hold the host's worker
}
}  // namespace
