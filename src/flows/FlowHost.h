#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "pki/RSAUtility.h"

class IssuedCertificateSaver;

// What the certificate flows need from whoever runs them: what only a person can give, and
// where progress and outcomes go. The desktop answers with sheets, the command line from its
// options. An answer is a sheet code: kCancelled, kConfirmed, or anything else (the flow then
// stays where it is).
class FlowHost {
 public:
  static constexpr int kCancelled = 0;
  static constexpr int kConfirmed = 1;

  struct Identity {
    QString id;
    QString pin;
    QString birthday;
  };
  struct SavedFile {
    QString folder;
    QString path;
    // The save, still holding the file's lock: the flow hands it the activation's outcome.
    std::shared_ptr<IssuedCertificateSaver> saver;
  };
  struct OldFile {
    QString path;
    QString password;
  };
  // Steps before which a host may still refuse (a command line checks its options there).
  enum class Step { Apply, RenewWithOldFile, Renew };

  virtual ~FlowHost() = default;

  virtual void askAgreement(std::function<void(int code)> done) = 0;
  virtual void askIdentity(std::function<void(int code, const Identity &)> done) = 0;
  // The gateway found the typed identity data wrong and another try is allowed: a host that
  // can ask again shows the message with what was typed (the PIN aside), answers like
  // askIdentity and returns true; one that cannot returns false and the flow ends there.
  virtual bool askIdentityAgain(const QString & /*message*/, const Identity & /*typed*/,
                                std::function<void(int code, const Identity &)> /*done*/) {
    return false;
  }
  // Stores the issued certificate where and under the password the person chooses; where it
  // went comes back with a confirmation.
  virtual void saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                          std::function<void(int code, const SavedFile &)> done) = 0;
  // The certificate file to renew, checked against the gateway's issuer and serial.
  virtual void askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                          std::function<void(int code, const OldFile &)> done) = 0;
  virtual bool readyFor(Step) { return true; }

  virtual void progress(const QString &prompt) = 0;
  virtual void progressEnded() = 0;
  // A gateway failure: its message when it sent one, else the code's text.
  virtual void failed(int32_t code, const std::optional<QString> &errMsg) = 0;
  // A failure or a note of the flow's own, with the code it ends with (0: none).
  virtual void notify(const QString &message, int32_t code = 0) = 0;
  // The certificate is active; the message says so.
  virtual void issued(const QString &cn, const QString &message, int32_t certId) = 0;
  // A renewed certificate was saved to path and activated, before it is announced.
  virtual void renewed(const QString & /*path*/) {}
  // The function status may have changed (after an application or an activation).
  virtual void statusChanged() {}
  // After an application or renewal that reached its activation, successful or not.
  virtual void activationEnded(const QString &) {}
};
