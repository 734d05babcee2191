#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

#include "PeerCipher.h"

using Params = QMap<QString, QString>;

// A gateway request's form: parsed strictly, then every value decrypted for its mode.
class FormRequest {
 public:
  enum class Mode { PublicKey, Session };

  // Name to percent-decoded value; none when the body is not a form of plain names, each once.
  static std::optional<Params> parse(const QByteArray &body);
  // "" values stay "" (they travel bare); "osType" is always under the public key. None when
  // a value does not decrypt or is not UTF-8 text.
  static std::optional<Params> decrypt(const Params &form, Mode mode, const PeerCipher &cipher,
                                       const QByteArray &aesKey);
};
