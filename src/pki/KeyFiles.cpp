#include "pki/KeyFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <thread>

#include "common/FileStore.h"
#include "common/RegexText.h"
#include "pki/KeyFileSearch.h"
#include "pki/Pkcs12Builder.h"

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
  // Newest first: the key of a certificate just issued is almost always the last one made.
  names.sort();
  std::reverse(names.begin(), names.end());
  QStringList paths;
  paths.reserve(names.size());
  for (const QString &name : names) paths.append(folder + u'/' + name);
  return paths;
}

bool KeyFiles::store(const SystemLog &log, const QString &pem) {
  const QString folder = FileStore::privateKeyFolder();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const QString path = folder + u'/' +
                         RegexText::currentTime(QStringLiteral("yyyyMMddHHmmssSSS")) +
                         QStringLiteral(".p8");
    if (!QFileInfo::exists(path))
      return FileStore::save(log, path, pem, FileStore::Access::OwnerOnly);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

namespace {
// A candidate by its modulus is checked whole: only the certificate's own key may go.
bool holdsKeyOf(const X509 *cert, const QByteArray &pem) {
  const ossl::PKeyPtr key = Pkcs12Builder::readPrivateKey(pem);
  return key && X509_check_private_key(cert, key.get()) == 1;
}
}  // namespace

int KeyFiles::removeKeysOf(const X509 *cert) {
  const auto files = list();
  if (!cert || !files) return 0;
  const KeyFileSearch search(cert);
  int removed = 0;
  for (const QString &file : *files) {
    QByteArray pem;
    if (search.check(file, &pem) != KeyFileSearch::Verdict::Candidate) continue;
    if (holdsKeyOf(cert, pem) && QFile::remove(file)) ++removed;
  }
  return removed;
}
