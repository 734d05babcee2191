/*
 * Keeps the gateway client's current file, the path label and the path remembered for the user in
 * step.
 */
#include "controller/CurrentPfxFile.h"

#include <QLabel>

#include "controller/RememberedValues.h"
#include "gateway/VAROLib.h"

void CurrentPfxFile::setCurrentPfxFilePath(const std::optional<QString> &path) {
  if (!path || path->isEmpty()) {
    // Nothing is stored or remembered here; the label is only brought back to the held path.
    label_->setText(lib_.getCurrentPfxFilePath().value_or(QString()));
    return;
  }
  restore(*path);
  RememberedValues::setPfxFilePath(lib_.getUserIdno().value_or(QString()), *path);
}

void CurrentPfxFile::setCurrentPfxFilePwd(const std::optional<QString> &pwd) {
  lib_.setCurrentPfxFilePwd(pwd);
}

void CurrentPfxFile::restore(const QString &path) {
  lib_.setCurrentPfxFilePath(path);
  label_->setText(path);
}

void CurrentPfxFile::forget() {
  label_->clear();
}
