/*
 * Determines the default application for a MIME type by walking the association files from most to
 * least important and taking the first ID that is installed and launchable. Removed associations
 * pile up along the way and are passed on to the fallback over the per-folder caches. Nothing is
 * kept between calls, so each query reads the files again.
 */
#include "platform/MimeAppsList.h"

#include "platform/DesktopEntry.h"
#include "platform/KeyFile.h"
#include "platform/XdgDirs.h"

namespace {
const QString kDefaults = QStringLiteral("Default Applications");
const QString kRemoved = QStringLiteral("Removed Associations");
const QString kCache = QStringLiteral("MIME Cache");

QStringList filesIn(const QString &folder) {
  QStringList out;
  for (const QString &desktop : XdgDirs::currentDesktops()) {
    // For a desktop "gnome" and the folder /etc/xdg this gives /etc/xdg/gnome-mimeapps.list, ahead
    // of /etc/xdg/mimeapps.list.
    out << folder + u'/' + desktop + QStringLiteral("-mimeapps.list");
  }
  out << folder + QStringLiteral("/mimeapps.list");
  return out;
}

// The desktop file IDs a group lists for the type, in order.
QStringList idsOf(const KeyFile &file, const QString &group, const QString &mimeType) {
  QStringList ids;
  // Lists commonly end in ";", which leaves an empty last piece; such pieces are dropped. A
  // missing group or key gives no IDs.
  for (const QString &id : file.string(group, mimeType).value_or(QString()).split(u';')) {
    if (!id.trimmed().isEmpty()) ids << id.trimmed();
  }
  return ids;
}

bool installed(const QString &desktopId) {
  const auto path = DesktopEntry::find(desktopId);
  if (!path) return false;
  const auto entry = DesktopEntry::read(*path);
  // Judges only the entry that find returns; if it is hidden, a launchable one with the same ID in
  // a later folder does not count.
  return entry && entry->isLaunchable();
}

std::optional<QString> firstUsable(const QStringList &ids, const QStringList &removed) {
  for (const QString &id : ids) {
    if (!removed.contains(id) && installed(id)) return id;
  }
  return std::nullopt;
}
}  // namespace

QStringList MimeAppsList::files() {
  QStringList out = filesIn(XdgDirs::configHome());
  for (const QString &folder : XdgDirs::configDirs()) out << filesIn(folder);
  out << filesIn(XdgDirs::dataHome() + QStringLiteral("/applications"));
  for (const QString &folder : XdgDirs::dataDirs())
    out << filesIn(folder + QStringLiteral("/applications"));
  return out;
}

std::optional<QString> MimeAppsList::defaultApplication(const QString &mimeType) {
  QStringList removed;
  for (const QString &path : files()) {
    const auto file = KeyFile::read(path, BoundedFile::Kind::MimeAppsList);
    // The candidate paths are not checked for existence, so an unreadable or absent file is simply
    // passed over.
    if (!file) continue;
    // Added before this file's defaults are looked at, so a removal applies to the same file and
    // to later ones, but cannot undo a choice from an earlier file.
    removed << idsOf(*file, kRemoved, mimeType);
    if (const auto id = firstUsable(idsOf(*file, kDefaults, mimeType), removed)) return id;
  }
  return fromCaches(mimeType, removed);
}

// No file names a default: the system's lists of what each application handles decide.
std::optional<QString> MimeAppsList::fromCaches(const QString &mimeType,
                                                const QStringList &removed) {
  for (const QString &dataDir : XdgDirs::allDataDirs()) {
    const QString applications = dataDir + QStringLiteral("/applications/");
    // Both files of one folder are tried before the next folder, so a cache in a more important
    // folder beats a defaults.list in a less important one.
    for (const auto &[name, group] : {std::pair{QStringLiteral("defaults.list"), kDefaults},
                                      std::pair{QStringLiteral("mimeinfo.cache"), kCache}}) {
      const auto file = KeyFile::read(applications + name, BoundedFile::Kind::MimeAppsList);
      if (!file) continue;
      if (const auto id = firstUsable(idsOf(*file, group, mimeType), removed)) return id;
    }
  }
  return std::nullopt;
}
