/*
 * Gives the tests a gateway client, fresh users, and certificate requests and signatures made with
 * openssl. A test adds a user, signs in and then posts operations; signIn() stores the session
 * values in lib_, and later aes() calls depend on them. Both posting methods end in decode(), so a
 * refused or unreadable reply comes back as a value to inspect. The openssl helpers work in a
 * folder the caller supplies and leave their randomly named files there.
 */
#include "GatewayTestClient.h"

#include <QFile>
#include <QUuid>
#include <atomic>

#include "common/XmlReply.h"
#include "support/DevGatewayProcess.h"
#include "support/OpensslCli.h"

namespace {
GatewayReply decode(int transport, const std::optional<QString> &xml) {
  GatewayReply reply;
  reply.transport = transport;
  reply.xml = xml;
  XmlDocPtr doc = XmlReply::parse(xml);
  if (!doc) return reply;
  reply.root = XmlReply::nodeToMap(XmlReply::firstNode(doc.get(), "//Root"))
                   .value_or(QMap<QString, QString>());
  reply.certInfo = XmlReply::nodeToMap(XmlReply::firstNode(doc.get(), "//Root/certInfo"))
                       .value_or(QMap<QString, QString>());
  return reply;
}

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

GatewayReply GatewayTestClient::pub(const QString &op, const ParamMap &params) const {
  std::optional<QString> out;
  const int code = lib_.httpPubKeyEncPost(op, params, &out);
  return decode(code, out);
}

GatewayReply GatewayTestClient::aes(const QString &op, const ParamMap &params) const {
  std::optional<QString> out;
  const int code = lib_.httpAesEncPost(op, params, &out);
  return decode(code, out);
}

GatewayReply GatewayTestClient::signIn(const QString &id, const QString &pwd) {
  GatewayReply reply = pub("doLogin", {{"id", id}, {"pwd", pwd}});
  // A refused sign-in leaves lib_ untouched, so no half-set session can arise.
  if (reply.code() == "0") {
    lib_.setUserIdno(id);
    lib_.setAesKey(reply.root.value("aeskey"));
    lib_.setSessionId(reply.root.value("sessionId"));
    lib_.setCn(reply.root.value("cn"));
  }
  return reply;
}

// The last digit brings the weighted sum to a multiple of ten. Seed 1 gives B and 10007919: code
// 11 counts 1 + 1 * 9 = 10, the digits add 74, and 84 needs a 6, hence B100079196. The seed must
// not be negative, as it indexes the table.
QString validIdentityNumber(int seed) {
  static const int codes[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
  const int letter = seed % 26;
  // The product is 64-bit because a seed near a million times 7919 overflows int. The remainder
  // keeps the number at eight digits, starting with 1 or 2.
  const QString digits = QString::number(10000000 + (qint64(seed) * 7919) % 20000000);
  int sum = codes[letter] / 10 + (codes[letter] % 10) * 9;
  for (int i = 0; i < 8; ++i) sum += digits[i].digitValue() * (8 - i);
  return QChar(u'A' + letter) + digits + QString::number(sum % 10 == 0 ? 0 : 10 - sum % 10);
}

std::optional<TestUser> addUser(const DevGatewayProcess &gateway) {
  // The random start makes a clash with users left by an earlier run unlikely; the atomic counter
  // keeps users of one run apart.
  static std::atomic<int> next{int(QUuid::createUuid().data1 % 1000000)};
  const int seed = next++;
  TestUser user{validIdentityNumber(seed), QStringLiteral("Pw-%1-中文").arg(seed),
                QString::number(100000 + seed % 900000), "19850214"};
  const QString secrets =
      writeFile(gateway.dataDir() + QStringLiteral("/../secrets-%1.txt").arg(seed),
                (user.password + "\n" + user.pin + "\n").toUtf8());
  const int rc = gateway.admin(
      {"add-user", "--id", user.id, "--birthday", user.birthday, "--secrets-file", secrets});
  // Removed before rc is examined, so the secrets do not stay on disk when the command fails.
  QFile::remove(secrets);
  if (rc != 0) return std::nullopt;
  return user;
}

TestRequest makeRequest(const QString &folder, const QString &cn) {
  const QString tag = QUuid::createUuid().toString(QUuid::Id128);
  TestRequest out{{}, folder + "/" + tag + ".key"};
  const QString pem = folder + "/" + tag + ".csr";
  runOpenssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", out.keyFile, "-subj",
              "/CN=" + cn, "-out", pem});
  QStringList lines = QString::fromLatin1(readAll(pem)).split(u'\n', Qt::SkipEmptyParts);
  // Drops the BEGIN and END lines. If openssl wrote nothing there are no lines, and csr stays
  // empty.
  if (lines.size() > 2) out.csr = lines.mid(1, lines.size() - 2).join(u'\n') + u'\n';
  return out;
}

QByteArray leafPem(const QString &folder, const QString &b64Cert) {
  const QString der = writeFile(folder + "/" + QUuid::createUuid().toString(QUuid::Id128) + ".der",
                                QByteArray::fromBase64(b64Cert.toLatin1()));
  const OpensslResult single = runOpenssl({"x509", "-inform", "DER", "-in", der});
  if (single.ok()) return single.out;
  // Reached when the bytes are not a single DER certificate. The printed bundle has text around
  // each PEM block, so the first block is cut out by its markers.
  const OpensslResult bundle = runOpenssl({"pkcs7", "-inform", "DER", "-in", der, "-print_certs"});
  // Our bundles carry the end-entity certificate first.
  const qsizetype begin = bundle.out.indexOf("-----BEGIN CERTIFICATE-----");
  const QByteArray endMark = "-----END CERTIFICATE-----\n";
  const qsizetype end = bundle.out.indexOf(endMark);
  if (begin < 0 || end < 0) return {};
  return bundle.out.mid(begin, end + endMark.size() - begin);
}

QString signWith(const QString &folder, const QByteArray &content, const QString &certPem,
                 const QString &keyFile) {
  const QString tag = QUuid::createUuid().toString(QUuid::Id128);
  const QString in = writeFile(folder + "/" + tag + ".txt", content);
  // With -binary the content is signed byte for byte, without line-end conversion.
  const OpensslResult signature =
      runOpenssl({"smime", "-sign", "-nodetach", "-binary", "-noattr", "-md", "sha1", "-outform",
                  "DER", "-signer", certPem, "-inkey", keyFile, "-in", in});
  return QString::fromLatin1(signature.out.toBase64());
}
