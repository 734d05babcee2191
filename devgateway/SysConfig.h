#pragma once

#include <QString>
#include <utility>
#include <vector>

class SystemLog;

// The configuration handed out by "getSysCfg": a UTF-8 key=value file in the data folder.
// "@ORIGIN@" in a value stands for this gateway's own https://host:port.
class SysConfig {
 public:
  using Entries = std::vector<std::pair<QString, QString>>;

  static bool writeDefault(const SystemLog &log, const QString &path);
  // Entries in file order; lines that are blank, comments (#) or not key=value are skipped,
  // as are keys that cannot be XML element names.
  static Entries read(const QString &path, const QString &origin);
};
