/*
 * Turns parameters or a plain URL into a session request and hands it to the transport, which does
 * the sending. Gateway calls go through connect(), which builds the form text and reduces the
 * outcome to 0 or 1; whole documents share one helper and differ only in header and size limit.
 */
#include "common/HttpExchange.h"

#include "common/Codec.h"
#include "common/CoreServices.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"

namespace {
constexpr long kGatewayTimeoutSeconds = 120;

// Leaves timeoutSeconds at 0, so a large file may take long as long as it keeps arriving.
std::optional<QByteArray> document(TransportState &transport, const QString &url, bool formHeader,
                                   qint64 maxBytes) {
  HttpSession::Request request;
  request.url = url.toUtf8();
  request.formHeader = formHeader;
  request.kind = HttpSession::Kind::Document;
  request.maxBytes = maxBytes;
  return transport.send(request);
}
}  // namespace

QString HttpExchange::formBody(const std::optional<ParamMap> &params) {
  QString out;
  if (!params) return out;
  // QMap iterates in key order, so the pairs come out sorted by name: b="" and a="1" give
  // "a=1&b=". Only values are encoded; names go in as they are.
  for (auto it = params->cbegin(); it != params->cend(); ++it) {
    if (!out.isEmpty()) out += u'&';
    out += it.key() + u'=';
    if (!it.value().isEmpty()) out += Codec::urlEncode(it.value());
  }
  return out;
}

int32_t HttpExchange::connect(TransportState &transport, const QString &url, const QString &method,
                              const std::optional<ParamMap> &params,
                              std::optional<QByteArray> *responseData) {
  const bool post = method == QLatin1String("POST");
  if (!post && method != QLatin1String("GET")) return 1;
  const SystemLog &log = transport.services().log();
  log.write(QStringLiteral("prepare http param data"));
  const QString body = formBody(params);
  HttpSession::Request request;
  request.post = post;
  request.maxBytes = kMaxReplyBytes;
  request.timeoutSeconds = kGatewayTimeoutSeconds;
  // The form text travels in the query for GET and in the body for POST; without parameters a GET
  // keeps its URL unchanged, with no "?".
  request.url = (!post && !body.isEmpty() ? url + u'?' + body : url).toUtf8();
  if (post) request.body = body.toUtf8();
  log.write(QStringLiteral("set http connection"));
  log.write(QStringLiteral("set http contentType"));
  log.write(logLine("HTTP DATA SEND:%@", body));
  log.write(QStringLiteral("ready to send"));
  auto response = transport.send(request);
  // *responseData stays untouched on failure.
  if (!response) return 1;
  log.write(QStringLiteral("http response text get"));
  if (responseData) *responseData = std::move(*response);
  return 0;
}

std::optional<QByteArray> HttpExchange::download(TransportState &transport, const QString &url) {
  return document(transport, url, true, kMaxTemplateBytes);
}

std::optional<QByteArray> HttpExchange::fetch(TransportState &transport, const QString &url) {
  return document(transport, url, false, kMaxPackageBytes);
}
