#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// Choosing a file or folder; the dialogs take one so tests can answer without a window.
struct FileChoice {
  QString title;
  QString startPath;
  bool foldersAllowed = false;
  bool filesAllowed = true;
  QString extension;  // without the dot
  // A place to save to: startPath is the proposed file, the dialog opens in its folder with
  // its name selected and accepts with "儲存". Replacing is asked about by the caller.
  bool saving = false;
};

using FileChooser = std::function<std::optional<QString>(QWidget *parent, const FileChoice &)>;

// The desktop's file dialog.
std::optional<QString> chooseWithFileDialog(QWidget *parent, const FileChoice &choice);

// Before a save replaces an existing file: true when the user chooses to replace it. Says
// that the earlier file, when it holds another certificate, is kept beside it.
bool confirmReplace(QWidget *parent, const QString &path);

// The dialogs' error alert: "錯誤" with the message and the one button "確定", waiting.
void showDialogError(QWidget *parent, const QString &message);
