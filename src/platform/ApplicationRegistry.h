#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class SystemLog;

// The desktop's installed applications, known by the application identifiers the rest of the
// system uses ("com.google.Chrome", ...). Linux: XDG desktop entries.
class ApplicationRegistry {
 public:
  static constexpr const char *kSafari = "com.apple.Safari";
  static constexpr const char *kChrome = "com.google.Chrome";
  static constexpr const char *kFirefox = "org.mozilla.Firefox";

  // The desktop file IDs that stand for an identifier, the preferred one first; none for
  // Safari, which has no Linux build.
  static QStringList desktopIdsFor(const QString &identifier);

  // Absolute path of the installed application's desktop entry; none when not installed.
  std::optional<QString> pathForIdentifier(const QString &identifier) const;
  // What is known of an application path: its display name and short version, each
  // none when unknown (desktop entries carry no version).
  std::optional<QString> displayName(const QString &path) const;
  std::optional<QString> shortVersion(const QString &path) const;
  // Icon of an application path: an icon-theme name or an absolute image path.
  std::optional<QString> iconName(const QString &path) const;
  // The identifier of the default handler of a URL scheme ("https"); "" when it is none of
  // the known identifiers or there is none.
  QString defaultHandler(const QString &scheme) const;
  // Asks the application of the identifier to open the address, without waiting for it and
  // without a shell. False when it is not installed or could not be started.
  bool openUrl(const SystemLog &log, const QString &url, const QString &identifier) const;
};
