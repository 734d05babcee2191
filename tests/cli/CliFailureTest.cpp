// What varo-cli says when the settings, the disk or the input files are bad: the result code
// stays, the message names the cause.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CliRunner.h"
#include "support/OpensslCli.h"

namespace {
// Files are issued under the first password, and passwd() tries to change it to the second.
const QString kPfxPassword = "Abcd1234!x";
const QString kNewPassword = "Wxyz5678#q";

// Runs varo-cli with the gateway's settings and measures the child's peak resident memory.
struct Measured {
  // Stays -1 when the child did not exit normally, for instance when a signal ended it.
  int exitCode = -1;
  long maxRssKiB = 0;
  QString err;
};
// Forks by hand so that wait4() can report the resource usage of this one child. Its standard
// error goes to a file, which is read back after the child has ended; standard input and output go
// to /dev/null.
Measured runMeasured(const TempHome &home, const DevGatewayProcess &gateway,
                     const QStringList &args) {
  const QString errPath = home.file("measured.err");
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd =
        ::open(QFile::encodeName(errPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    setenv("HOME", QFile::encodeName(home.path()).constData(), 1);
    setenv("VARO_GATEWAY_URL", gateway.url().toUtf8().constData(), 1);
    setenv("VARO_GATEWAY_KEY", QFile::encodeName(gateway.keyFile()).constData(), 1);
    setenv("VARO_CA_FILE", QFile::encodeName(gateway.caFile()).constData(), 1);
    // execv() takes a null-terminated array of mutable pointers, so owned holds the bytes and argv
    // only points into them.
    std::vector<QByteArray> owned{VARO_CLI_PATH};
    for (const QString &a : args) owned.push_back(a.toUtf8());
    std::vector<char *> argv;
    for (QByteArray &a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(VARO_CLI_PATH, argv.data());
    // Reached only when execv() fails. _exit() ends the forked copy without running the test
    // program's own exit handlers.
    _exit(127);
  }
  Measured m;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) m.exitCode = WEXITSTATUS(status);
  // Linux gives ru_maxrss in KiB, the unit the bound is computed in.
  m.maxRssKiB = usage.ru_maxrss;
  m.err = QString::fromUtf8(fileBytes(errPath));
  return m;
}

// One gateway process serves the whole suite, while home and cli are new for each test. What a
// test leaves on the gateway therefore carries over to the next one, and request counts have to be
// compared with an earlier reading.
class CliFailure : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gateway = new DevGatewayProcess(); }
  static void TearDownTestSuite() {
    delete gateway;
    gateway = nullptr;
  }
  // A fatal failure here keeps the test body from running without a gateway.
  void SetUp() override { ASSERT_TRUE(gateway->started()); }

  QStringList signIn() const {
    return {"--id", gateway->demoId(), "--password-file",
            cli.secret("login", gateway->demoPassword())};
  }
  // A complete application for the demo account; tests change the output path or edit single
  // entries of the list.
  QStringList applyArgs(const QString &out) const {
    return QStringList{"apply"} + signIn() +
           QStringList{"--pin-file",
                       cli.secret("pin", gateway->demoPin()),
                       "--birthday-file",
                       cli.secret("birthday", gateway->demoBirthday()),
                       "--pfx-password-file",
                       cli.secret("pfx", kPfxPassword),
                       "--out",
                       out,
                       "--accept-agreement"};
  }
  // The old password is the one applyArgs() sets, so a file issued that way opens and a failure
  // can be put down to the write.
  CliRun passwd(const QString &path) const {
    return cli.run({"passwd", "--pfx", path, "--old-pfx-password-file",
                    cli.secret("old", kPfxPassword), "--pfx-password-file",
                    cli.secret("new", kNewPassword)});
  }
  // Counts how often the name occurs in the server's log since the gateway started, not since the
  // test began.
  int requestsOf(const char *operation) const { return int(gateway->serverLog().count(operation)); }

  static inline DevGatewayProcess *gateway = nullptr;
  TempHome home;
  // Has to stay below home: members are initialised in declaration order, and this initialiser
  // uses home.
  CliRunner cli{home, gateway};
};

