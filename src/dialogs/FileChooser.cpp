/*
 * Provides the file dialog, the replace question and the error alert that the certificate sheets
 * share. chooseWithFileDialog turns a FileChoice into dialog settings, with saving taking
 * precedence over the file and folder flags, and returns one path or nothing. The other two
 * functions show a message box and wait; none of them touches the file itself.
 */
#include "dialogs/FileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Certificate files come as .pfx or as .p12; both hold the same PKCS#12 contents.
QString nameFilterFor(const QString &extension) {
  if (extension == QStringLiteral("pfx")) return QStringLiteral("憑證檔 (*.pfx *.p12)");
  return QStringLiteral("*.%1").arg(extension);
}

// The proposed file's folder, or the nearest one above it that exists: never the process's
// working folder, where a dialog would otherwise fall back.
QString startFolderOf(const QString &path) {
  QDir folder = QFileInfo(path).absoluteDir();
  while (!folder.exists() && !folder.isRoot()) {
    if (!folder.cdUp()) break;
  }
  return folder.exists() ? folder.absolutePath() : QDir::homePath();
}

void prepareForSaving(QFileDialog &dialog, const FileChoice &choice) {
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::Accept, QStringLiteral("儲存"));
  dialog.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
  // The save dialog asks when it writes, also for a path typed into its field.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!choice.extension.isEmpty()) dialog.setNameFilter(nameFilterFor(choice.extension));
  dialog.setDirectory(startFolderOf(choice.startPath));
  // Only the bare name is given, so it is taken within the folder set on the line before; that
  // order matters.
  dialog.selectFile(QFileInfo(choice.startPath).fileName());
}
}  // namespace

std::optional<QString> chooseWithFileDialog(QWidget *parent, const FileChoice &choice) {
  QFileDialog dialog(parent, choice.title, choice.startPath);
  // Qt's own dialog is used in place of the desktop's, so the labels and options set here apply to
  // it.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (choice.saving) {
    prepareForSaving(dialog, choice);
  } else if (choice.filesAllowed) {
    // AnyFile is the mode that does not insist on an existing file, so with folders allowed the
    // result may be a folder, a file or a name that does not exist yet; callers have to check
    // which.
    dialog.setFileMode(choice.foldersAllowed ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!choice.extension.isEmpty()) {
      dialog.setNameFilter(nameFilterFor(choice.extension));
    }
  } else {
    // With files not allowed only a folder can be picked, and the extension is not used.
    dialog.setFileMode(QFileDialog::Directory);
  }
  // No value means cancelled or nothing selected; callers then leave their state as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

bool confirmReplace(QWidget *parent, const QString &path) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  // The serial's placeholder goes before the last dot: "a.b.pfx" becomes "a.b.<原憑證序號>.pfx". A name
  // with no dot (-1) or only a leading one (0), such as ".pfx", gets it at the end.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString kept = dot > 0 ? name.left(dot) + QStringLiteral(".<原憑證序號>") + name.mid(dot)
                               : name + QStringLiteral(".<原憑證序號>");
  QMessageBox box(parent);
  box.setIcon(QMessageBox::Question);
  box.setWindowTitle(QStringLiteral("檔案已存在"));
  box.setText(QStringLiteral("「%1」已經存在，要取代它嗎？").arg(name));
  // Both values go in with one arg call, so a percent sign in the file name is not taken for a
  // placeholder.
  box.setInformativeText(
      QStringLiteral("原有的檔案若是另一張憑證，會以「%1」的名稱保留在同一資料夾（%2）。")
          .arg(kept, QDir::toNativeSeparators(file.absolutePath())));
  QPushButton *replace = box.addButton(QStringLiteral("取代"), QMessageBox::AcceptRole);
  QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  // Enter and Escape both lead to cancel, so replacing takes a deliberate press.
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  return box.clickedButton() == replace;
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
