/*
 * Draws random texts, hashes and checks passwords with PBKDF2, and makes and checks identity
 * numbers. The random texts and identity numbers get their characters through randomBelow, while
 * salts and hex texts take bytes straight from RAND_bytes. A stored hash carries its own iteration
 * count and salt, so verify needs nothing but that text and the secret.
 */
#include "Secrets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringList>
#include <cstring>

namespace {
constexpr int kIterations = 20000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Leaves out I, O, l, o, 0 and 1, which are easily misread.
constexpr char kAlnum[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
// Two-digit codes of the identity number's leading letter, A to Z.
constexpr int kLetterCodes[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                  22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};

QByteArray pbkdf2(const QString &secret, const QByteArray &salt, int iterations) {
  const QByteArray utf8 = secret.toUtf8();
  QByteArray out(kHashBytes, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()),
                        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                        iterations, EVP_sha256(), kHashBytes,
                        reinterpret_cast<unsigned char *>(out.data())) != 1) {
    return {};
  }
  return out;
}

// The letter must be A to Z, as it indexes the table. For A and 12345678 the code 10 gives 1 + 0 *
// 9 = 1 and the digits, weighted 8 down to 1, give 120; 121 ends in 1, so the check digit is 9.
int checkDigit(QChar letter, const QString &eightDigits) {
  const int code = kLetterCodes[letter.unicode() - 'A'];
  int sum = code / 10 + (code % 10) * 9;
  for (int i = 0; i < 8; ++i) sum += eightDigits[i].digitValue() * (8 - i);
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}
}  // namespace

// The bound must be at least 1. Values from the largest multiple of bound upwards are drawn again,
// because a plain remainder would favour small results: for 10, that is 4294967290 and above.
quint32 Secrets::randomBelow(quint32 bound) {
  quint32 value = 0;
  const quint32 limit = bound ? (0xFFFFFFFFu / bound) * bound : 0;
  do {
    RAND_bytes(reinterpret_cast<unsigned char *>(&value), sizeof value);
  } while (value >= limit);
  return value % bound;
}

QString Secrets::randomText(int length, const char *alphabet) {
  const char *chars = alphabet ? alphabet : kAlnum;
  const quint32 size = quint32(std::strlen(chars));
  QString out;
  for (int i = 0; i < length; ++i) out += QLatin1Char(chars[randomBelow(size)]);
  return out;
}

QString Secrets::randomHex(int bytes) {
  QByteArray raw(bytes, Qt::Uninitialized);
  RAND_bytes(reinterpret_cast<unsigned char *>(raw.data()), bytes);
  return QString::fromLatin1(raw.toHex());
}

QString Secrets::hash(const QString &secret) {
  QByteArray salt(kSaltBytes, Qt::Uninitialized);
  RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes);
  return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
      .arg(kIterations)
      .arg(QString::fromLatin1(salt.toHex()),
           QString::fromLatin1(pbkdf2(secret, salt, kIterations).toHex()));
}

bool Secrets::verify(const QString &secret, const QString &stored) {
  const QStringList parts = stored.split(u'$');
  if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
  // The count comes from the stored text, so hashes made before a change of kIterations still
  // verify.
  const int iterations = parts[1].toInt();
  const QByteArray expected = QByteArray::fromHex(parts[3].toLatin1());
  if (iterations <= 0 || expected.size() != kHashBytes) return false;
  const QByteArray actual = pbkdf2(secret, QByteArray::fromHex(parts[2].toLatin1()), iterations);
  // The size test catches a failed derivation, which returns an empty array; CRYPTO_memcmp takes
  // the same time wherever the bytes differ.
  return actual.size() == kHashBytes &&
         CRYPTO_memcmp(actual.constData(), expected.constData(), kHashBytes) == 0;
}

QString Secrets::identityNumber() {
  const QChar letter(u'A' + char16_t(randomBelow(26)));
  // Gives 10000000 to 29999999: eight digits with a leading 1 or 2.
  const QString digits = QString::number(10000000 + randomBelow(20000000));
  return letter + digits + QString::number(checkDigit(letter, digits));
}

bool Secrets::validIdentityNumber(const QString &id) {
  if (id.size() != 10 || id[0] < u'A' || id[0] > u'Z') return false;
  for (int i = 1; i < 10; ++i) {
    // isDigit also accepts digits of other scripts, so the second test keeps to ASCII.
    if (!id[i].isDigit() || id[i].unicode() > '9') return false;
  }
  return checkDigit(id[0], id.mid(1, 8)) == id[9].digitValue();
}