// Each case sets a single connection option wrongly and runs check-version. The exit code and the
// closing 53701 are the same throughout, so the cause in the message is what tells the cases
// apart. The word 更新 (update) must not appear, since a bad setting does not mean that the client
// is outdated.
TEST_F(CliFailure, BadSettingsNameTheirCauseAndNeverOfferAnUpdate) {
  // A well-formed certificate that did not sign the gateway's, so the file can be read and the
  // failure is one of trust.
  const QString otherCa = home.file("other-ca.pem");
  ASSERT_TRUE(runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                          home.file("other-ca.key"), "-out", otherCa, "-subj", "/CN=Other CA",
                          "-days", "2"})
                  .ok());
  // A proper public key from an unrelated pair: the file parses, and the mismatch itself has to be
  // reported.
  const OpensslResult otherKey =
      runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
  ASSERT_TRUE(otherKey.ok());
  const OpensslResult otherPublic = runOpenssl({"pkey", "-pubout"}, otherKey.out);
  const QString wrongKey = writeFile(home.file("wrong-key.pem"), otherPublic.out);
  const QString notPem = writeFile(home.file("not-pem.txt"), "no certificate here\n");
  const QString missing = home.file("missing.pem");
  QString http = gateway->url();
  http.replace("https://", "http://");
  // Drops the last character, the slash whose absence the matching case expects to see named.
  QString noSlash = gateway->url();
  noSlash.chop(1);

  const struct {
    QStringList settings;
    QString cause;
  } cases[] = {
      {{"--gateway", "https://no-such-host.invalid/KVETH/api/"}, "無法解析註冊中心的位址"},
      {{"--gateway", "https://127.0.0.1:1/KVETH/api/"}, "拒絕連線"},
      {{"--ca-file", missing}, "CA 檔 " + missing + " 不存在"},
      {{"--ca-file", notPem}, "CA 檔 " + notPem + " 不是 PEM"},
      {{"--ca-file", otherCa}, "不受 CA 檔 " + otherCa + " 信任"},
      {{"--gateway", "not-a-url"}, "不是 https:// 網址"},
      {{"--gateway", http}, "不是 https:// 網址"},
      {{"--gateway", "file:///etc/passwd"}, "不是 https:// 網址"},
      {{"--gateway", noSlash}, "結尾少了「/」"},
      {{"--gateway-key", wrongKey}, "公鑰不符"},
      {{"--gateway-key", missing}, "公鑰檔 " + missing},
  };
  for (const auto &c : cases) {
    const CliRun r = cli.run(c.settings + QStringList{"check-version"});
    // Names the settings and the actual output, so a failure inside the loop can be traced to its
    // case.
    const std::string why = c.settings.join(' ').toStdString() + ": " + r.err.toStdString();
    EXPECT_EQ(r.exitCode, 1) << why;
    EXPECT_TRUE(r.err.trimmed().endsWith("(53701)")) << why;
    EXPECT_TRUE(r.err.contains("版本檢核失敗")) << why;
    EXPECT_TRUE(r.err.contains(c.cause)) << why;
    EXPECT_FALSE(r.err.contains("更新")) << why;
  }
}

// /dev/zero and a 100 MB file as each file option: refused at once, never read whole.
TEST_F(CliFailure, EndlessAndHugeFilesAreRefusedWithoutBeingRead) {
  const QString huge = home.file("huge");
  {
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(100LL << 20));  // sparse
  }
  const QString password = cli.secret("pw", kPfxPassword);
  // Reading the file whole would add 100 MB to what the program needs anyway, which differs
  // between builds (sanitizers double it): half that above its own start-up is the bound.
  const qint64 boundKiB = runMeasured(home, *gateway, {"--version"}).maxRssKiB + 48 * 1024;
  // The two inputs need different defences: a size check stops the huge file, but /dev/zero
  // reports size 0 and never ends, so the reading itself must be bounded.
  for (const QString &input : {QString("/dev/zero"), huge}) {
    const QList<QStringList> commands = {
        {"--ca-file", input, "check-version"},
        {"--gateway-key", input, "check-version"},
        {"info", "--pfx", input, "--pfx-password-file", password},
        {"info", "--pfx", home.file("x.pfx"), "--pfx-password-file", input},
        {"status", "--id", "A123456789", "--password-file", input},
        {"passwd", "--pfx", input, "--old-pfx-password-file", password, "--pfx-password-file",
         password},
    };
    for (const QStringList &args : commands) {
      const Measured m = runMeasured(home, *gateway, args);
      const std::string why = args.join(' ').toStdString() + ": " + m.err.toStdString();
      EXPECT_NE(m.exitCode, 0) << why;
      // For example, if --version peaks at 40000 KiB, the bound is 40000 + 49152 = 89152 KiB,
      // while loading the 100 MiB file would add 102400 KiB.
      EXPECT_LT(m.maxRssKiB, boundKiB) << why;
      EXPECT_TRUE(m.err.startsWith("varo-cli: ")) << why;
    }
  }
}

