#pragma once

#include <QByteArray>
#include <QString>

#include "platform/nss/NssDatabase.h"
#include "platform/nss/NssTypes.h"

class SystemLog;

// Imports a PKCS#12 file's key and certificates into a signed-in database: the key and its
// certificate under the certificate's CN as nickname, the chain's CA certificates with no
// trust of their own. A certificate already there with its key (same issuer and serial) is
// left as it is.
class NssPkcs12Import {
 public:
  struct Input {
    QByteArray pfx;      // the file's bytes, read once; the file itself is never written
    QString password;    // the file's password
    QByteArray leafDer;  // the certificate of the file's key
  };

  // The file opened with its password (it is only read); false when it does not open.
  static bool read(const QString &pfxFilePath, const QString &pfxFilePwd, Input *input);
  // Imported or AlreadyPresent; Failed with the reason.
  static NssStatus run(const SystemLog &log, PK11SlotInfo *slot, const Input &input,
                       NssFailure *failure);

 private:
  static bool alreadyPresent(PK11SlotInfo *slot, const QByteArray &leafDer);
  static bool import(const SystemLog &log, PK11SlotInfo *slot, const Input &input,
                     NssFailure *failure);
};
