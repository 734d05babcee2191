#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <memory>

#include "common/BrowserInfo.h"

class QAbstractButton;
class QPushButton;
class QToolButton;
class SystemLog;
namespace Ui {
class DepCertWindowController;
}

// Receives the browsers confirmed in the browser-choice dialog.
class DepCertWindowControllerDelegate {
 public:
  virtual ~DepCertWindowControllerDelegate() = default;
  virtual void getDepCertWindowData(const BrowserInfoList &browsersInfo) = 0;
};

// The browser-choice dialog: one image button per installed supported browser; a bordered
// button is a chosen browser. Mode "M" toggles, "S" keeps one chosen, any other mode ignores
// clicks. Ends with 1 after handing the chosen records to the delegate, 0 when cancelled.
class DepCertWindowController : public QDialog {
  Q_OBJECT
 public:
  explicit DepCertWindowController(const SystemLog &log, QWidget *parent = nullptr);
  ~DepCertWindowController() override;

  QString selectMode() const { return selectMode_; }
  void setSelectMode(const QString &mode) { selectMode_ = mode; }
  BrowserInfoList browsersInfo() const { return browsersInfo_; }
  void setBrowsersInfo(const BrowserInfoList &records) { browsersInfo_ = records; }
  // Not owned: the opener outlives its dialog.
  DepCertWindowControllerDelegate *delegate() const { return delegate_; }
  void setDelegate(DepCertWindowControllerDelegate *delegate) { delegate_ = delegate; }

  QToolButton *imgBtnSafari() const;
  QToolButton *imgBtnChrome() const;
  QToolButton *imgBtnFireFox() const;
  QPushButton *btnOk() const;
  QPushButton *btnCancel() const;
  QMap<QString, QAbstractButton *> browserBtns() const { return browserBtns_; }

  // The selection mark of an image button.
  static bool hasBorder(const QAbstractButton *button);

  // Prepares the buttons from selectMode and browsersInfo, once; runs when first shown.
  void windowDidLoad();
  void doInit();
  void showBrowserImgButton();

 public slots:
  void imgBtnOnClick(QAbstractButton *sender);
  void btnOkOnClick();
  void btnCancelOnClick();

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  static void setBorder(QAbstractButton *button, bool bordered);

  const SystemLog &log_;
  std::unique_ptr<Ui::DepCertWindowController> ui_;
  QString selectMode_;
  BrowserInfoList browsersInfo_;
  QMap<QString, QAbstractButton *> browserBtns_;
  DepCertWindowControllerDelegate *delegate_ = nullptr;
  bool loaded_ = false;
};