// Tries a symbolic link and a path under /proc as the output. Both runs must stop after sign-in
// but before the certificate request, because a certificate issued with nowhere to store it would
// be left unfinished.
TEST_F(CliFailure, OutputPathIsTriedBeforeIssuanceAndLinksAreRefused) {
  const QString target = home.file("someone-elses-file");
  writeFile(target, "keep me");
  const QString link = home.file("link.p12");
  ASSERT_TRUE(QFile::link(target, link));
  // Starting counts, needed because the gateway and its log are shared by the suite.
  const int applied = requestsOf("applyCert");
  const int signIns = requestsOf("doLogin");
  const CliRun linked = cli.run(applyArgs(link));
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_TRUE(linked.err.contains("符號連結") && linked.err.contains(link))
      << linked.err.toStdString();
  // Ordinary files cannot be created directly under /proc, even by root, so this fails whichever
  // user runs the test.
  const CliRun proc = cli.run(applyArgs("/proc/x.p12"));
  EXPECT_EQ(proc.exitCode, 1);
  EXPECT_TRUE(proc.err.contains("/proc/x.p12")) << proc.err.toStdString();
  EXPECT_EQ(requestsOf("doLogin"), signIns + 2);  // both went as far as the check
  EXPECT_EQ(requestsOf("applyCert"), applied);    // but nothing was issued
  // Together with the next check this shows that nothing was written through the link and that no
  // regular file took its place.
  EXPECT_EQ(fileBytes(target), "keep me");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A small tmpfs (root only) that the test fills up.
class FullDisk {
 public:
  // Without the privilege to mount, mounted_ becomes false and the test skips itself instead of
  // failing.
  explicit FullDisk(const QString &dir) : dir_(dir) {
    QDir().mkpath(dir);
    mounted_ = ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=256k") == 0;
  }
  ~FullDisk() {
    // MNT_DETACH takes the mount out of the directory tree at once, even if a file on it is still
    // open.
    if (mounted_) ::umount2(QFile::encodeName(dir_).constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Removes only the filler, so a certificate file on the same disk survives.
  void empty() const { QFile::remove(dir_ + "/filler"); }
  void fill() const {
    QFile filler(dir_ + "/filler");
    filler.open(QIODevice::WriteOnly);
    const QByteArray block(4096, 'f');
    // flush() is part of the condition because QFile buffers: write() alone could report success
    // for data the disk has no room for. At 4096 bytes a block, 256 KiB holds at most 64 blocks.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }

 private:
  QString dir_;
  bool mounted_ = false;
};

// Each failed write: exit 1, its cause, never the wrong-password text, the file as it was,
// and after an issuance what is left to do.
void expectWriteFailure(const CliRun &r, const QString &cause, bool issued, const QString &path,
                        const QByteArray &before) {
  const std::string why = r.err.toStdString();
  EXPECT_EQ(r.exitCode, 1) << why;
  EXPECT_TRUE(r.err.contains(cause)) << why;
  // 舊密碼 means the old password: a failed write must not be blamed on it.
  EXPECT_FALSE(r.err.contains("舊密碼")) << why;
  // Checked both ways: when issued is false, the message about an issued but unfinished
  // certificate must be absent.
  EXPECT_EQ(r.err.contains("憑證已核發但尚未完成"), issued) << why;
  EXPECT_EQ(fileBytes(path), before) << why;
}

// Takes one certificate through apply, passwd and renew, and makes the writes of each fail through
// a size limit and through a full disk. The order matters: the successful apply in the middle
// produces the file that the later steps work on.
TEST_F(CliFailure, FullDiskAndFileSizeLimitSaySoAndKeepTheOldFile) {
  const QString disk = home.file("small-disk");
  FullDisk full(disk);
  if (!full.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const QString pfx = disk + "/mine.p12";
  const QByteArray earlier = "an earlier file";
  // Something already at the output path, so a failed apply has a file it could damage.
  writeFile(pfx, earlier);
  // RLIMIT_FSIZE caps each file the process writes, here at 2048 bytes. It is handed to
  // cli.childSetup, since calling it here would limit the test process itself.
  const auto sizeLimit = [] {  // under the certificate file's size, over the key file's
    const rlimit limit{2048, 2048};
    setrlimit(RLIMIT_FSIZE, &limit);
  };

  cli.childSetup = sizeLimit;
  expectWriteFailure(cli.run(applyArgs(pfx)), "檔案大小限制", true, pfx, earlier);
  // Lifted so that the next failure comes from the full disk alone.
  cli.childSetup = nullptr;
  full.fill();
  expectWriteFailure(cli.run(applyArgs(pfx)), "磁碟空間不足", true, pfx, earlier);
  full.empty();
  const CliRun applied = cli.run(applyArgs(pfx));  // finishes the unfinished application
  ASSERT_EQ(applied.exitCode, 0) << applied.err.toStdString();
  // From here on the issued file, not the earlier text, is what a failed write must leave intact.
  const QByteArray before = fileBytes(pfx);

  full.fill();
  // A password change issues nothing, hence false.
  expectWriteFailure(passwd(pfx), "磁碟空間不足", false, pfx, before);
  // The copy lies outside the small disk, which is still full, so only the size limit can stop
  // this write.
  const QString copy = writeFile(home.file("copy.p12"), before);
  cli.childSetup = sizeLimit;
  expectWriteFailure(passwd(copy), "檔案大小限制", false, copy, before);
  cli.childSetup = nullptr;

  // The renew runs below build on this gateway state, so a failure here ends the test.
  ASSERT_EQ(gateway->admin({"renewal-window", "--id", gateway->demoId()}), 0);
  // kPfxPassword still opens pfx, because the passwd run on that file failed and left it as it
  // was.
  const QStringList renew = QStringList{"renew"} + signIn() +
                            QStringList{"--old-pfx",
                                        pfx,
                                        "--old-pfx-password-file",
                                        cli.secret("oldpfx", kPfxPassword),
                                        "--pfx-password-file",
                                        cli.secret("pfx", kPfxPassword),
                                        "--accept-agreement"};
  expectWriteFailure(cli.run(renew), "磁碟空間不足", true, pfx, before);
  full.empty();
  cli.childSetup = sizeLimit;
  // The same renewal again after its first failure: it must still be reported as issued but
  // unfinished.
  expectWriteFailure(cli.run(renew), "檔案大小限制", true, pfx, before);
}

// Exit code 2 is the refusal for giving both birthday options. The other runs only have to get
// past reading the birthday, so they assert "not 2" and leave open what comes of the application.
TEST_F(CliFailure, BirthdayComesFromAFileOrStandardInput) {
  const QStringList args = applyArgs(home.file("fresh.p12"));
  QStringList fromStdin = args;
  // Replaces the value that follows the option; "-" stands for standard input.
  fromStdin[fromStdin.indexOf("--birthday-file") + 1] = "-";
  const CliRun both =
      cli.run(args + QStringList{"--birthday", gateway->demoBirthday()});  // one or the other
  EXPECT_EQ(both.exitCode, 2) << both.err.toStdString();
  const CliRun applied = cli.run(fromStdin, gateway->demoBirthday().toUtf8() + "\n");
  EXPECT_NE(applied.exitCode, 2) << applied.err.toStdString();
  EXPECT_FALSE(applied.err.contains("birthday")) << applied.err.toStdString();

  // Neither option on a terminal: asked for (`script` gives the command a terminal).
  QStringList asked = args;
  // Removes two entries, the option and its value.
  asked.remove(asked.indexOf("--birthday-file"), 2);
  // With -e, script passes on the command's exit code, and /dev/null discards its transcript. The
  // command is one string run by a shell, so the joined arguments must hold no spaces or shell
  // characters.
  const CliRun prompted =
      cli.run({"-qec", QString(VARO_CLI_PATH) + " " + asked.join(' '), "/dev/null"},
              gateway->demoBirthday().toUtf8() + "\n", "script");
  // Looked for in out because a terminal merges the command's output and error streams.
  EXPECT_TRUE(prompted.out.contains("出生日期 (YYYYMMDD): ")) << prompted.out.toStdString();
  EXPECT_NE(prompted.exitCode, 2) << prompted.out.toStdString();
}
}  // namespace
