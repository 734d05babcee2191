#include "dialogs/FileChooser.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Certificate files come as .pfx or as .p12; both hold the same PKCS#12 contents.
QString nameFilterFor(const QString &extension) {
  if (extension == QStringLiteral("pfx")) return QStringLiteral("憑證檔 (*.pfx *.p12)");
  return QStringLiteral("*.%1").arg(extension);
}
}  // namespace

std::optional<QString> chooseWithFileDialog(QWidget *parent, const FileChoice &choice) {
  QFileDialog dialog(parent, choice.title, choice.startPath);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (choice.filesAllowed) {
    dialog.setFileMode(choice.foldersAllowed ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!choice.extension.isEmpty()) {
      dialog.setNameFilter(nameFilterFor(choice.extension));
    }
  } else {
    dialog.setFileMode(QFileDialog::Directory);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void showDialogError(QWidget *parent, const QString &message) {
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Warning);
  box.setWindowTitle(QStringLiteral("錯誤"));
  box.setText(QStringLiteral("錯誤"));
  box.setInformativeText(message);
  box.addButton(QStringLiteral("確定"), QMessageBox::AcceptRole);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}
