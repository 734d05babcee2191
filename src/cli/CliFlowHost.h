#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "cli/CliOutput.h"
#include "flows/FlowHost.h"
#include "flows/UnfinishedIssuance.h"
#include "gateway/VAROLib.h"
#include "pki/IssuedCertificateSaver.h"

// The certificate flows run from the command line: every answer comes from the options, the
// agreement was accepted with them, outcomes are printed and become the exit status.
class CliFlowHost : public FlowHost {
 public:
  struct Options {
    UnfinishedIssuance::Flow flow;
    Identity identity;
    QString pfxPassword;
    std::optional<QString> out;
    std::optional<QString> oldPfx;
    QString oldPassword;
  };
  CliFlowHost(VAROLib &lib, CliOutput &out, Options options)
      : lib_(lib), out_(out), options_(std::move(options)) {}

  int exitCode() const { return exitCode_; }

  void askAgreement(std::function<void(int code)> done) override { done(kConfirmed); }
  void askIdentity(std::function<void(int code, const Identity &)> done) override {
    done(kConfirmed, options_.identity);
  }
  bool readyFor(Step step) override;
  void saveIssued(const QString &b64Cert, const std::optional<QString> &b64PrivateKey,
                  std::function<void(int code, const SavedFile &)> done) override;
  void askOldFile(const QString &cn, const QString &issuer, const QString &serial,
                  std::function<void(int code, const OldFile &)> done) override;
  void progress(const QString &) override {}
  void progressEnded() override {}
  void failed(int32_t code, const std::optional<QString> &errMsg) override;
  void notify(const QString &message, int32_t code) override;
  void issued(const QString &cn, const QString &message, int32_t certId) override;

 private:
  QString defaultPath();
  bool passwordAccepted();
  // The file's lock, taken before the gateway issues anything and held until the outcome.
  bool locked();

  VAROLib &lib_;
  CliOutput &out_;
  Options options_;
  std::optional<QString> path_;
  std::shared_ptr<IssuedCertificateSaver> saver_;
  int exitCode_ = 1;
};
