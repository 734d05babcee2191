// varo-cli deploy and undeploy against the development gateway, with fake browsers.
#include <gtest/gtest.h>

#include <QDir>

#include "FakeBrowsers.h"
#include "cli/CliRunner.h"
#include "support/OpensslCli.h"

namespace {
// Runs deploy and undeploy as a user would type them and judges them by exit code, output, the
// page left under .zelp and the launches that the fake browsers record. The fixture first applies
// for a certificate, so that each test starts with a PKCS#12 file in a temporary home and a
// running gateway. A test then installs browser entries, runs commands and waits for the launches.
// The recorded launches add up over a test, so the expected counts include those of earlier
// commands.
const QString kPfxPassword = "Abcd1234!x";

class DeployCli : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so the tests can rely on the gateway
  // and on the PKCS#12 file at pfx.
  void SetUp() override {
    ASSERT_TRUE(gateway.started());
    const CliRun applied = cli.applyDemo(pfx, kPfxPassword);
    ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    // Where Firefox puts a new user's profile; its certificate database is made on deploy.
    QDir().mkpath(home.file(".config/mozilla/firefox/x.default-release"));
    // With IsRelative=1, Path is taken from the directory of profiles.ini, so it has to match the
    // directory made just above.
    writeFile(home.file(".config/mozilla/firefox/profiles.ini"),
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=x.default-release\n");
  }
  QStringList signIn() const { return cli.demoSignIn(); }
  // The password travels in a file, not as an argument, and may differ from the real one to
  // provoke a failure. The extra options come last, which is where tests put their --browser
  // choices.
  CliRun deploy(const QStringList &extra, const QString &password = kPfxPassword) const {
    return cli.run(
        QStringList{"deploy"} + signIn() +
        QStringList{"--pfx", pfx, "--pfx-password-file", cli.secret("deploy", password)} + extra);
  }
  // Drops the lines that set the key before adding the new one, so one value remains. The "=" in
  // the comparison spares longer keys that merely begin with the same text. An assertion that
  // fails here ends this helper but not the calling test.
  void setConfig(const QString &key, const QString &value) const {
    const QString path = gateway.dataDir() + "/sysconfig.conf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    file.close();
    lines.removeIf([&](const QString &line) { return line.startsWith(key + "="); });
    lines << key + "=" + value;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n').toUtf8() + "\n");
  }

  // The order of these members matters: cli is built from home and gateway, and pfx from home, so
  // both must be declared before them. Destruction runs the other way round, and the gateway goes
  // last.
  DevGatewayProcess gateway;
  TempHome home;
  FakeBrowsers browsers;
  CliRunner cli{home, &gateway};
  const QString pfx = home.file("Desktop/VARO/mine.pfx");
};

TEST_F(DeployCli, DeployToNamedAndDefaultBrowsersThenUndeploy) {
  browsers.install("google-chrome.desktop", "Google Chrome");
  browsers.install("firefox.desktop", "Firefox");
  browsers.setDefault("firefox.desktop");

  // FireFox is named twice but must be reported and opened once. The order is that of the
  // arguments, Firefox before Chrome, although discovery lists Chrome first.
  const CliRun named =
      deploy({"--browser", "FireFox", "--browser", "Chrome", "--browser", "FireFox"});
  ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
  const auto out = fields(named.out);
  EXPECT_EQ(out.value("browsers"), "org.mozilla.Firefox,com.google.Chrome");
  EXPECT_TRUE(out.value("page").startsWith(home.path() + "/.zelp/ZELPDepCert."));
  const QString url = "file:///" + out.value("page");
  EXPECT_EQ(browsers.waitForCalls(2),
            (QStringList{"firefox.desktop\t" + url, "google-chrome.desktop\t" + url}));

  // The gateway's default choice ("DEFAULT" in mode "M"): the default https handler.
  const CliRun byDefault = deploy({});
  ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err.toStdString();
  EXPECT_EQ(fields(byDefault.out).value("browsers"), "org.mozilla.Firefox");
  // The second deployment replaces the page of the first, so one page remains.
  EXPECT_EQ(QDir(home.file(".zelp")).entryList({"ZELPDepCert.*.html"}).size(), 1);
  // Two launches from the first deployment and one from this one make three.
  EXPECT_EQ(browsers.waitForCalls(3).size(), 3);

  // Undeploy takes no browser option: it opens the removal page in both installed browsers, in
  // discovery order, although the last deployment went to Firefox alone.
  const CliRun removed = cli.run(QStringList{"--json", "undeploy"} + signIn());
  ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
  EXPECT_TRUE(removed.out.contains("\"browsers\":\"com.google.Chrome,org.mozilla.Firefox\""));
  const QStringList calls = browsers.waitForCalls(5);
  // The two removal launches follow the three earlier ones, at indexes 3 and 4. Stopping here on a
  // short list keeps those lookups in range.
  ASSERT_EQ(calls.size(), 5);
  EXPECT_TRUE(calls[3].startsWith("google-chrome.desktop\tfile:////"));
  EXPECT_TRUE(calls[4].startsWith("firefox.desktop\tfile:////"));
  const QStringList pages = QDir(home.file(".zelp")).entryList({"ZELPDepCert.*.html"});
  ASSERT_EQ(pages.size(), 1);
  QFile page(home.file(".zelp/" + pages.first()));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  EXPECT_TRUE(page.readAll().contains("\"opType\":\"remove\""));

  // No secret on the output, in the log or in any file but the certificate, key and pages
  // (a page holds the PKCS#12 under the page password, not the password itself).
  for (const QString &secret : {gateway.demoPassword(), kPfxPassword}) {
    EXPECT_FALSE(named.out.contains(secret) || named.err.contains(secret));
    EXPECT_TRUE(cli.filesHolding(secret, {".pfx", ".p8"}).isEmpty());
  }
}

// Exit code 2 stands for a command line that is refused, 1 for a command that was accepted and
// then failed.
TEST_F(DeployCli, Errors) {
  browsers.install("firefox.desktop", "Firefox");
  EXPECT_EQ(deploy({"--browser", "Firefox"}).exitCode, 2);  // configuration names, exactly
  EXPECT_EQ(deploy({"--browser", "Internet Explorer"}).exitCode, 2);
  EXPECT_EQ(cli.run(QStringList{"deploy"} + signIn()).exitCode, 2);  // no --pfx

  // Chrome is a valid name, so the command line passes. The run fails later because that browser
  // is not installed, and the message gives its bundle id.
  const CliRun missing = deploy({"--browser", "Chrome"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(missing.err.contains("com.google.Chrome")) << missing.err.toStdString();

  const CliRun wrong = deploy({"--browser", "FireFox"}, "wrong-password");
  EXPECT_EQ(wrong.exitCode, 1);
  EXPECT_TRUE(wrong.err.trimmed().endsWith("(52303)")) << wrong.err.toStdString();

  // The default choice selects nothing: the installation fails with the desktop's message.
  setConfig("depCert.selectedBrowser", "Internet Explorer");
  const CliRun nothing = deploy({});
  EXPECT_EQ(nothing.exitCode, 1);
  EXPECT_EQ(nothing.err.trimmed(), "varo-cli: 瀏覽器憑證安裝失敗 (1)");
  // Placed after all the failing deployments, this covers every one of them: none may have opened
  // a browser.
  EXPECT_TRUE(browsers.waitForCalls(0, 0).isEmpty());

  // Without its desktop entry Firefox is no longer discovered, so undeploy has no browser to open.
  QFile::remove(browsers.applications(FakeBrowsers::Where::FirstDataDir) + "/firefox.desktop");
  const CliRun none = cli.run(QStringList{"undeploy"} + signIn());
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(none.err.trimmed().endsWith("(1)"));
}

// A fresh account names no default browser of its own: the system's mimeinfo.cache does.
TEST_F(DeployCli, DeployWithoutBrowserTakesTheDesktopsDefault) {
  // No default is set through the fake browsers here. Both entries claim https in the cache, and
  // Chromium is taken because it stands first.
  browsers.install("chromium.desktop", "Chromium");
  browsers.install("firefox.desktop", "Firefox");
  FakeBrowsers::writeEntry(
      browsers.applications(FakeBrowsers::Where::SecondDataDir) + "/mimeinfo.cache",
      "[MIME Cache]\nx-scheme-handler/https=chromium.desktop;firefox.desktop;\n");
  const CliRun deployed = deploy({});
  ASSERT_EQ(deployed.exitCode, 0) << deployed.err.toStdString();
  // Chromium is reported under Chrome's bundle id, while the launch below still goes through
  // chromium.desktop.
  EXPECT_EQ(fields(deployed.out).value("browsers"), "com.google.Chrome");
  EXPECT_TRUE(deployed.out.contains("nss=" + home.file(".pki/nssdb") + " status=imported"))
      << deployed.out.toStdString();
  const QStringList calls = browsers.waitForCalls(1);
  ASSERT_EQ(calls.size(), 1);
  EXPECT_TRUE(calls.first().startsWith("chromium.desktop\tfile:////"));
}

// One template address serves both pages: a UTF-8 template with Chinese text works for both.
TEST_F(DeployCli, UndeployTakesTheUtf8TemplateThatInstallationTakes) {
  browsers.install("firefox.desktop", "Firefox");
  QFile file(gateway.dataDir() + "/www/depCert.html");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QString("<p>瀏覽器憑證安裝與移除</p><script>#importCertInfo#</script>").toUtf8());
  file.close();
  // With no page, value(0) is empty and the path names the directory, which cannot be opened. The
  // text is then empty and the comparison fails instead of the lookup.
  auto pageText = [this] {
    const QStringList pages = QDir(home.file(".zelp")).entryList({"ZELPDepCert.*.html"});
    QFile page(home.file(".zelp/" + pages.value(0)));
    return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
  };
  const CliRun installed = deploy({"--browser", "FireFox"});
  ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
  EXPECT_TRUE(pageText().startsWith("<p>瀏覽器憑證安裝與移除</p><script>var certInfo={"));
  // The same template file now serves the removal page, which must keep the Chinese text intact
  // and differ in the data put in place of the marker.
  const CliRun removed = cli.run(QStringList{"undeploy"} + signIn());
  ASSERT_EQ(removed.exitCode, 0) << removed.err.toStdString();
  EXPECT_TRUE(pageText().startsWith(
      "<p>瀏覽器憑證安裝與移除</p><script>var certInfo={\n\"opType\":\"remove\""));
  EXPECT_EQ(browsers.waitForCalls(2).size(), 2);
}
}  // namespace
