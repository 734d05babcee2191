// A file under RC2 where OpenSSL cannot load its legacy provider: said so, not "wrong password".
#include <gtest/gtest.h>

#include <QProcess>

#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
struct InfoRun {
  int exitCode = -1;
  QString err;
};

// Runs the command-line program's "info" on one PFX file and returns its exit code and its error
// text. HOME points into the temporary home, so the real user's folder plays no part.
InfoRun info(const TempHome &home, const QString &pfx, const QString &passFile,
             const QString &modules) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  // An empty modules argument leaves the inherited environment alone, so OpenSSL looks for its
  // providers where it normally does.
  if (!modules.isEmpty()) env.insert("OPENSSL_MODULES", modules);
  process.setProcessEnvironment(env);
  process.start(VARO_CLI_PATH, {"info", "--pfx", pfx, "--pfx-password-file", passFile});
  process.waitForFinished(60000);
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

TEST(LegacyCipher, MissingRc2IsReportedAsSuch) {
  TempHome home;
  const QString key = home.file("leaf.key"), cert = home.file("leaf.pem");
  ASSERT_EQ(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        cert, "-subj", "/CN=AB12345678-00", "-days", "30"})
                .exitCode,
            0);
  const QString pass = writeFile(home.file("pass"), "Abcd1234x\n");
  const QString pfx = home.file("rc2.pfx");
  // With -legacy, OpenSSL loads its legacy provider and encrypts the certificate with RC2. This
  // command runs without the changed module path, so it can write a file that the later run cannot
  // read.
  ASSERT_EQ(runOpenssl({"pkcs12", "-export", "-legacy", "-in", cert, "-inkey", key, "-out", pfx,
                        "-passout", "file:" + pass})
                .exitCode,
            0);

  // The control run: the same file and password open with the normal module path, so the next
  // failure can only come from the provider.
  EXPECT_EQ(info(home, pfx, pass, {}).exitCode, 0);
  // The folder is never created, so no provider module can be loaded from it.
  const InfoRun noLegacy = info(home, pfx, pass, home.file("no-providers-here"));
  EXPECT_EQ(noLegacy.exitCode, 1);
  EXPECT_TRUE(noLegacy.err.trimmed().endsWith("(52405)")) << noLegacy.err.toStdString();
  EXPECT_TRUE(noLegacy.err.contains("RC2")) << noLegacy.err.toStdString();
  // A wrong password is still a wrong password.
  const InfoRun wrong = info(home, pfx, writeFile(home.file("wrong"), "nope\n"), {});
  EXPECT_TRUE(wrong.err.trimmed().endsWith("(52303)")) << wrong.err.toStdString();
}
}  // namespace
