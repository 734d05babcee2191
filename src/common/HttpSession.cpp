#include "common/HttpSession.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "common/BoundedFile.h"
#include "common/CurlLibrary.h"

namespace {
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;  // a transfer slower than 1 KiB/s for this long is abandoned
constexpr long kStallBytesPerSecond = 1024;
constexpr long kMaxRedirects = 5;
constexpr int kPollMilliseconds = 20;
constexpr char kUserAgent[] = "VARO/" VARO_VERSION " (Linux)";

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T *p) const {
    Free(p);
  }
};
// libcurl's objects go back through the opened library.
template <auto Member>
struct CurlFree {
  template <typename T>
  void operator()(T *p) const {
    (CurlLibrary::get()->*Member)(p);
  }
};
using CurlEasy = std::unique_ptr<CURL, CurlFree<&CurlLibrary::easy_cleanup>>;
using CurlMulti = std::unique_ptr<CURLM, CurlFree<&CurlLibrary::multi_cleanup>>;
using CurlShare = std::unique_ptr<CURLSH, CurlFree<&CurlLibrary::share_cleanup>>;
using CurlSlist = std::unique_ptr<curl_slist, CurlFree<&CurlLibrary::slist_free_all>>;
using CurlUrl = std::unique_ptr<CURLU, CurlFree<&CurlLibrary::url_cleanup>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO_free>>;
using Store = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;

// The system's trust store plus the extra anchors, parsed once for the session. An extra
// file that cannot be used is the session's problem: no request goes out without it.
Store buildTrustStore(const std::optional<QString> &caFile, Failure *problem) {
  Store store(X509_STORE_new());
  if (!store) return store;
  X509_STORE_set_default_paths(store.get());
  if (caFile) {
    Failure readProblem;
    const auto pem = BoundedFile::read(*caFile, BoundedFile::Kind::CaBundle, &readProblem);
    if (!pem) {
      *problem = readProblem.cause == FailureCause::FileTooLarge
                     ? readProblem
                     : Failure{FailureCause::CaFileMissing, *caFile};
    }
    Bio bio(pem ? BIO_new_mem_buf(pem->constData(), int(pem->size())) : nullptr);
    int added = 0;
    while (bio) {
      X509 *cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
      if (!cert) break;
      if (X509_STORE_add_cert(store.get(), cert) == 1) ++added;
      X509_free(cert);
    }
    if (pem && added == 0) *problem = Failure{FailureCause::CaFileNotPem, *caFile};
  }
  ERR_clear_error();
  return store;
}

// The host of a URL for a message (never its path: a session URL carries the session).
QString hostOf(const CurlLibrary &curl, const QByteArray &url) {
  const CurlUrl parsed(curl.url());
  QString host;
  char *part = nullptr;
  if (parsed && curl.url_set(parsed.get(), CURLUPART_URL, url.constData(), 0) == CURLUE_OK &&
      curl.url_get(parsed.get(), CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = QString::fromUtf8(part);
  }
  curl.free(part);
  return host;
}

Failure classify(const CurlLibrary &curl, CURLcode code, const QByteArray &url,
                 const std::optional<QString> &caFile) {
  const QString host = hostOf(curl, url);
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {FailureCause::NameNotResolved, host};
    case CURLE_COULDNT_CONNECT:
      return {FailureCause::ConnectionRefused, host};
    case CURLE_OPERATION_TIMEDOUT:
      return {FailureCause::TimedOut, host};
    case CURLE_PEER_FAILED_VERIFICATION:
      return {FailureCause::TlsUntrusted, caFile.value_or(QString())};
    case CURLE_SSL_CACERT_BADFILE:
      return {FailureCause::CaFileMissing, caFile.value_or(QString())};
    case CURLE_SSL_CONNECT_ERROR:
      return {FailureCause::TlsFailed, host};
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return {FailureCause::NotHttpsUrl, QString::fromUtf8(url)};
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
      return {FailureCause::ReplyTooLarge, QString()};
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return {FailureCause::ConnectionLost, host};
    default:
      return {FailureCause::OtherTransport, QString::number(int(code))};
  }
}

