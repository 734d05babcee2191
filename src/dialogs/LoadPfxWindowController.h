/*
 * Declares the load sheet and the delegate that receives the opened file, its password and its
 * description. The opener sets the expected values and an optional starting path, then calls
 * windowDidLoad before showing the sheet.
 */
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "dialogs/FileChooser.h"
#include "pki/RSAUtility.h"

class QLineEdit;
class CoreServices;
namespace Ui {
class LoadPfxWindowController;
}

class LoadPfxWindowControllerDelegate {
 public:
  virtual ~LoadPfxWindowControllerDelegate() = default;
  virtual void getLoadPfxWindowData(const QString &pfxFilePath, const QString &pfxFilePwd,
                                    const CertInfo &certInfo) = 0;
};

// The load-certificate sheet: opens a PKCS#12 file and checks it is the expected certificate.
class LoadPfxWindowController : public QDialog {
  Q_OBJECT
 public:
  explicit LoadPfxWindowController(CoreServices &services, QWidget *parent = nullptr);
  ~LoadPfxWindowController() override;

  std::optional<QString> pfxFilePath;
  // This and the next three are what the file is compared with at OK; they are read at that
  // moment, not copied in windowDidLoad.
  std::optional<QString> certHashToCmp;
  std::optional<QString> cnToCmp;
  std::optional<QString> hexSerialToCmp;
  std::optional<QString> issuerToCmp;
  // Not owned; it must stay alive while the sheet can still be confirmed. Null skips the call.
  LoadPfxWindowControllerDelegate *delegate = nullptr;
  FileChooser fileChooser = chooseWithFileDialog;

  QLineEdit *lblPfxFilePath() const;
  QLineEdit *txtPfxFilePwd() const;

  void windowDidLoad();

 public slots:
  void btnBrowseFileOnClick();
  void btnOkOnClick();
  void btnCancelOnClick();

 private:
  CoreServices &services_;
  std::unique_ptr<Ui::LoadPfxWindowController> ui_;
};
