#pragma once

#include <QString>
#include <cstdint>

// Why an exchange or a file operation failed, beyond its result code. The code stays what the
// gateway and the callers rely on; the cause only adds to the message the user reads.
enum class FailureCause {
  None,
  // Reaching the gateway
  NameNotResolved,
  ConnectionRefused,
  TimedOut,
  ConnectionLost,
  TlsUntrusted,  // subject: the CA file, empty for the system's store
  TlsFailed,
  CaFileMissing,
  CaFileNotPem,
  NotHttpsUrl,
  UrlWithoutFinalSlash,
  ReplyTooLarge,
  HttpStatus,      // subject: the status
  OtherTransport,  // subject: libcurl's code
  NoSessionKey,    // the session ended (or never began): nothing can be sent under it
  RequestNotSent,  // the transport could not start the request; subject: why
  // Reading the gateway's reply
  GatewayKeyMissing,
  WrongGatewayKey,
  ReplyUnreadable,
  // Files
  FileMissing,
  FileTooLarge,  // subject: the file
  NotAFile,
  DiskFull,
  FileSizeLimit,
  SymbolicLink,
  FolderNotWritable,
};

// A cause and what it is about (a file, a host, a number); the subject may be empty.
struct Failure {
  FailureCause cause = FailureCause::None;
  QString subject;

  explicit operator bool() const { return cause != FailureCause::None; }
  bool operator==(const Failure &) const = default;
};
