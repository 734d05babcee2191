#include "common/HttpExchange.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QFile>
#include <memory>

#include "common/Codec.h"
#include "common/GatewaySettings.h"
#include "common/SystemLog.h"
#include "common/WaitingHook.h"

namespace {
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTotalTimeoutSeconds = 120;
constexpr int kPollMilliseconds = 20;

struct CurlEasyDeleter {
  void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
struct CurlMultiDeleter {
  void operator()(CURLM *m) const { curl_multi_cleanup(m); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
struct BioDeleter {
  void operator()(BIO *b) const { BIO_free(b); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

void initCurlOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

size_t appendBody(char *data, size_t size, size_t count, void *userdata) {
  auto *body = static_cast<QByteArray *>(userdata);
  body->append(data, static_cast<qsizetype>(size * count));
  return size * count;
}

// Adds the extra trust anchors to the system's store rather than replacing it.
CURLcode addTrustAnchors(CURL *, void *sslCtx, void *userdata) {
  const auto *pem = static_cast<const QByteArray *>(userdata);
  X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslCtx));
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem->constData(), int(pem->size())));
  if (!bio) return CURLE_SSL_CERTPROBLEM;
  while (X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  ERR_clear_error();
  return CURLE_OK;
}

// Runs the transfer through the multi interface so the waiting hook runs every few ms.
bool perform(CURL *easy) {
  CurlMulti multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return false;
  WaitingHook::Scope waiting;
  int running = 1;
  bool ok = true;
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      ok = false;
      break;
    }
    if (running > 0) {
      curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr);
      WaitingHook::call();
    }
  }
  int queued = 0;
  CURLcode result = CURLE_OK;
  while (CURLMsg *msg = curl_multi_info_read(multi.get(), &queued)) {
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  }
  curl_multi_remove_handle(multi.get(), easy);
  return ok && result == CURLE_OK;
}

struct Request {
  QByteArray url;
  QByteArray body;
  bool post = false;
  bool formHeader = true;
};

std::optional<QByteArray> send(const Request &request) {
  initCurlOnce();
  CurlEasy easy(curl_easy_init());
  if (!easy) return std::nullopt;
  QByteArray response;
  QByteArray anchors;
  CURL *h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.constData());
  // The gateway and every download speak HTTPS only; no redirects are followed.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response);
  if (const auto caFile = GatewaySettings::caFile()) {
    QFile file(*caFile);
    if (file.open(QIODevice::ReadOnly)) anchors = file.readAll();
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, addTrustAnchors);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &anchors);
  }
  CurlSlist headers;
  if (request.formHeader) {
    headers.reset(curl_slist_append(
        nullptr, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8"));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  }
  if (request.post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.constData());
  }
  if (!perform(h)) return std::nullopt;
  return response;
}
}  // namespace

QString HttpExchange::formBody(const std::optional<ParamMap> &params) {
  QString out;
  if (!params) return out;
  for (auto it = params->cbegin(); it != params->cend(); ++it) {
    if (!out.isEmpty()) out += u'&';
    out += it.key() + u'=';
    if (!it.value().isEmpty()) out += Codec::urlEncode(it.value());
  }
  return out;
}

int32_t HttpExchange::connect(const QString &url, const QString &method,
                              const std::optional<ParamMap> &params,
                              std::optional<QByteArray> *responseData) {
  const bool post = method == QLatin1String("POST");
  if (!post && method != QLatin1String("GET")) return 1;
  SystemLog::write(QStringLiteral("prepare http param data"));
  const QString body = formBody(params);
  Request request;
  request.post = post;
  request.url = (!post && !body.isEmpty() ? url + u'?' + body : url).toUtf8();
  if (post) request.body = body.toUtf8();
  SystemLog::write(QStringLiteral("set http connection"));
  SystemLog::write(QStringLiteral("set http contentType"));
  SystemLog::write(logLine("HTTP DATA SEND:%@", body));
  SystemLog::write(QStringLiteral("ready to send"));
  auto response = send(request);
  if (!response) return 1;
  SystemLog::write(QStringLiteral("http response text get"));
  if (responseData) *responseData = std::move(*response);
  return 0;
}

std::optional<QByteArray> HttpExchange::fetch(const QString &url) {
  Request request;
  request.url = url.toUtf8();
  request.formHeader = false;
  return send(request);
}
