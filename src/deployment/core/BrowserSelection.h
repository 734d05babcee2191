#pragma once

#include <optional>

#include "common/BrowserInfo.h"

// The default choice of target browsers that the configuration dictates.
class BrowserSelection {
 public:
  // The identifier a configuration name selects; "" for names that select nothing.
  static QString identifierForName(const QString &name);
  // The discovered records with "selected" set: mode "M" and "N" walk every entry of the
  // comma-separated list ("ALL" selects all and ends the walk), any other mode only the
  // first entry that is not "ALL".
  static BrowserInfoList defaultSelected(const std::optional<QString> &mode,
                                         const std::optional<QString> &selectedBrowser,
                                         const std::optional<BrowserInfoList> &discovered);
  // The records whose "selected" is "Y", in their order.
  static BrowserInfoList selectedOnly(const BrowserInfoList &records);
};
