/*
 * Turns a request body into named plain-text values in two steps: parse() splits and checks the
 * form, and decrypt() then takes its result and opens each value with the gateway's private key or
 * the session's AES key. Either step gives up on the whole form at the first bad field.
 */
#include "FormRequest.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace {
std::optional<QString> utf8Text(const std::optional<QByteArray> &bytes) {
  if (!bytes) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}
}  // namespace

std::optional<Params> FormRequest::parse(const QByteArray &body) {
  static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  Params form;
  if (body.isEmpty()) return form;
  for (const QByteArray &pair : body.split('&')) {
    const qsizetype eq = pair.indexOf('=');
    // Refuses a pair without "=" or without a name, so "a=1&" fails on its empty last pair, while
    // "a=" is accepted with an empty value.
    if (eq <= 0) return std::nullopt;
    const QString name = QString::fromLatin1(pair.left(eq));
    if (!plainName.match(name).hasMatch() || form.contains(name)) return std::nullopt;
    // Percent decoding leaves "+" as it is instead of making it a space.
    form.insert(name, QString::fromLatin1(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
  }
  return form;
}

std::optional<Params> FormRequest::decrypt(const Params &form, Mode mode, const PeerCipher &cipher,
                                           const QByteArray &aesKey) {
  Params plain;
  for (auto it = form.cbegin(); it != form.cend(); ++it) {
    if (it.value().isEmpty()) {
      plain.insert(it.key(), QString(""));
      continue;
    }
    const bool publicKey = mode == Mode::PublicKey || it.key() == QLatin1String("osType");
    const auto text = utf8Text(publicKey ? cipher.decryptValue(it.value())
                                         : PeerCipher::decryptAesValue(aesKey, it.value()));
    if (!text) return std::nullopt;
    plain.insert(it.key(), *text);
  }
  return plain;
}
