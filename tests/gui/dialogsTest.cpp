// The save, load and change-password sheets, the agreement and the identity check, alone.
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
// Presses "確定" on every error alert and keeps its message.
class ErrorAnswerer {
 public:
  ErrorAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        messages << box->informativeText();
        box->buttons().first()->click();
      }
    });
    timer_.start(10);
  }
  QStringList messages;

 private:
  QTimer timer_;
};

struct Issued {
  QString b64Cert;
  QString key;
};

Issued makeCertificate(const QString &folder, const QString &name) {
  const QString key = folder + "/" + name + ".key";
  const QString cert = folder + "/" + name + ".pem";
  runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
              "-days", "30", "-subj", "/CN=" + name, "-addext",
              "basicConstraints=critical,CA:FALSE"});
  const auto der = runOpenssl({"x509", "-in", cert, "-outform", "DER"});
  QFile keyFile(key);
  keyFile.open(QIODevice::ReadOnly);
  return {QString::fromLatin1(der.out.toBase64()), QString::fromUtf8(keyFile.readAll())};
}

QByteArray bytesOf(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

struct SaveRecorder : SavePfxWindowControllerDelegate {
  QStringList calls;
  void getSavePfxWindowData(const QString &p, const QString &n, const QString &) override {
    calls << p + "|" + n;
  }
};
struct LoadRecorder : LoadPfxWindowControllerDelegate {
  QStringList calls;
  void getLoadPfxWindowData(const QString &p, const QString &, const CertInfo &info) override {
    calls << p + "|" + info.value("cn");
  }
};
struct ChangeRecorder : ChgPfxPwdWindowControllerDelegate {
  QStringList calls;
  void getChgPfxPwdWindowData(const QString &p, const QString &) override { calls << p; }
};
}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    alice = makeCertificate(keys.path(), "AB12345678-00");
    bob = makeCertificate(keys.path(), "CD87654321-00");
  }

  void saveStartsAtHomeWhenNoPathIsGiven() {
    TempHome home;
    SavePfxWindowController dialog;
    dialog.pfxFilePath = QString("   ");
    dialog.windowDidLoad();
    QCOMPARE(dialog.lblPfxFilePath()->text(), home.path() + "/cert.pfx");
  }

  void saveRulesFirstFailureWinsFieldsKept_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pwd");
    QTest::addColumn<QString>("cfm");
    QTest::addColumn<QString>("message");
    QTest::newRow("no path") << ""
                             << "Abcdefg1"
                             << "Abcdefg1"
                             << "憑證檔儲存路徑未指定!!";
    QTest::newRow("no password") << "P"
                                 << ""
                                 << ""
                                 << "密碼空白!!";
    QTest::newRow("confirmation before length") << "P"
                                                << "a"
                                                << "b"
                                                << "密碼與密碼確認值不同!!";
    QTest::newRow("length before classes") << "P"
                                           << "abc"
                                           << "abc"
                                           << "密碼長度不足";
    QTest::newRow("digit") << "P"
                           << "Abcdefgh"
                           << "Abcdefgh"
                           << "憑證檔密碼必需包含數字";
  }
  void saveRulesFirstFailureWinsFieldsKept() {
    QFETCH(QString, path);
    QFETCH(QString, pwd);
    QFETCH(QString, cfm);
    QFETCH(QString, message);
    TempHome home;
    SaveRecorder delegate;
    SavePfxWindowController dialog;
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = alice.key;
    dialog.policy.pfxPwdMinLen = 8;
    dialog.policy.pfxPwdDigit = true;
    dialog.windowDidLoad();
    dialog.lblPfxFilePath()->setText(path == "P" ? home.file("a.pfx") : path);
    dialog.txtPfxPwd()->setText(pwd);
    dialog.txtPfxPwdCfm()->setText(cfm);
    ErrorAnswerer answers;
    dialog.btnOKOnClick();
    QCOMPARE(answers.messages, QStringList{message});
    QCOMPARE(dialog.txtPfxPwd()->text(), pwd);
    QCOMPARE(dialog.txtPfxPwdCfm()->text(), cfm);
    QVERIFY(delegate.calls.isEmpty());
    QVERIFY(!QFile::exists(home.file("a.pfx")));
  }

  void saveWithForeignKeyKeepsOldFileAndSheetOpen() {
    TempHome home;
    const QString path = home.file("cert.pfx");
    QVERIFY(RSAUtility().savePfxFile(bob.b64Cert, bob.key, path, "Old-pass1") == 0);
    const QByteArray before = bytesOf(path);
    SaveRecorder delegate;
    SavePfxWindowController dialog;
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = bob.key;  // belongs to another certificate
    dialog.pfxFilePath = home.path();
    dialog.pfxFileName = QString("cert.pfx");
    dialog.windowDidLoad();
    dialog.txtPfxPwd()->setText("x");
    dialog.txtPfxPwdCfm()->setText("x");
    ErrorAnswerer answers;
    dialog.btnOKOnClick();
    QCOMPARE(answers.messages, QStringList{"憑證檔儲存失敗，請檢查並確認您的憑證檔儲存資訊"});
    QCOMPARE(bytesOf(path), before);
    QVERIFY(delegate.calls.isEmpty());
    QCOMPARE(dialog.result(), 0);
  }

  void saveSucceedsAndTellsTheDelegate() {
    TempHome home;
    SaveRecorder delegate;
    SavePfxWindowController dialog;
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = alice.key;
    dialog.pfxFilePath = home.path() + "/Cert";
    dialog.pfxFileName = QString("mine.pfx");
    dialog.windowDidLoad();
    dialog.txtPfxPwd()->setText("pw");
    dialog.txtPfxPwdCfm()->setText("pw");
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.btnOKOnClick();
    QCOMPARE(delegate.calls, QStringList{home.path() + "/Cert|mine.pfx"});
    QCOMPARE(finished.value(0).value(0).toInt(), 1);
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility().loadPfx(home.file("Cert/mine.pfx"), "pw", &info), 0);
  }

  void browsingKeepsFileNameForFolders() {
    TempHome home;
    SavePfxWindowController dialog;
    dialog.pfxFileName = QString("mine.pfx");
    dialog.windowDidLoad();
    dialog.fileChooser = [&](QWidget *, const FileChoice &) {
      return std::optional<QString>(home.path());
    };
    dialog.btnBrowserFilePathOnClick();
    QCOMPARE(dialog.lblPfxFilePath()->text(), home.path() + "/mine.pfx");
    dialog.fileChooser = [](QWidget *, const FileChoice &) {
      return std::optional<QString>("/x/other.pfx");
    };
    dialog.btnBrowserFilePathOnClick();
    QCOMPARE(dialog.lblPfxFilePath()->text(), QString("/x/other.pfx"));
  }

  void loadChecksInOrderAndEmptiesPassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("cn");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << "nope"
                                    << ""
                                    << ""
                                    << "憑證檔格式錯誤或不是指定的憑證檔!!";
    QTest::newRow("hash before cn") << "Pw-12345"
                                    << "00"
                                    << "other"
                                    << "錯誤的憑證檔(憑證雜湊值錯誤)，請重新選擇憑證";
    QTest::newRow("cn in other case") << "Pw-12345"
                                      << ""
                                      << "ab12345678-00"
                                      << "錯誤的憑證檔(CN錯誤)，請重新選擇憑證";
    QTest::newRow("accepted") << "Pw-12345"
                              << ""
                              << "AB12345678-00"
                              << "";
  }
  void loadChecksInOrderAndEmptiesPassword() {
    QFETCH(QString, password);
    QFETCH(QString, hash);
    QFETCH(QString, cn);
    QFETCH(QString, message);
    TempHome home;
    const QString path = home.file("a.pfx");
    QCOMPARE(RSAUtility().savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    LoadRecorder delegate;
    LoadPfxWindowController dialog;
    dialog.delegate = &delegate;
    dialog.pfxFilePath = path;
    dialog.certHashToCmp = hash;
    dialog.cnToCmp = cn;
    dialog.windowDidLoad();
    dialog.txtPfxFilePwd()->setText(password);
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    if (message.isEmpty()) {
      QVERIFY(answers.messages.isEmpty());
      QCOMPARE(delegate.calls, QStringList{path + "|AB12345678-00"});
    } else {
      QCOMPARE(answers.messages, QStringList{message});
      QVERIFY(dialog.txtPfxFilePwd()->text().isEmpty());
      QVERIFY(delegate.calls.isEmpty());
    }
  }

  void loadOfHomeFolderFailsAtFormatCheck() {
    TempHome home;
    LoadPfxWindowController dialog;
    dialog.windowDidLoad();
    QCOMPARE(dialog.lblPfxFilePath()->text(), home.path());
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    QCOMPARE(answers.messages, QStringList{"憑證檔格式錯誤或不是指定的憑證檔!!"});
  }

  void changePasswordRulesEmptyAllFields_data() {
    QTest::addColumn<QString>("oldPwd");
    QTest::addColumn<QString>("newPwd");
    QTest::addColumn<QString>("cfm");
    QTest::addColumn<QString>("message");
    QTest::newRow("confirmation first") << "Pw-12345"
                                        << "abc"
                                        << "abd"
                                        << "新密碼與新密碼確認不同";
    QTest::newRow("length before old password") << "wrong"
                                                << "Short1"
                                                << "Short1"
                                                << "密碼長度不足";
    QTest::newRow("wrong old password")
        << "wrong"
        << "Longer-12"
        << "Longer-12"
        << "密碼變更失敗，請檢查並確認您的憑證資訊及舊密碼正確後，再重新嘗試變更";
  }
  void changePasswordRulesEmptyAllFields() {
    QFETCH(QString, oldPwd);
    QFETCH(QString, newPwd);
    QFETCH(QString, cfm);
    QFETCH(QString, message);
    TempHome home;
    const QString path = home.file("a.pfx");
    QCOMPARE(RSAUtility().savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    const QByteArray before = bytesOf(path);
    ChgPfxPwdWindowController dialog;
    dialog.pfxFilePath = path;
    dialog.policy.pfxPwdMinLen = 8;
    dialog.windowDidLoad();
    dialog.txtOldPwd()->setText(oldPwd);
    dialog.txtNewPwd()->setText(newPwd);
    dialog.txtNewPwdCfm()->setText(cfm);
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    QCOMPARE(answers.messages, QStringList{message});
    QVERIFY(dialog.txtOldPwd()->text().isEmpty() && dialog.txtNewPwd()->text().isEmpty() &&
            dialog.txtNewPwdCfm()->text().isEmpty());
    QCOMPARE(bytesOf(path), before);
  }

  void changePasswordMissingFileAndSuccess() {
    TempHome home;
    ChangeRecorder delegate;
    ChgPfxPwdWindowController dialog;
    dialog.delegate = &delegate;
    dialog.pfxFilePath = home.file("missing.pfx");
    dialog.windowDidLoad();
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    QCOMPARE(answers.messages, QStringList{"無法讀取憑證，請確認您的憑證路徑正確並具備讀取權限"});
    const QString path = home.file("a.pfx");
    QCOMPARE(RSAUtility().savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    dialog.pfxFilePath = path;
    dialog.txtOldPwd()->setText("Pw-12345");
    dialog.txtNewPwd()->setText("New-pass9");
    dialog.txtNewPwdCfm()->setText("New-pass9");
    dialog.btnOkOnClick();
    QCOMPARE(delegate.calls, QStringList{path});
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility().loadPfx(path, "New-pass9", &info), 0);
    QCOMPARE(RSAUtility().loadPfx(path, "Pw-12345", &info), 52303);
  }

  void agreementBoxControlsNextStep() {
    UserAgreementWindowController sheet;
    QVERIFY(!sheet.chkAgree()->isChecked());
    QVERIFY(!sheet.btnNextStep()->isEnabled());
    QVERIFY(sheet.wvUserAgreement()->toPlainText().contains("約定條款"));
    sheet.chkAgree()->click();
    QVERIFY(sheet.btnNextStep()->isEnabled());
    sheet.chkAgree()->click();
    QVERIFY(!sheet.btnNextStep()->isEnabled());
  }

  void identityCheckNeedsEveryField() {
    QORBirthdayWindow sheet;
    sheet.userID = QString("A123456789");
    sheet.windowDidLoad();
    QCOMPARE(sheet.txtID()->text(), QString("A123456789"));
    QSignalSpy finished(&sheet, &QDialog::finished);
    sheet.btnOKOnClick();  // no PIN
    QCOMPARE(finished.count(), 0);
    sheet.txtPIN()->setText("1234");
    sheet.txtBirthday()->setDate(QDate(1985, 3, 7));
    sheet.btnOKOnClick();
    QCOMPARE(sheet.userBirthday, std::optional<QString>("19850307"));
    QCOMPARE(finished.value(0).value(0).toInt(), 1);
  }

 private:
  QTemporaryDir keys;
  Issued alice;
  Issued bob;
};

QTEST_MAIN(DialogsTest)
#include "dialogsTest.moc"
