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
};

using FileChooser = std::function<std::optional<QString>(QWidget *parent, const FileChoice &)>;

// The desktop's file dialog.
std::optional<QString> chooseWithFileDialog(QWidget *parent, const FileChoice &choice);

// The dialogs' error alert: "錯誤" with the message and the one button "確定", waiting.
void showDialogError(QWidget *parent, const QString &message);
