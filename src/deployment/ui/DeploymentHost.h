#pragma once

#include <QString>
#include <functional>

#include "ui/WaitingAlert.h"

class QDialog;
class QWidget;
class VAROLib;

// What the deployment flows need from the application controller.
class DeploymentHost {
 public:
  using SheetHandler = std::function<void(int returnCode)>;
  // The certificate file the load dialog opened.
  struct LoadedFile {
    QString path;
    QString password;
  };
  // Return code (1 loaded, 0 cancelled) and, on 1, the file.
  using LoadHandler = std::function<void(int returnCode, const LoadedFile &loaded)>;

  virtual ~DeploymentHost() = default;

  // The shared gateway client.
  virtual VAROLib &getVAROlib() = 0;
  // The main window: the parent of every sheet.
  virtual QWidget *mainWindow() = 0;
  // Shows the dialog window-modally on the main window; when it ends, the controller's
  // sheet-ending routine calls the handler with its return code.
  virtual void beginSheet(QDialog *sheet, SheetHandler handler) = 0;
  // An alert that returns when the user has dismissed it.
  virtual void doAlert(const QString &message) = 0;
  // A question before something is taken away: true when the user presses goOn.
  virtual bool doConfirm(const QString &message, const QString &goOn) {
    WaitingAlert alert(QStringLiteral("確認"), message);
    alert.addButtonWithTitle(goOn);
    alert.addButtonWithTitle(QStringLiteral("取消"));
    return alert.runModalSheetForWindow(mainWindow()) == WaitingAlert::kFirstButton;
  }
  // The certificate went into (true) or out of (false) the browsers: what the window shows
  // of it follows.
  virtual void browsersChanged(bool /*installed*/) {}
  // Opens the load-certificate dialog with the expected values ("" = not compared) and
  // continues with its result.
  virtual void showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                                 const QString &hexSerialToCmp, const QString &certHashToCmp,
                                 LoadHandler handler) = 0;
};
