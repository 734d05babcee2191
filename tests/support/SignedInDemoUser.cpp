/*
 * Drives the client library through login, then through issuing, exporting and activating a
 * certificate, turning the first step that fails into a readable message. signIn() has to succeed
 * first, because issueAndSave() applies under the certificate name it stored.
 */
#include "support/SignedInDemoUser.h"

#include <QFileInfo>
#include <optional>

#include "common/GatewaySettings.h"
#include "gateway/VAROLib.h"
#include "support/DevGatewayProcess.h"

namespace {
std::string failed(const char *step, int rc, const std::optional<QString> &err) {
  return QString("%1: %2 %3").arg(step).arg(rc).arg(err.value_or("")).toStdString();
}
}  // namespace

SignedInDemoUser::SignedInDemoUser(const DevGatewayProcess &gateway, GatewaySettings &settings,
                                   VAROLib &lib)
    : gateway_(gateway), settings_(settings), lib_(lib) {}

std::string SignedInDemoUser::signIn() {
  if (!gateway_.started()) return "the development gateway did not start";
  // The settings must name this gateway before the login, which needs its address and keys.
  gateway_.applySettings(settings_);
  std::optional<QString> err;
  const int rc = lib_.login(gateway_.demoId(), gateway_.demoPassword(), &err);
  if (rc != 0) return failed("login", rc, err);
  cn_ = lib_.getCn().value_or("");
  // A login that succeeds without yielding a name still counts as failed.
  return cn_.isEmpty() ? "login: no certificate name" : "";
}

std::string SignedInDemoUser::issueAndSave(const QString &pfxPath, const QString &password) {
  std::optional<QString> key, cert, err;
  std::optional<CertInfo> record;
  int rc = lib_.applyCert(cn_, &key, &cert, &record, &err);
  if (rc != 0) return failed("applyCert", rc, err);
  rc = lib_.exportCert(*cert, key, pfxPath, password, &err);
  if (rc != 0) return failed("exportCert", rc, err);
  // Stored before the activation, so certId() is set even when that last step fails.
  certId_ = record->value("certId").toInt();
  // Activation takes the folder, not the file: "/tmp/a/b.pfx" passes "/tmp/a".
  rc = lib_.activeCert(certId_, QFileInfo(pfxPath).absolutePath(), &err);
  return rc != 0 ? failed("activeCert", rc, err) : "";
}
