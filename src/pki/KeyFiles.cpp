#include "pki/KeyFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <chrono>
#include <thread>

#include "common/FileStore.h"
#include "common/RegexText.h"

namespace {
constexpr int kNameAttempts = 200;  // milliseconds to wait at most for a free name
}

bool KeyFiles::isKeyFileName(const QString &name) {
  static const QRegularExpression pattern(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{17}\\.p8")));
  return pattern.match(name).hasMatch();
}

std::optional<QStringList> KeyFiles::list() {
  const QString folder = FileStore::privateKeyFolder();
  if (!QDir(folder).exists()) return std::nullopt;
  // The iterator takes file types from the directory entries: no stat per file.
  QStringList names;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    if (isKeyFileName(it.fileName())) names.append(it.fileName());
  }
  if (names.isEmpty()) return std::nullopt;
  names.sort();
  QStringList paths;
  paths.reserve(names.size());
  for (const QString &name : names) paths.append(folder + u'/' + name);
  return paths;
}

bool KeyFiles::store(const QString &pem) {
  const QString folder = FileStore::privateKeyFolder();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString path = folder + u'/' +
                         RegexText::currentTime(QStringLiteral("yyyyMMddHHmmssSSS")) +
                         QStringLiteral(".p8");
    if (!QFileInfo::exists(path)) return FileStore::save(path, pem, FileStore::Access::OwnerOnly);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
