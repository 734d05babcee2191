#include "common/GatewayAddress.h"

#include <QUrl>

Failure GatewayAddress::problem(const QString &baseUrl) {
  const QUrl url(baseUrl, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    return {FailureCause::NotHttpsUrl, baseUrl};
  }
  if (!baseUrl.endsWith(u'/')) return {FailureCause::UrlWithoutFinalSlash, baseUrl};
  return {};
}
