#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "AccountDesk.h"
#include "CertificateDesk.h"
#include "GatewayContext.h"

// The gateway protocol: finds the operation, checks session, mode and parameters, hands the
// decrypted parameters to the desk that serves them and encrypts the reply for the mode.
class GatewayService {
 public:
  struct HttpReply {
    int status = 200;
    QByteArray body;
    QString rtnCode;  // for the request log
  };

  struct Operation;

  explicit GatewayService(GatewayContext &context);

  HttpReply handle(const QString &operation, const std::optional<QString> &sessionId,
                   const QString &contentType, const QByteArray &body);

 private:
  ReplyDocument dispatch(const Operation &op, const Params &params,
                         const std::optional<Session> &session);
  bool endedByAdministrator(const Session &session) const;
  HttpReply encrypt(const ReplyDocument &reply, const std::optional<QByteArray> &aesKey) const;

  GatewayContext &context_;
  AccountDesk account_;
  CertificateDesk certificates_;
};