// Every new TLS connection verifies against the session's store instead of reloading files.
CURLcode useTrustStore(CURL *, void *sslCtx, void *userdata) {
  auto *store = static_cast<X509_STORE *>(userdata);
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  CurlLibrary::get()->ssl_ctx_set1_cert_store(static_cast<SSL_CTX *>(sslCtx), store);
  return CURLE_OK;
}

struct Sink {
  QByteArray body;
  qint64 maxBytes = 0;
};

size_t appendBody(char *data, size_t size, size_t count, void *userdata) {
  auto *sink = static_cast<Sink *>(userdata);
  const qint64 n = qint64(size * count);
  // Too long: stop the transfer now rather than hold the whole body.
  if (sink->maxBytes > 0 && sink->body.size() + n > sink->maxBytes) return 0;
  sink->body.append(data, qsizetype(n));
  return size * count;
}

// Clears the request's marker of a running exchange on every path.
class OwnerMark {
 public:
  explicit OwnerMark(std::atomic<std::thread::id> *owner) : owner_(owner) {
    owner_->store(std::this_thread::get_id());
  }
  ~OwnerMark() { owner_->store(std::thread::id()); }
  OwnerMark(const OwnerMark &) = delete;
  OwnerMark &operator=(const OwnerMark &) = delete;

 private:
  std::atomic<std::thread::id> *owner_;
};

// What every request of the session has in common: HTTPS only, the trust store and the TLS
// floor, the shared cookies and TLS session, the time-outs.
void setSessionOptions(const CurlLibrary &curl, CURL *h, CURLSH *share, X509_STORE *store) {
  curl.easy_setopt(h, CURLOPT_SHARE, share);
  curl.easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the cookie engine on, reading no file
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl.easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // The floor is ours, whatever the system's OpenSSL configuration allows.
  curl.easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl.easy_setopt(h, CURLOPT_CAINFO, nullptr);
  curl.easy_setopt(h, CURLOPT_CAPATH, nullptr);
  curl.easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, useTrustStore);
  curl.easy_setopt(h, CURLOPT_SSL_CTX_DATA, store);
  curl.easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, appendBody);
}

void setRequestOptions(const CurlLibrary &curl, CURL *h, const HttpSession::Request &request,
                       void *sink) {
  const bool document = request.kind == HttpSession::Kind::Document;
  curl.easy_setopt(h, CURLOPT_WRITEDATA, sink);
  curl.easy_setopt(h, CURLOPT_URL, request.url.constData());
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, document ? 1L : 0L);
  curl.easy_setopt(h, CURLOPT_TIMEOUT, request.timeoutSeconds);
  // A document may take long to arrive but must keep arriving; a gateway reply has its time-out.
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, document ? kStallBytesPerSecond : 0L);
  curl.easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
  if (request.post) {
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
    curl.easy_setopt(h, CURLOPT_COPYPOSTFIELDS, request.body.constData());
  } else {
    curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
}

void note(Failure *why, const Failure &failure) {
  if (why) *why = failure;
}
}  // namespace

// Each request gets a handle of its own: libcurl counts per handle the kept connections it
// found closed and retried, and never clears that count, so one handle for a whole session
// stopped reconnecting after the fifth connection the gateway had closed while idle. What must
// outlive a request lives beside the handles.
struct HttpSession::Handles {
  const CurlLibrary *curl = CurlLibrary::get();
  Store store;
  CurlShare share;  // the cookies (in memory, never written) and the TLS session
  CurlMulti multi;  // the kept connection; goes before the share it may still use
};

void HttpSession::initLibraries() {
  // Only the base and the exit clean-up's place: error strings and the configuration file
  // (2 MB of a window that has not sent anything) wait for the first session's libcurl.
  OPENSSL_init_crypto(0, nullptr);
}

