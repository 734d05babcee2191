#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

class QDialog;
class QWidget;
class SystemLog;

// Dialogs shown window-modally on the main window, each ending in a handler that gets its
// return code: 1 confirmed, 0 cancelled; a handler ignores any other code.
class SheetPresenter : public QObject {
 public:
  using SheetHandler = std::function<void(int returnCode)>;
  static constexpr int kSheetCancelled = 0;
  static constexpr int kSheetConfirmed = 1;

  SheetPresenter(const SystemLog &log, QWidget *window) : log_(log), window_(window) {}

  QWidget *window() const { return window_; }
  // Shows the dialog on the main window; its end calls showWindowEndSheet.
  void beginSheet(QDialog *sheet, SheetHandler handler);
  void showWindowEndSheet(QDialog *sheet, int returnCode, const SheetHandler &handler);

  // A new dialog of one kind in place of the previous one, which goes once its events are done.
  // The arguments come before the dialog's parent, the main window.
  template <typename Dialog, typename... Args>
  Dialog *replaceDialog(QPointer<Dialog> &slot, Args &&...args) {
    if (slot) slot->deleteLater();
    slot = new Dialog(std::forward<Args>(args)..., window_);
    return slot.data();
  }

 private:
  const SystemLog &log_;
  QWidget *window_;
};
