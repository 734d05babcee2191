#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

// Dialogs shown window-modally on the main window, each ending in a handler that gets its
// return code: 1 confirmed, 0 cancelled; a handler ignores any other code.
class SheetPresenter : public QObject {
 public:
  using SheetHandler = std::function<void(int returnCode)>;
  static constexpr int kSheetCancelled = 0;
  static constexpr int kSheetConfirmed = 1;

  explicit SheetPresenter(QWidget *window) : window_(window) {}

  QWidget *window() const { return window_; }
  // Shows the dialog on the main window; its end calls showWindowEndSheet.
  void beginSheet(QDialog *sheet, SheetHandler handler);
  void showWindowEndSheet(QDialog *sheet, int returnCode, const SheetHandler &handler);

  // A new dialog of one kind in place of the previous one, which goes once its events are done.
  template <typename Dialog>
  Dialog *replaceDialog(QPointer<Dialog> &slot) {
    if (slot) slot->deleteLater();
    slot = new Dialog(window_);
    return slot.data();
  }

 private:
  QWidget *window_;
};
