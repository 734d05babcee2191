/*
 * Asks for one database's password in a modal dialog, putting a wrong-password line first when the
 * call is a retry.
 */
#include "deployment/ui/NssPasswordDialog.h"

#include <QInputDialog>
#include <QLineEdit>

std::optional<QString> NssPasswordDialog::password(const NssDatabase &database, bool retry) {
  QInputDialog dialog(parent_);
  dialog.setObjectName(QStringLiteral("nssPasswordDialog"));
  dialog.setWindowTitle(QStringLiteral("憑證資料庫密碼"));
  dialog.setLabelText(
      (retry ? QStringLiteral("密碼錯誤，請重新輸入。\n") : QString()) +
      QStringLiteral("%1 的憑證資料庫設有密碼，請輸入密碼以安裝或移除憑證：").arg(database.label));
  dialog.setTextEchoMode(QLineEdit::Password);
  dialog.setOkButtonText(QStringLiteral("確定"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  // Cancelling gives no value, while OK on an empty field gives an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}
