#pragma once

#include <QMap>
#include <QString>
#include <optional>

// Turns the configuration reply into the configuration map with the local values, and derives
// the user's default certificate file path from the two path templates.
class SysCfgBuilder {
 public:
  using Map = QMap<QString, QString>;

  // None when the reply is unreadable or refused.
  static std::optional<Map> fromReply(const std::optional<QString> &xml);
  // None when either template is absent.
  static std::optional<QString> defaultPfxPath(const Map &cfg, const QString &userIdno,
                                               const QString &cn);
};
