#pragma once

#include <QString>

#include "common/FailureCause.h"

// What is wrong with a gateway base URL before anything is sent to it: not an https:// URL
// with a host, or without the final "/" that operation names are appended to.
class GatewayAddress {
 public:
  static Failure problem(const QString &baseUrl);
};
