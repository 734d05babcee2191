// The save, load and change-password sheets, the agreement and the identity check, alone.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "checks/QORBirthdayWindow.h"
#include "checks/UserAgreementWindowController.h"
#include "common/CoreServices.h"
#include "common/RegexText.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/LoadPfxWindowController.h"
#include "dialogs/SavePfxWindowController.h"
#include "support/OpensslCli.h"
#include "support/TempHome.h"

namespace {
// Presses "確定" on every error alert and keeps its message.
class ErrorAnswerer {
 public:
  // An alert blocks the call that raised it until it is closed, so the answer must come from a
  // timer that fires inside the alert's own event loop. Create this object before the call under
  // test. Active modal widgets that are not a QMessageBox are left alone.
  ErrorAnswerer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        // The text is read before the click, because the click closes the box.
        messages << box->informativeText();
        box->buttons().first()->click();
      }
    });
    timer_.start(10);
  }
  // One entry for each alert answered, so comparing with a list of one message also proves that no
  // second alert followed.
  QStringList messages;

 private:
  QTimer timer_;
};

// Answers the replace question with the given button and keeps its texts.
class ReplaceAnswerer {
 public:
  // The label is captured by value: the timer fires long after the constructor has returned, when
  // a temporary passed as the argument is already gone.
  explicit ReplaceAnswerer(const QString &answer) {
    QObject::connect(&timer_, &QTimer::timeout, [this, answer] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      if (!box) return;
      questions << box->text() + "|" + box->informativeText();
      // The label must match exactly. With no matching button the box stays open, and the same
      // question is recorded again at the next tick.
      for (QAbstractButton *button : box->buttons())
        if (button->text() == answer) button->click();
    });
    timer_.start(10);
  }
  QStringList questions;

 private:
  QTimer timer_;
};

// Asks Qt's accessibility layer, as a screen reader does. A widget without an interface gives an
// empty name, which hasHanText then rejects.
QString accessibleName(QWidget *widget) {
  QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
  return face ? face->text(QAccessible::Name) : QString();
}

// One character from U+4E00 to U+9FFF is enough, so a name mixing Latin letters and Han characters
// passes, while "PIN" alone or an empty text does not.
bool hasHanText(const QString &text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF) return true;
  return false;
}

