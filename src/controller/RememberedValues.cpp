/*
 * Stores sign-in values in the user's native settings, opened anew for each call; empty text reads
 * back as no value.
 */
#include "controller/RememberedValues.h"

#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace {
const QString kLastIdno = QStringLiteral("signIn/lastIdno");
// One key per identity number: A123456789 gives pfxFilePath/A123456789.
const QString kPfxFilePath = QStringLiteral("pfxFilePath/%1");

std::unique_ptr<QSettings> settings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("varo"), QStringLiteral("varo"));
}

std::optional<QString> nonEmpty(const QString &text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}
}  // namespace

std::optional<QString> RememberedValues::lastIdno() {
  return nonEmpty(settings()->value(kLastIdno).toString());
}

void RememberedValues::setLastIdno(const QString &idno) {
  settings()->setValue(kLastIdno, idno);
}

std::optional<QString> RememberedValues::pfxFilePath(const QString &idno) {
  if (idno.isEmpty()) return std::nullopt;
  const QString path = settings()->value(kPfxFilePath.arg(idno)).toString();
  // A folder or a vanished file counts as nothing remembered, though the entry stays, so the path
  // works again if the file returns.
  return QFileInfo(path).isFile() ? nonEmpty(path) : std::nullopt;
}

void RememberedValues::setPfxFilePath(const QString &idno, const QString &path) {
  // Empty arguments are ignored, so they cannot overwrite a remembered path.
  if (!idno.isEmpty() && !path.isEmpty()) settings()->setValue(kPfxFilePath.arg(idno), path);
}
