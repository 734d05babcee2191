#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/nss/NssPasswordPrompt.h"

// Asks the user, in a modal dialog on the main window, for the password of a browser's
// certificate database that has one.
class NssPasswordDialog : public NssPasswordPrompt {
 public:
  explicit NssPasswordDialog(QWidget *parent) : parent_(parent) {}
  std::optional<QString> password(const NssDatabase &database, bool retry) override;

 private:
  QPointer<QWidget> parent_;
};
