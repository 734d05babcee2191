// Start-up: the version check accepted, refused (the update path) and unanswered.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeDatabase>
#include <QTest>
#include <memory>

#include "GuiTestSupport.h"
#include "common/GatewaySettings.h"
#include "support/DevGatewayProcess.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"
#include "ui/BackgroundColorButton.h"

namespace {
const QString kTooOld = QStringLiteral("您目前使用的用戶端軟體版本過舊，將為您自動進行軟體更新");
const QString kDownloaded =
    QStringLiteral("新版用戶端軟體安裝檔下載完成!!\n\n接下來請按照系統指引安裝新用戶端軟體");
const QString kInstallerFailed = QStringLiteral("軟體更新失敗，無法啟動新用戶端軟體安裝程序");
// The first part of the alert; the tests add the reason in brackets that follows it.
const QString kNoAnswer =
    QStringLiteral("版本檢核失敗，請檢查您的網路連線狀態\n並在稍後再重新嘗試使用這個軟體");
}  // namespace

namespace {
// The desktop's installer for the package's type: a desktop entry, the default for that type,
// whose program records the file it was given.
class FakeInstaller {
 public:
  // Needs an existing home, and must be built before launch(), so that the desktop settings are
  // there when the package is opened.
  explicit FakeInstaller(const TempHome &home) : home_(home) {
    // MatchExtension goes by the name alone, so no such file has to exist. The same type name is
    // then used in the desktop entry and in the list of defaults; if they differed, the entry
    // would not be chosen.
    const QString type =
        QMimeDatabase()
            .mimeTypeForFile(QStringLiteral("VARO.pkg"), QMimeDatabase::MatchExtension)
            .name();
    QDir(home.path()).mkpath(QStringLiteral(".local/share/applications"));
    QDir(home.path()).mkpath(QStringLiteral(".config"));
    const QString script = home.file(QStringLiteral("installer.sh"));
    // Adds one line for each start, in a file beside the script, which it finds through $0. The
    // number of lines is thus the number of calls.
    write(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/installer-calls\"\n");
    // The desktop entry runs the script directly, so it needs the execute permission.
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // In a desktop entry %f stands for the path of a single file; this is what the script records.
    write(home.file(QStringLiteral(".local/share/applications/varo-test-installer.desktop")),
          "[Desktop Entry]\nType=Application\nName=Installer\nExec=" + script.toUtf8() +
              " %f\nMimeType=" + type.toUtf8() + ";\n");
    write(home.file(QStringLiteral(".config/mimeapps.list")),
          "[Default Applications]\n" + type.toUtf8() + "=varo-test-installer.desktop\n");
  }
  // A missing record means that the installer has not been called yet and gives an empty list, so
  // a test can poll this.
  QStringList calls() const {
    QFile file(home_.file(QStringLiteral("installer-calls")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

 private:
  static void write(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  // A reference, not a copy: the TempHome must outlive this object, so tests declare it first.
  const TempHome &home_;
};
}  // namespace

// Two gateways run side by side, one that accepts the client's version and one that refuses it. A
// test picks one with applySettings(), calls launch(), and reads the alerts and the count of
// terminations from the Launch it gets back.
class StartupTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DevGatewayProcess> accepting_;
  std::unique_ptr<DevGatewayProcess> refusing_;

  // The order of members matters: the delegate is given the address of events, so the list must be
  // built before it and destroyed after it.
  struct Launch {
    QStringList events;
    RecordingDelegate delegate{&events};
    AlertAnswerer answerer;
    int terminations = 0;
  };
  // The Launch lives on the heap because its address must not change: the terminator keeps a
  // pointer to it, and the delegate one to its list.
  std::unique_ptr<Launch> launch() {
    auto l = std::make_unique<Launch>();
    // Counts the endings instead of ending the test program. It must be set before
    // applicationDidFinishLaunching, which can already end the application. A count also shows if
    // that happens twice.
    l->delegate.session().setTerminator([p = l.get()] { ++p->terminations; });
    showWindow(l->delegate);
    l->delegate.applicationDidFinishLaunching();
    return l;
  }

 private slots:
  void initTestCase() {
    accepting_ = std::make_unique<DevGatewayProcess>();
    // Accepts just 9.9, while the client shows itself as 1.0, so its check is refused.
    refusing_ = std::make_unique<DevGatewayProcess>(QStringList{"--accept-versions", "9.9"});
    QVERIFY(accepting_->started());
    QVERIFY(refusing_->started());
  }
  // Takes back the base URL and the public key file that single tests set.
  void init() {
    resetGatewayClient();
    GatewaySettings::reset();
  }

  void acceptedVersionDressesTheWindow() {
    accepting_->applySettings();
    auto l = launch();
    QCOMPARE(l->answerer.alerts(), QStringList{});
    QCOMPARE(l->terminations, 0);
    AppDelegate &d = l->delegate;
    QCOMPARE(child<QLabel>(d, "txtAppVersion")->text(), QStringLiteral("版本：1.0"));
    QVERIFY(!child<QLabel>(d, "headerView")->pixmap().isNull());
    // Focus may arrive after launch() has returned, so this is retried.
    QTRY_VERIFY(child<QLineEdit>(d, "txtUserIdNo")->hasFocus());
    for (BackgroundColorButton *b : {child<BackgroundColorButton>(d, "btnApplyAndRenewCert"),
                                     child<BackgroundColorButton>(d, "btnQryClntCertInfo"),
                                     child<BackgroundColorButton>(d, "btnChgPfxPwd"),
                                     child<BackgroundColorButton>(d, "btnDepCert"),
                                     child<BackgroundColorButton>(d, "btnCertBackupQA"),
                                     child<BackgroundColorButton>(d, "btnUserManual")}) {
      QVERIFY(!b->backImage().isNull());
      // The Active group is named because a palette otherwise answers for its current group, which
      // changes when the window loses activation.
      QCOMPARE(b->palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::white));
    }
    QCOMPARE(
        child<QCheckBox>(d, "chkShowPwd")->palette().color(QPalette::Active, QPalette::WindowText),
        QColor(Qt::white));
    QVERIFY(!child<QPushButton>(d, "btnApplyCert")->isEnabled());
    QCOMPARE(d.window()->windowTitle(), QStringLiteral("VARO 個人憑證管理"));
    // Tab goes from the password to the sign-in button.
    child<QLineEdit>(d, "txtSecureLoginPwd")->setFocus();
    // Focus must be on the password field first; the key goes to the window as a user's would.
    keyAsUser(d.window(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(),
             static_cast<QWidget *>(child<QPushButton>(d, "btnLogin")));
  }

  void refusedVersionDownloadsAndOpensThePackage() {
    refusing_->applySettings();
    TempHome home;
    FakeInstaller opener(home);
    auto l = launch();
    QCOMPARE(l->answerer.bodies(), (QStringList{kTooOld, kDownloaded}));
    QCOMPARE(l->terminations, 1);
    // The installer is a separate process and may write its record after launch() has returned.
    QTRY_VERIFY(!opener.calls().isEmpty());
    const QStringList calls = opener.calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY2(calls.first().startsWith(home.path() + QStringLiteral("/Downloads/")),
             qPrintable(calls.first()));
    QVERIFY(calls.first().endsWith(QStringLiteral(".pkg")));
    QVERIFY(QFileInfo(calls.first()).size() > 0);
    // Not dressed: start-up ended with the update.
    QCOMPARE(child<QLabel>(l->delegate, "txtAppVersion")->text(), QString());
  }

  void packageThatCannotBeOpenedIsReported() {
    refusing_->applySettings();
    TempHome home;
    FakeOpener opener;
    // With no opener to be found the package cannot be started. The third alert reports this, and
    // the application still ends once.
    opener.removeFromPath();
    auto l = launch();
    QCOMPARE(l->answerer.bodies(), (QStringList{kTooOld, kDownloaded, kInstallerFailed}));
    QCOMPARE(l->terminations, 1);
  }

  void unansweredVersionCheckEnds() {
    accepting_->applySettings();
    // Replaces the address that applySettings() has just set, so it must come after it. Nothing is
    // expected to listen on port 1 of the local machine, and the connection is refused at once.
    GatewaySettings::setBaseUrl(QStringLiteral("https://127.0.0.1:1/KVETH/api/"));
    FakeOpener opener;
    auto l = launch();
    QCOMPARE(l->answerer.alerts(), QStringList{"提示訊息|" + kNoAnswer +
                                               "(原因：註冊中心 127.0.0.1 拒絕連線或無法連線)"});
    QCOMPARE(l->terminations, 1);
    QCOMPARE(child<QLabel>(l->delegate, "txtAppVersion")->text(), QString());
    QVERIFY(opener.calls().isEmpty());
  }

  // A reply the client cannot read is no refusal of its version: no update is offered.
  void replyUnderAnotherKeyIsNoRefusal() {
    accepting_->applySettings();
    TempHome home;
    // A fresh key pair that has nothing to do with the gateway's. The gateway still answers, but
    // the client cannot open the reply with this public half.
    const OpensslResult key =
        runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
    QVERIFY(key.ok());
    // Must follow applySettings(), which would otherwise put the gateway's own key back.
    GatewaySettings::setPublicKeyFile(
        writeFile(home.file("other.pub"), runOpenssl({"pkey", "-pubout"}, key.out).out));
    FakeOpener opener;
    auto l = launch();
    QCOMPARE(l->answerer.alerts(),
             QStringList{"提示訊息|" + kNoAnswer +
                         "(原因：註冊中心的回覆無法以設定的註冊中心公鑰解開(公鑰不符))"});
    QCOMPARE(l->terminations, 1);
    // The opener was never called: no package was downloaded and opened.
    QVERIFY(opener.calls().isEmpty());
  }
};

QTEST_MAIN(StartupTest)
#include "startupTest.moc"
