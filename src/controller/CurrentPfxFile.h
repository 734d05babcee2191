#pragma once

#include <QString>
#include <optional>

class QLabel;
class VAROLib;

// The current certificate file: the gateway client holds it, the main window shows it under
// the sign-in fields, and it is remembered for the identity number between runs.
class CurrentPfxFile {
 public:
  CurrentPfxFile(VAROLib &lib, QLabel *label) : lib_(lib), label_(label) {}

  // An empty or missing path keeps the one the gateway client holds.
  void setCurrentPfxFilePath(const std::optional<QString> &path);
  void setCurrentPfxFilePwd(const std::optional<QString> &pwd);
  // The file remembered from an earlier run: made current, not remembered again.
  void restore(const QString &path);
  // The session has ended: no file line is left for the next user (the gateway client has
  // dropped the file already).
  void forget();

 private:
  VAROLib &lib_;
  QLabel *label_;
};
