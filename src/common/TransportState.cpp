/*
 * Keeps an HTTP session and the gateway's public key between requests, and builds either one again
 * only when the setting or file behind it has changed or after reset(). send() runs a request on
 * the kept session and records a failure under the calling thread's id, where takeFailure() picks
 * it up and clears it. One mutex guards the session and the key, a second guards the failure map;
 * where both are held, the first is taken before the second.
 */
#include "common/TransportState.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <QFileInfo>

#include "common/BoundedFile.h"
#include "common/GatewaySettings.h"

namespace {
std::shared_ptr<EVP_PKEY> parsePublicKey(const QString &path) {
  const auto pem = BoundedFile::read(path, BoundedFile::Kind::GatewayKey);
  if (!pem) return nullptr;
  // The BIO reads straight from pem's buffer without copying it, so pem has to outlive the BIO.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem->constData(), int(pem->size())),
                                                BIO_free);
  EVP_PKEY *key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
  if (!key) return nullptr;
  return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// Why no key could be had from the setting.
Failure keyProblem(const std::optional<QString> &path) {
  if (path && QFileInfo(*path).isFile() &&
      QFileInfo(*path).size() > BoundedFile::limit(BoundedFile::Kind::GatewayKey)) {
    return {FailureCause::FileTooLarge, *path};
  }
  return {FailureCause::GatewayKeyMissing, path.value_or(QString())};
}
}  // namespace

TransportState::TransportState(const GatewaySettings &settings, CoreServices &services)
    : settings_(settings), services_(services) {
  HttpSession::initLibraries();
}

TransportState::~TransportState() = default;

std::shared_ptr<HttpSession> TransportState::session() {
  const std::optional<QString> caFile = settings_.caFile();
  std::lock_guard lock(mutex_);
  // New anchors mean a new trust decision: never reuse a connection verified under others.
  if (!session_ || caFile != sessionCaFile_) {
    session_ = std::make_shared<HttpSession>(caFile);
    sessionCaFile_ = caFile;
  }
  return session_;
}

std::optional<QByteArray> TransportState::send(const HttpSession::Request &request) {
  // The shared pointer keeps this session alive to the end of the request, even if reset() or a
  // new CA file replaces the kept one meanwhile.
  const std::shared_ptr<HttpSession> kept = session();
  Failure why;
  // Started on a thread that is already running a request on the kept session, a request gets
  // a connection of its own rather than the kept one, which is in use.
  auto body = kept->runningOnThisThread() ? HttpSession(settings_.caFile()).send(request, &why)
                                          : kept->send(request, &why);
  if (!body) noteFailure(why);
  return body;
}

int64_t TransportState::connectionsOpened() {
  std::lock_guard lock(mutex_);
  return session_ ? session_->connectionsOpened() : 0;
}

EVP_PKEY *TransportState::gatewayPublicKey() {
  const std::optional<QString> path = settings_.publicKeyFile();
  std::optional<KeyOrigin> origin;
  if (path) {
    const QFileInfo info(*path);
    // A missing file counts as size -1, so the key is parsed again once the file appears.
    origin = KeyOrigin{*path, info.lastModified(), info.exists() ? info.size() : -1};
  }
  std::lock_guard lock(mutex_);
  if (origin != keyOrigin_) {
    // A failed parse is remembered too: key_ stays null and is not tried again until the path,
    // time or size differs.
    key_ = origin ? parsePublicKey(origin->path) : nullptr;
    keyOrigin_ = origin;
  }
  ERR_clear_error();
  if (!key_) noteFailure(keyProblem(path));
  // The caller frees what it gets, so it receives a reference of its own beside the one key_
  // holds.
  if (!key_ || EVP_PKEY_up_ref(key_.get()) != 1) return nullptr;
  return key_.get();
}

void TransportState::reset() {
  std::lock_guard lock(mutex_);
  session_.reset();
  sessionCaFile_.reset();
  key_.reset();
  keyOrigin_.reset();
}

void TransportState::noteFailure(const Failure &failure) {
  std::lock_guard lock(failuresMutex_);
  if (failure) {
    failures_[std::this_thread::get_id()] = failure;
  } else {
    failures_.erase(std::this_thread::get_id());
  }
}

Failure TransportState::takeFailure() {
  std::lock_guard lock(failuresMutex_);
  const auto noted = failures_.find(std::this_thread::get_id());
  if (noted == failures_.end()) return {};
  const Failure taken = noted->second;
  failures_.erase(noted);
  return taken;
}
