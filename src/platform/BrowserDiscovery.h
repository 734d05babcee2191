#pragma once

#include <QStringList>
#include <optional>

#include "common/BrowserInfo.h"

class ApplicationRegistry;

// Finds the installed supported browsers.
class BrowserDiscovery {
 public:
  // Safari, Chrome, Firefox: the order every browser list is built and scanned in.
  static const QStringList &supportedIdentifiers();
  // One record per installed supported browser, without "selected"; none when none is.
  static std::optional<BrowserInfoList> getBrowserInfo(const ApplicationRegistry &registry);
  static std::optional<BrowserInfoList> getBrowserInfo();
};
