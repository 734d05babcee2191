// The toolbox's browser look-up lives with the platform layer, which knows the installed
// applications; the toolbox itself stays at the bottom.
#include "common/CommonUtility.h"
#include "platform/BrowserDiscovery.h"

std::optional<BrowserInfoList> CommonUtility::getBrowserInfo() const {
  return BrowserDiscovery::getBrowserInfo();
}
