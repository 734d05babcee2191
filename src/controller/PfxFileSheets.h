#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "controller/SheetPresenter.h"
#include "dialogs/ChgPfxPwdWindowController.h"
#include "dialogs/LoadPfxWindowController.h"

class AlertPresenter;
class CurrentPfxFile;
class VAROLib;

// The certificate-file dialogs as sheets: loading a file, checked against what is expected,
// and changing a file's password. The file they end with becomes the current one.
class PfxFileSheets : public LoadPfxWindowControllerDelegate,
                      public ChgPfxPwdWindowControllerDelegate {
 public:
  struct LoadedPfx {
    QString path;
    QString password;
    CertInfo certInfo;
  };
  // On kSheetConfirmed, the file that was loaded; else an empty one.
  using LoadHandler = std::function<void(int returnCode, const LoadedPfx &loaded)>;

  PfxFileSheets(VAROLib &lib, SheetPresenter &sheets, CurrentPfxFile &current,
                AlertPresenter &alerts)
      : lib_(lib), sheets_(sheets), current_(current), alerts_(alerts) {}

  // "" for a value that is not compared.
  void showLoadPfxWindow(const QString &cnToCmp, const QString &issuerToCmp,
                         const QString &hexSerialToCmp, const QString &certHashToCmp,
                         LoadHandler handler);
  void showChgPfxPwdWindow(SheetPresenter::SheetHandler handler);
  // The password change, its outcome told in an alert.
  void doChangePfxPwd();
  // The one of these dialogs that shows, if any.
  QDialog *currentSheet() const;

  void getLoadPfxWindowData(const QString &pfxFilePath, const QString &pfxFilePwd,
                            const CertInfo &certInfo) override;
  void getChgPfxPwdWindowData(const QString &pfxFilePath, const QString &pfxFilePwd) override;

 private:
  VAROLib &lib_;
  SheetPresenter &sheets_;
  CurrentPfxFile &current_;
  AlertPresenter &alerts_;
  QPointer<LoadPfxWindowController> loadPfxFileController_;
  QPointer<ChgPfxPwdWindowController> chgPfxPwdController_;
  // What the open load dialog answered; handed to its handler when it ends.
  std::optional<LoadedPfx> loaded_;
};
