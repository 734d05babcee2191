#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "common/FailureCause.h"

// Reads a whole file, never more than a limit that fits its kind: a device, a pipe or a huge
// file is refused after at most limit + 1 bytes, and a regular file over the limit before any
// byte is read.
class BoundedFile {
 public:
  enum class Kind {
    CaBundle,      // extra TLS trust anchors, PEM
    GatewayKey,    // the gateway's public key, PEM
    Secret,        // a password, PIN or birthday file (first line)
    Pkcs12,        // a certificate file
    Certificate,   // a certificate, DER or PEM
    KeyFile,       // a private key of an unfinished issuance
    Template,      // a deployment page or its template
    DesktopEntry,  // an XDG desktop entry
    ProfilesIni,   // Firefox's profiles.ini
    MimeAppsList,  // mimeapps.list
    StateFile,     // what the client remembers of the user's certificates
    Document,      // any other whole-file read
  };

  static qint64 limit(Kind kind);
  // The file's bytes, or none with the cause in *why (missing or unreadable, a folder, too
  // large).
  static std::optional<QByteArray> read(const QString &path, Kind kind, Failure *why = nullptr);
};
