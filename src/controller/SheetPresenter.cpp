/*
 * Opens dialogs without blocking: beginSheet returns at once, and the handler runs later from the
 * dialog's finished signal, once its code is logged.
 */
#include "controller/SheetPresenter.h"

#include <QDialog>

#include "common/SystemLog.h"

void SheetPresenter::beginSheet(QDialog *sheet, SheetHandler handler) {
  connect(
      sheet, &QDialog::finished, this,
      [this, sheet, handler = std::move(handler)](int code) {
        // The connection ends with this call, so a reused dialog never runs an earlier handler.
        showWindowEndSheet(sheet, code, handler);
      },
      Qt::SingleShotConnection);
  sheet->setWindowModality(Qt::WindowModal);
  sheet->open();
}

void SheetPresenter::showWindowEndSheet(QDialog *sheet, int returnCode,
                                        const SheetHandler &handler) {
  if (sheet) sheet->hide();
  log_.write(QStringLiteral("showWindow returnCode = %1").arg(returnCode));
  if (handler) handler(returnCode);
}
