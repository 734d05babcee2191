/*
 * Saves, reads and removes files and finds the user's folders. The save overloads all end in the
 * one taking an optional byte array, which makes the folder, chooses the access mode and leaves
 * the writing to AtomicFile. Reads go through BoundedFile under the Document limit, and readText
 * adds strict UTF-8 decoding. The private key folder is special in two places: makeDir creates it
 * for the owner only, and save makes files directly inside it owner-only whatever access was asked
 * for.
 */
#include "common/FileStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <cerrno>

#include "common/AtomicFile.h"
#include "common/BoundedFile.h"
#include "common/RegexText.h"
#include "common/SystemLog.h"

namespace {
// Trims spaces and tabs at both ends and turns backslashes into slashes. A path of nothing but
// blanks becomes empty, which save and makeDir take as a reason to stop.
QString normalised(const QString &path) {
  QString out = path;
  while (!out.isEmpty() && (out.front() == u' ' || out.front() == u'\t')) out.remove(0, 1);
  while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'\t')) out.chop(1);
  out.replace(u'\\', u'/');
  return out;
}

// Compares the parent folder as a whole: ".zelp/key" under the home folder matches,
// ".zelp/sub/key" does not. cleanPath() resolves ".." first, so a detour such as "x/../.zelp/key"
// matches too.
bool insidePrivateFolder(const QString &path) {
  const QString folder = QDir::cleanPath(FileStore::privateKeyFolder());
  return QDir::cleanPath(QFileInfo(path).absolutePath()) == folder;
}
}  // namespace

QString FileStore::homePath() {
  return QDir::homePath();
}

QString FileStore::desktopPath() {
  QString path = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (path.startsWith(u'~')) path.replace(0, 1, homePath());
  return path;
}

QString FileStore::downloadsPath() {
  QString path = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // writableLocation() returns an empty string when it can't determine the folder.
  if (path.isEmpty()) path = homePath() + QStringLiteral("/Downloads");
  return path;
}

QString FileStore::privateKeyFolder() {
  return homePath() + QStringLiteral("/.zelp");
}

bool FileStore::save(const SystemLog &log, const QString &path,
                     const std::optional<QByteArray> &data, Access access, Failure *why) {
  // Refuses empty data before touching the disk, so an existing file keeps its content. *why isn't
  // set on this path: false may come without a cause.
  if (!data || data->isEmpty()) return false;
  const QString copy = normalised(path);
  if (copy.isEmpty()) return false;
  const QString folder = RegexText::folderOf(copy);
  log.write(logLine("save file to: %@", folder));
  // A bare file name has no folder part: it goes into the current folder.
  if (copy.contains(u'/')) makeDir(folder);
  const bool ownerOnly = access == Access::OwnerOnly || insidePrivateFolder(path);
  // Every step is checked before the rename: a full disk must never replace a good file
  // with a short one.
  const Failure failure = AtomicFile::write(
      path, *data, ownerOnly ? AtomicFile::Mode::OwnerOnly : AtomicFile::Mode::Default);
  if (why) *why = failure;
  // A Failure converts to true when something went wrong, hence the negation.
  return !failure;
}

bool FileStore::save(const SystemLog &log, const QString &path, const QByteArray &data,
                     Access access) {
  return save(log, path, std::optional<QByteArray>(data), access);
}

bool FileStore::save(const SystemLog &log, const QString &path, const QString &text,
                     Access access) {
  return save(log, path, std::optional<QByteArray>(text.toUtf8()), access);
}

std::optional<QString> FileStore::readText(const QString &path) {
  const auto bytes = read(path);
  if (!bytes) return std::nullopt;
  // Stateless: a cut-off character at the end is an error, not silently dropped.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder(*bytes);
  // Bad UTF-8 gives none, just as an unreadable file does; a caller can't tell the two apart.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<QByteArray> FileStore::read(const QString &path) {
  return BoundedFile::read(path, BoundedFile::Kind::Document);
}

void FileStore::remove(const QString &path) {
  const QFileInfo info(path);
  // isDir() follows links. Without the second test, a link to a folder would have the contents of
  // its target deleted; this way only the link goes.
  if (info.isDir() && !info.isSymLink()) {
    QDir(path).removeRecursively();
  } else {
    QFile::remove(path);
  }
}

void FileStore::removeMatching(const QString &folder, const QString &pattern) {
  const QDir dir(folder);
  // Hidden adds dot files and System adds broken links, which Qt leaves out otherwise. The list is
  // complete before the first removal, so deleting doesn't disturb the walk.
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  for (const QFileInfo &entry : entries) {
    // Also skips links to folders, since isDir() follows them.
    if (entry.isDir()) continue;
    if (RegexText::match(entry.fileName(), pattern)) remove(folder + u'/' + entry.fileName());
  }
}

void FileStore::makeDir(const QString &folder) {
  const QString path = normalised(folder);
  if (path.isEmpty()) return;
  // Cleaning both sides lets a trailing slash still match. mkdir() has no effect on a folder that
  // already exists, so the chmod() after it is what brings an older one to 0700.
  if (QDir::cleanPath(path) == QDir::cleanPath(privateKeyFolder())) {
    // Holds unencrypted keys: created owner-only, never briefly open to others.
    QDir().mkpath(RegexText::folderOf(QDir::cleanPath(path)));
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    ::chmod(QFile::encodeName(path).constData(), 0700);
    return;
  }
  QDir().mkpath(path);
}