// Every field a person fills or reads in the dialog, by kind.
QList<QWidget *> fieldsOf(QDialog &dialog) {
  QList<QWidget *> fields;
  for (QWidget *w : dialog.findChildren<QWidget *>()) {
    // Visibility is judged relative to the dialog, so fields hidden on purpose are skipped whether
    // or not the dialog itself is on screen.
    if (!w->isVisibleTo(&dialog)) continue;
    // A date edit is a spin box with a line edit inside it. The inner line edit is dropped by
    // looking at its parent, otherwise the same field would be listed twice, the second time
    // without a name of its own.
    if (qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTextEdit *>(w) ||
        qobject_cast<QCheckBox *>(w) ||
        (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
      fields << w;
  }
  return fields;
}

// The certificate is the base64 of its DER bytes, without PEM header lines; the key is the text of
// the key file just as openssl wrote it.
struct Issued {
  QString b64Cert;
  QString key;
};

// Makes a self-signed certificate with a new key pair. The name serves as both the file name and
// the CN, so different names can share one folder. The option -nodes leaves the key unencrypted,
// which lets its text be passed on without a password.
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

// A file that cannot be opened gives an empty array, so two reads of a missing file would compare
// equal. Callers therefore first check that the file was written.
QByteArray bytesOf(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// Keeps the first two arguments as "path|name" and ignores the third. An empty list is how the
// tests see that a refused save told the delegate nothing.
struct SaveRecorder : SavePfxWindowControllerDelegate {
  QStringList calls;
  void getSavePfxWindowData(const QString &p, const QString &n, const QString &) override {
    calls << p + "|" + n;
  }
};
struct LoadRecorder : LoadPfxWindowControllerDelegate {
  QStringList calls;
  // The CN comes from the certificate information handed over, so the entry shows that the file
  // was really read and not just that its path was passed on.
  void getLoadPfxWindowData(const QString &p, const QString &, const CertInfo &info) override {
    calls << p + "|" + info.value("cn");
  }
};
struct ChangeRecorder : ChgPfxPwdWindowControllerDelegate {
  QStringList calls;
  void getChgPfxPwdWindowData(const QString &p, const QString &) override { calls << p; }
};
}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot with the same name before it. The certificates are shared between tests, while PFX files go
// into a TempHome that each test or row makes for itself.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once, before the first test. The two certificates have separate key pairs, so the key of
  // one can serve as a foreign key for the other.
  void initTestCase() {
    alice = makeCertificate(keys.path(), "AB12345678-00");
    bob = makeCertificate(keys.path(), "CD87654321-00");
  }

  void saveStartsAtHomeWhenNoPathIsGiven() {
    TempHome home;
    SavePfxWindowController dialog{services};
    // Blanks are set instead of leaving the path unset, to show that a path of spaces alone counts
    // as none. The file name then falls back to cert.pfx.
    dialog.pfxFilePath = QString("   ");
    dialog.windowDidLoad();
    QCOMPARE(dialog.lblPfxFilePath()->text(), home.path() + "/cert.pfx");
  }

  // Rows break later rules as well, so the message tells which rule is checked first. "a" and "b"
  // differ but are also too short and have no digit; "abc" has 3 characters and no digit;
  // "Abcdefgh" has exactly the 8 required, so just the digit rule is left to fail.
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
    SavePfxWindowController dialog{services};
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = alice.key;
    // Both rules must be switched on here: with the policy left alone a two-letter password is
    // accepted, as saveSucceedsAndTellsTheDelegate relies on.
    dialog.policy.pfxPwdMinLen = 8;
    dialog.policy.pfxPwdDigit = true;
    dialog.windowDidLoad();
    // "P" in a row stands for a file in the temporary home, whose path is not known when the rows
    // are built. The label is set after windowDidLoad, which fills it with a proposal.
    dialog.lblPfxFilePath()->setText(path == "P" ? home.file("a.pfx") : path);
    dialog.txtPfxPwd()->setText(pwd);
    dialog.txtPfxPwdCfm()->setText(cfm);
    ErrorAnswerer answers;
    dialog.btnOKOnClick();
    QCOMPARE(answers.messages, QStringList{message});
    // A refused save keeps what was typed so that it can be corrected, unlike the load and
    // change-password sheets, which empty their password fields.
    QCOMPARE(dialog.txtPfxPwd()->text(), pwd);
    QCOMPARE(dialog.txtPfxPwdCfm()->text(), cfm);
    QVERIFY(delegate.calls.isEmpty());
    QVERIFY(!QFile::exists(home.file("a.pfx")));
  }

  void saveWithForeignKeyKeepsOldFileAndSheetOpen() {
    TempHome home;
    const QString path = home.file("cert.pfx");
    // A valid file of another certificate is put in place first, so that the failed save has
    // something to destroy if it wrote to the target too early.
    QVERIFY(RSAUtility(services).savePfxFile(bob.b64Cert, bob.key, path, "Old-pass1") == 0);
    const QByteArray before = bytesOf(path);
    SaveRecorder delegate;
    SavePfxWindowController dialog{services};
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = bob.key;  // belongs to another certificate
    // Agrees to the replacement without showing a box, so the save goes on to the mismatched key.
    // A real question would be caught by ErrorAnswerer, which would press its first button and add
    // its text to the messages.
    dialog.replaceQuestion = [](QWidget *, const QString &) { return true; };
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
    // Accepting the sheet would have set the result to 1, so 0 shows that it was not accepted.
    QCOMPARE(dialog.result(), 0);
  }

  void saveSucceedsAndTellsTheDelegate() {
    TempHome home;
    SaveRecorder delegate;
    SavePfxWindowController dialog{services};
    dialog.delegate = &delegate;
    dialog.b64Cert = alice.b64Cert;
    dialog.b64PrivateKey = alice.key;
    // This test does not make the Cert folder itself; loading the file from there at the end shows
    // that it was in place after the save.
    dialog.pfxFilePath = home.path() + "/Cert";
    dialog.pfxFileName = QString("mine.pfx");
    dialog.windowDidLoad();
    dialog.txtPfxPwd()->setText("pw");
    dialog.txtPfxPwdCfm()->setText("pw");
    // The spy must exist before the button is pressed, because the signal is sent during that
    // call.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.btnOKOnClick();
    QCOMPARE(delegate.calls, QStringList{home.path() + "/Cert|mine.pfx"});
    // If the signal never came, value(0) gives an empty list and then an invalid variant, which
    // converts to 0. The comparison then fails without an index out of range.
    QCOMPARE(finished.value(0).value(0).toInt(), 1);
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility(services).loadPfx(home.file("Cert/mine.pfx"), "pw", &info), 0);
  }

  void browsingKeepsFileNameForFolders() {
    TempHome home;
    SavePfxWindowController dialog{services};
    dialog.pfxFileName = QString("mine.pfx");
    dialog.windowDidLoad();
    // The chooser is replaced, so no file dialog opens. A chosen folder is joined with the current
    // file name, giving home/mine.pfx, while the second choice, a path that names a file, is taken
    // whole.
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

  // An empty hash or CN means that it is not compared. "hash before cn" has both wrong, so its
  // message proves the order, and "cn in other case" shows that letter case counts in the CN.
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
    QCOMPARE(RSAUtility(services).savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    LoadRecorder delegate;
    LoadPfxWindowController dialog{services};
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

  // With no path given, this sheet proposes the home folder itself, not a file in it as the save
  // sheet does. Pressing OK then tries to read a folder and must end in the ordinary format
  // message.
  void loadOfHomeFolderFailsAtFormatCheck() {
    TempHome home;
    LoadPfxWindowController dialog{services};
    dialog.windowDidLoad();
    QCOMPARE(dialog.lblPfxFilePath()->text(), home.path());
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    QCOMPARE(answers.messages, QStringList{"憑證檔格式錯誤或不是指定的憑證檔!!"});
  }

  // Each row but the last breaks a later rule too. "abc" and "abd" differ and are both under 8
  // characters; "Short1" has 6 and comes with a wrong old password; "Longer-12" has 9, so the old
  // password alone is at fault.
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
    QCOMPARE(RSAUtility(services).savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    const QByteArray before = bytesOf(path);
    ChgPfxPwdWindowController dialog{services};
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
    // A refused change must leave the file byte for byte as it was, including when the refusal
    // comes from the wrong old password.
    QCOMPARE(bytesOf(path), before);
  }

  void changePasswordMissingFileAndSuccess() {
    TempHome home;
    ChangeRecorder delegate;
    ChgPfxPwdWindowController dialog{services};
    dialog.delegate = &delegate;
    dialog.pfxFilePath = home.file("missing.pfx");
    dialog.windowDidLoad();
    // Stays alive for the second press as well, so an unexpected alert there is closed instead of
    // blocking the test. The password fields are still empty at the first press, yet the message
    // is about the file, so the file is checked before them.
    ErrorAnswerer answers;
    dialog.btnOkOnClick();
    QCOMPARE(answers.messages, QStringList{"無法讀取憑證，請確認您的憑證路徑正確並具備讀取權限"});
    const QString path = home.file("a.pfx");
    QCOMPARE(RSAUtility(services).savePfxFile(alice.b64Cert, alice.key, path, "Pw-12345"), 0);
    // The path is changed after windowDidLoad, so this also shows that the sheet reads pfxFilePath
    // when the button is pressed.
    dialog.pfxFilePath = path;
    dialog.txtOldPwd()->setText("Pw-12345");
    dialog.txtNewPwd()->setText("New-pass9");
    dialog.txtNewPwdCfm()->setText("New-pass9");
    dialog.btnOkOnClick();
    QCOMPARE(delegate.calls, QStringList{path});
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility(services).loadPfx(path, "New-pass9", &info), 0);
    // Opening the file with the new password is not enough: the old one must be refused too, and
    // 52303 is the code loadPfx gives for it here.
    QCOMPARE(RSAUtility(services).loadPfx(path, "Pw-12345", &info), 52303);
  }

  // The proposed path's folder and name, a dialog that saves, no process working folder.
  void browsingOpensASaveDialogAtTheProposedFile() {
    TempHome home;
    // Just Certs is created. The second proposal lies in Gone/Deeper, which this test leaves
    // missing.
    QVERIFY(QDir().mkpath(home.file("Certs")));
    for (const QString &proposed : {home.file("Certs/mine.pfx"), home.file("Gone/Deeper/x.pfx")}) {
      FileChoice seen;
      QString directory, acceptText, rejectText;
      QStringList selected;
      bool saving = false;
      // Scheduled before the button is pressed, since that call returns when the file dialog
      // closes. The callback runs in the dialog's event loop, copies what it shows while it is
      // still open, and rejects it to let the call return.
      QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        directory = dialog->directory().absolutePath();
        selected = dialog->selectedFiles();
        saving = dialog->acceptMode() == QFileDialog::AcceptSave;
        acceptText = dialog->labelText(QFileDialog::Accept);
        rejectText = dialog->labelText(QFileDialog::Reject);
        dialog->reject();
      });
      SavePfxWindowController sheet{services};
      // Records the sheet's request and then opens the real dialog with it, so a failure can be
      // placed in the request or in how the dialog carries it out.
      sheet.fileChooser = [&](QWidget *parent, const FileChoice &choice) {
        seen = choice;
        return chooseWithFileDialog(parent, choice);
      };
      sheet.pfxFilePath = RegexText::folderOf(proposed);
      sheet.pfxFileName = RegexText::fileNameOf(proposed);
      sheet.windowDidLoad();
      sheet.btnBrowserFilePathOnClick();
      QVERIFY(seen.saving);
      QVERIFY(saving);
      QCOMPARE(acceptText, QString("儲存"));
      QCOMPARE(rejectText, QString("取消"));
      // For Gone/Deeper/x.pfx the dialog opens in home and still proposes the name x.pfx there.
      if (proposed.contains("Gone")) {  // missing folders: the nearest one that exists
        QCOMPARE(directory, home.path());
        QCOMPARE(selected, QStringList{home.file("x.pfx")});
      } else {
        QCOMPARE(directory, home.file("Certs"));
        QCOMPARE(selected, QStringList{proposed});
      }
      QCOMPARE(sheet.lblPfxFilePath()->text(), proposed);  // cancelled: unchanged
    }
  }

  // An existing file is replaced only when the user says so; the question says where the
  // earlier one is kept.
  void replacingAFileIsAskedFirst() {
    TempHome home;
    const QString path = home.file("mine.pfx");
    QCOMPARE(RSAUtility(services).savePfxFile(bob.b64Cert, bob.key, path, "pw"), 0);
    const QByteArray before = bytesOf(path);
    SaveRecorder delegate;
    SavePfxWindowController sheet{services};
    sheet.delegate = &delegate;
    sheet.b64Cert = alice.b64Cert;
    sheet.b64PrivateKey = alice.key;
    sheet.pfxFilePath = home.path();
    sheet.pfxFileName = QString("mine.pfx");
    sheet.windowDidLoad();
    sheet.txtPfxPwd()->setText("pw2");
    sheet.txtPfxPwdCfm()->setText("pw2");
    {
      // Each answerer lives in its own block, so its timer has stopped before the next one starts.
      // Two at once could give the same question opposite answers.
      ReplaceAnswerer answers("取消");
      sheet.btnOKOnClick();
      QCOMPARE(answers.questions,
               QStringList{"「mine.pfx」已經存在，要取代它嗎？|原有的檔案若是另一張憑證，會以"
                           "「mine.<原憑證序號>.pfx」的名稱保留在同一資料夾（" +
                           home.path() + "）。"});
    }
    QCOMPARE(bytesOf(path), before);
    QVERIFY(delegate.calls.isEmpty());
    QCOMPARE(sheet.txtPfxPwd()->text(), QString("pw2"));  // the sheet stays as it was
    {
      ReplaceAnswerer answers("取代");
      // Pressed again without typing anything, so this save uses the entries that survived the
      // cancelled one.
      sheet.btnOKOnClick();
      QCOMPARE(answers.questions.size(), 1);
    }
    QCOMPARE(delegate.calls, QStringList{home.path() + "|mine.pfx"});
    std::optional<CertInfo> info;
    QCOMPARE(RSAUtility(services).loadPfx(path, "pw2", &info), 0);
    // The file held bob's certificate before, so alice's CN proves that the content was replaced
    // and not just the password.
    QCOMPARE(info->value("cn"), QString("AB12345678-00"));
  }

  void agreementBoxControlsNextStep() {
    UserAgreementWindowController sheet;
    QVERIFY(!sheet.chkAgree()->isChecked());
    QVERIFY(!sheet.btnNextStep()->isEnabled());
    QVERIFY(sheet.wvUserAgreement()->toPlainText().contains("約定條款"));
    // A full round trip: ticking enables the next step and clearing disables it again, so the
    // button cannot stay enabled from an earlier tick.
    sheet.chkAgree()->click();
    QVERIFY(sheet.btnNextStep()->isEnabled());
    sheet.chkAgree()->click();
    QVERIFY(!sheet.btnNextStep()->isEnabled());
  }

  // The space bar and a screen reader's toggle action change the box without a click.
  void agreementFollowsTheBoxHoweverItChanges() {
    UserAgreementWindowController sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.chkAgree()->setFocus();
    QTest::keyClick(sheet.chkAgree(), Qt::Key_Space);
    QVERIFY(sheet.chkAgree()->isChecked());
    QVERIFY(sheet.btnNextStep()->isEnabled());
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(sheet.chkAgree());
    QVERIFY(box && box->actionInterface());
    // The space bar left the box ticked, so the first toggle clears it and the second ticks it
    // again. It has to end ticked, because the Enter key below needs an enabled next step.
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!sheet.chkAgree()->isChecked());
    QVERIFY(!sheet.btnNextStep()->isEnabled());
    box->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(sheet.btnNextStep()->isEnabled());
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(sheet.chkAgree(), Qt::Key_Return);  // Enter: the next step
    QCOMPARE(finished.value(0).value(0).toInt(), 1);
  }

  // Every field of every sheet has a name in the product's language, and Enter in it presses
  // the sheet's default button.
  void everyFieldIsNamedAndEnterPressesTheDefault() {
    TempHome home;
    SavePfxWindowController save{services};
    LoadPfxWindowController load{services};
    ChgPfxPwdWindowController change{services};
    QORBirthdayWindow identity;
    UserAgreementWindowController agreement;
    // Without the tick the agreement's default button is disabled, and a disabled button sends no
    // clicked signal.
    agreement.chkAgree()->setChecked(true);
    // The sheets are not filled in, so pressing their default buttons may raise alerts. They are
    // closed here to keep the loop going, and their texts are not checked.
    ErrorAnswerer answers;
    for (QDialog *dialog : QList<QDialog *>{&save, &load, &change, &identity, &agreement}) {
      const QString kind = dialog->metaObject()->className();
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QPushButton *byDefault = nullptr;
      for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->isDefault()) byDefault = b;
      QVERIFY2(byDefault, qPrintable(kind));
      const QList<QWidget *> fields = fieldsOf(*dialog);
      QVERIFY2(!fields.isEmpty(), qPrintable(kind));
      for (QWidget *field : fields) {
        const QString what = kind + "." + field->objectName();
        QVERIFY2(hasHanText(accessibleName(field)), qPrintable(what));
        if (qobject_cast<QTextEdit *>(field)) continue;  // Enter moves through the text
        // The key press for the previous field may have closed the sheet, and a hidden sheet
        // cannot give the next field the focus.
        if (!dialog->isVisible()) dialog->show();
        // A new spy for each field starts at zero, so a count of 1 means that Enter in this very
        // field pressed the button once, neither missed nor doubled.
        QSignalSpy pressed(byDefault, &QPushButton::clicked);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY2(pressed.count() == 1, qPrintable(what));
      }
      dialog->hide();
    }
  }

  // Wherever the date was clicked, digits typed next replace that part of it.
  void birthdayTakesDigitsWhereClicked_data() {
    QTest::addColumn<int>("part");   // 0 year, 1 month, 2 day
    QTest::addColumn<double>("at");  // where in the part, 0 its start, 1 its end
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    // The sheet starts at 1980/01/01, and each expected date differs from it in the clicked part
    // alone. Day 31 is valid because the month stays January.
    QTest::newRow("year, middle") << 0 << 0.5 << "1975" << QDate(1975, 1, 1);
    QTest::newRow("year, end") << 0 << 0.95 << "1990" << QDate(1990, 1, 1);
    QTest::newRow("month, start") << 1 << 0.05 << "12" << QDate(1980, 12, 1);
    QTest::newRow("day, end") << 2 << 0.95 << "31" << QDate(1980, 1, 31);
  }
  void birthdayTakesDigitsWhereClicked() {
    QFETCH(int, part);
    QFETCH(double, at);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QORBirthdayWindow sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Focus is put on another field first, so the click has to both enter the date and choose the
    // part.
    sheet.txtID()->setFocus();
    // The click goes to the line edit inside the date field, since the position is worked out from
    // that line edit's own text and margins.
    QLineEdit *line = sheet.txtBirthday()->findChild<QLineEdit *>();
    QVERIFY(line);
    // "1980/01/01": the part's characters and where they are drawn.
    const int first = QList<int>{0, 5, 8}.at(part), length = part == 0 ? 4 : 2;
    const QFontMetrics metrics(line->font());
    const int left = line->contentsRect().left() + line->textMargins().left() + 2;  // margin
    // Adds the drawn width of the text before the part to a share of the part's own width. For the
    // month at 0.05 that is the width of "1980/" plus a twentieth of the width of "01".
    const int x = left + metrics.horizontalAdvance(line->text().left(first)) +
                  int(at * metrics.horizontalAdvance(line->text().mid(first, length)));
    QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(x, line->height() / 2));
    QTest::keyClicks(line, typed);
    QCOMPARE(sheet.txtBirthday()->date(), date);
  }

  // A refusal: its message in the sheet, the identity number and birthday kept, the PIN to
  // type again.
  void identityRefusalIsShownInTheSheet() {
    QORBirthdayWindow sheet;
    sheet.userID = QString("A123456789");
    sheet.userBirthday = QString("19850307");
    sheet.windowDidLoad();
    // The sheet has to be on screen: isVisible is false for any child of a hidden window, so the
    // check before the refusal would prove nothing.
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QVERIFY(!sheet.lblMessage()->isVisible());
    QCOMPARE(sheet.txtBirthday()->date(), QDate(1985, 3, 7));
    sheet.txtPIN()->setText("1234");
    sheet.showRefusal("<1202>身分驗證失敗，請確認您輸入的資料");
    QVERIFY(sheet.lblMessage()->isVisible());
    QCOMPARE(sheet.lblMessage()->text(), QString("<1202>身分驗證失敗，請確認您輸入的資料"));
    QVERIFY(sheet.txtPIN()->text().isEmpty());
    QCOMPARE(sheet.txtID()->text(), QString("A123456789"));
    QCOMPARE(QApplication::focusWidget(), sheet.txtPIN());
    // The refusal is also the PIN field's accessible description, so a screen reader can give the
    // reason at the field that takes the focus.
    QVERIFY(QAccessible::queryAccessibleInterface(sheet.txtPIN())
                ->text(QAccessible::Description)
                .contains("身分驗證失敗"));
  }

  void identityCheckNeedsEveryField() {
    QORBirthdayWindow sheet;
    sheet.userID = QString("A123456789");
    sheet.windowDidLoad();
    QCOMPARE(sheet.txtID()->text(), QString("A123456789"));
    QSignalSpy finished(&sheet, &QDialog::finished);
    // The identity number alone is not enough: without a PIN the press must leave the sheet open,
    // so no finished signal is expected.
    sheet.btnOKOnClick();  // no PIN
    QCOMPARE(finished.count(), 0);
    sheet.txtPIN()->setText("1234");
    sheet.txtBirthday()->setDate(QDate(1985, 3, 7));
    sheet.btnOKOnClick();
    // The date is handed back as eight digits with leading zeros, so 7 March 1985 becomes
    // "19850307", the same form that userBirthday takes as input.
    QCOMPARE(sheet.userBirthday, std::optional<QString>("19850307"));
    QCOMPARE(finished.value(0).value(0).toInt(), 1);
  }

 private:
  CoreServices services;
  // Holds the openssl key and certificate files, and is deleted with this object. The tests use
  // the copies in alice and bob, not these files.
  QTemporaryDir keys;
  Issued alice;
  Issued bob;
};

// Supplies main with the QApplication that the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(DialogsTest)
#include "dialogsTest.moc"