HttpSession::HttpSession(const std::optional<QString> &caFile)
    : handles_(std::make_unique<Handles>()), caFile_(caFile) {
  initLibraries();
  if (!handles_->curl) {
    storeProblem_ = {FailureCause::RequestNotSent, QStringLiteral("libcurl")};
    return;
  }
  const CurlLibrary &curl = *handles_->curl;
  handles_->store = buildTrustStore(caFile, &storeProblem_);
  // Used by one request at a time (the session's lock), so without lock functions of its own.
  handles_->share.reset(curl.share_init());
  if (handles_->share) {
    curl.share_setopt(handles_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl.share_setopt(handles_->share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  handles_->multi.reset(curl.multi_init());
}

HttpSession::~HttpSession() = default;

std::optional<QByteArray> HttpSession::send(const Request &request, Failure *why) {
  // A request started on this thread while one runs (from inside its own callbacks) would
  // corrupt it.
  if (runningOnThisThread()) {
    note(why, {FailureCause::RequestNotSent, QStringLiteral("nested")});
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  OwnerMark mark(&owner_);
  if (storeProblem_) {
    note(why, storeProblem_);
    return std::nullopt;
  }
  return run(request, why);
}

void *HttpSession::newHandle(const Request &request, void *sink) const {
  if (!handles_->share || !handles_->multi || !handles_->store) return nullptr;
  const CurlLibrary &curl = *handles_->curl;
  CURL *h = curl.easy_init();
  if (!h) return nullptr;
  setSessionOptions(curl, h, handles_->share.get(), handles_->store.get());
  setRequestOptions(curl, h, request, sink);
  return h;
}

std::optional<QByteArray> HttpSession::run(const Request &request, Failure *why) {
  Sink sink;
  sink.maxBytes = request.maxBytes;
  const CurlEasy easy(static_cast<CURL *>(newHandle(request, &sink)));
  if (!easy) {
    note(why, {FailureCause::RequestNotSent, QStringLiteral("handle")});
    return std::nullopt;
  }
  CURL *h = easy.get();
  CURLM *multi = handles_->multi.get();
  const CurlLibrary &curl = *handles_->curl;  // configured: the library is there
  // Only the headers the gateway expects: no "Accept", and no "Expect" round trip before a body.
  curl_slist *list = curl.slist_append(nullptr, "Accept:");
  if (list) list = curl.slist_append(list, "Expect:");
  if (list && request.formHeader)
    list =
        curl.slist_append(list, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8");
  CurlSlist headers(list);
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (!headers || curl.multi_add_handle(multi, h) != CURLM_OK) {
    note(why, {FailureCause::RequestNotSent, QStringLiteral("multi")});
    return std::nullopt;
  }

  int running = 1;
  bool ok = true;
  while (running > 0) {
    if (curl.multi_perform(multi, &running) != CURLM_OK) {
      ok = false;
      break;
    }
    if (running > 0) curl.multi_poll(multi, nullptr, 0, kPollMilliseconds, nullptr);
  }
  CURLcode result = CURLE_OK;
  int queued = 0;
  while (CURLMsg *msg = curl.multi_info_read(multi, &queued)) {
    if (msg->msg == CURLMSG_DONE) result = msg->data.result;
  }
  curl.multi_remove_handle(multi, h);

  long opened = 0;
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_NUM_CONNECTS, &opened);
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  connections_ += opened;
  if (!ok || result != CURLE_OK) {
    note(why, ok ? classify(curl, result, request.url, caFile_)
                 : Failure{FailureCause::OtherTransport, QStringLiteral("multi")});
    return std::nullopt;
  }
  if (request.kind == Kind::Document && (status < 200 || status > 299)) {
    note(why, {FailureCause::HttpStatus, QString::number(status)});
    return std::nullopt;
  }
  return std::move(sink.body);
}
