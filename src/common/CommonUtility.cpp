/*
 * Gathers text, XML, encoding, file and HTTP helpers behind one object; outside HTTP, a method
 * does little more than hand its arguments to a static function elsewhere. An HTTP request takes a
 * longer way: httpPost and httpGet go through exchangeAsText to httpConnect, which runs the
 * exchange inside the shared BlockingWork and yields raw bytes, and exchangeAsText then decodes
 * them as Big5. httpDownloadAsFile joins a fetch to saveFile. The object owns neither the services
 * nor the transport, so both must outlive it.
 */
#include "common/CommonUtility.h"

#include "common/Big5Text.h"
#include "common/BlockingWork.h"
#include "common/Codec.h"
#include "common/CoreServices.h"
#include "common/FileStore.h"
#include "common/HttpExchange.h"
#include "common/RegexText.h"
#include "common/SystemLog.h"
#include "common/TransportState.h"
#include "common/XmlReply.h"

// Takes the services from the transport, so log lines and slow steps go to the same CoreServices
// the transport works with. Only this constructor sets transport_; after the other one it stays
// null, which is what the HTTP methods test for.
CommonUtility::CommonUtility(TransportState &transport)
    : services_(transport.services()), transport_(&transport) {}

QString CommonUtility::regexReplace(const std::optional<QString> &text, const QString &pattern,
                                    const QString &replacement) const {
  return RegexText::replace(text, pattern, replacement);
}
bool CommonUtility::regexMatch(const QString &text, const QString &pattern) const {
  return RegexText::match(text, pattern);
}
QString CommonUtility::getFolderNameFromFullPath(const QString &fullPath) const {
  return RegexText::folderOf(fullPath);
}
QString CommonUtility::getFileNameFromFullPath(const QString &fullPath) const {
  return RegexText::fileNameOf(fullPath);
}
QString CommonUtility::getCurrentTimeStr(const QString &format) const {
  return RegexText::currentTime(format);
}

XmlDocPtr CommonUtility::getXmlDoc(const std::optional<QString> &xml) const {
  return XmlReply::parse(xml);
}
XmlDocPtr CommonUtility::getXmlDoc(const std::optional<QString> &xml,
                                   std::optional<QString> *rtnCode,
                                   std::optional<QString> *rtnMsg) const {
  return XmlReply::parse(xml, rtnCode, rtnMsg);
}
QString CommonUtility::getXPathValue(xmlDoc *doc, const QString &xPath) const {
  return XmlReply::xpathValue(doc, xPath);
}
std::optional<QMap<QString, QString>> CommonUtility::xmlNodeToMap(xmlNode *node) const {
  return XmlReply::nodeToMap(node);
}

QString CommonUtility::hexEncode(const unsigned char *data, int32_t dataSize) const {
  return Codec::hexEncode(data, dataSize);
}
// The size is narrowed to int32_t, so the data must not exceed 2147483647 bytes.
QString CommonUtility::hexEncode(const QByteArray &data) const {
  return Codec::hexEncode(reinterpret_cast<const unsigned char *>(data.constData()),
                          int32_t(data.size()));
}
QString CommonUtility::base64Encode(const unsigned char *data, int32_t dataSize) const {
  return Codec::base64Encode(data, dataSize);
}
// Encodes the UTF-8 form of the text, not its UTF-16 units: "é" becomes the bytes C3 A9 and gives
// "w6k=".
QString CommonUtility::base64Encode(const QString &text) const {
  const QByteArray bytes = text.toUtf8();
  return Codec::base64Encode(reinterpret_cast<const unsigned char *>(bytes.constData()),
                             int32_t(bytes.size()));
}
std::optional<QByteArray> CommonUtility::base64Decode(const QString &text) const {
  return Codec::base64Decode(text);
}
QString CommonUtility::urlEncode(const QString &text) const {
  return Codec::urlEncode(text);
}

QString CommonUtility::getUserHomePath() const {
  return FileStore::homePath();
}
QString CommonUtility::getDeskTopPath() const {
  return FileStore::desktopPath();
}
QString CommonUtility::getPrivateKeyFolder() const {
  return FileStore::privateKeyFolder();
}
bool CommonUtility::saveFile(const QString &path, const QString &fileStrData) const {
  return FileStore::save(services_.log(), path, fileStrData);
}
bool CommonUtility::saveFile(const QString &path, const std::optional<QByteArray> &fileData) const {
  return FileStore::save(services_.log(), path, fileData);
}
std::optional<QString> CommonUtility::getFileAsStr(const QString &path) const {
  return FileStore::readText(path);
}
std::optional<QByteArray> CommonUtility::getFile(const QString &path) const {
  return FileStore::read(path);
}
void CommonUtility::removeFile(const QString &path) const {
  FileStore::remove(path);
}
void CommonUtility::removeFile(const QString &folder, const QString &filePattern) const {
  FileStore::removeMatching(folder, filePattern);
}
void CommonUtility::checkAndMakeDir(const QString &folder) const {
  FileStore::makeDir(folder);
}

QString CommonUtility::getHttpSendData(const std::optional<ParamMap> &params) const {
  return HttpExchange::formBody(params);
}
int32_t CommonUtility::httpConnect(const QString &url, const QString &connectMethod,
                                   const std::optional<ParamMap> &dataSend,
                                   std::optional<QByteArray> *responseData) const {
  services_.log().write(QStringLiteral("begin http"));
  // Without a transport the result is a plain failure: exchangeAsText takes any code but 0 as no
  // reply, and *responseData is left as the caller had it.
  if (!transport_) return 1;
  // The lambda holds references to this method's arguments. That works because call() hands back
  // the exchange's own result, so the exchange is over before the arguments go out of scope.
  return services_.work().call([&] {
    return HttpExchange::connect(*transport_, url, connectMethod, dataSend, responseData);
  });
}

namespace {
// The common part of httpPost and httpGet, which differ only in the method name and the log texts.
// *responseTxt is written only when the code is 0 and a body arrived; otherwise it keeps its
// former value, so a caller must start with an empty one or check the code before using it.
int32_t exchangeAsText(const CommonUtility &util, const SystemLog &log, const QString &url,
                       const char *method, const std::optional<ParamMap> &data,
                       std::optional<QString> *responseTxt) {
  std::optional<QByteArray> body;
  const int32_t code = util.httpConnect(url, QString::fromLatin1(method), data, &body);
  // The view compares characters; == on two const char pointers would compare addresses.
  const bool post = QByteArrayView(method) == "POST";
  // Both tests are needed: code 0 without a body is returned as 0, yet leaves *responseTxt
  // untouched.
  if (code != 0 || !body) {
    log.write(post ? QStringLiteral("httpPost return null")
                   : QStringLiteral("httpGet return null"));
    return code;
  }
  const auto text = CommonUtility::decodeBig5(*body);
  // Only the size: a reply under the gateway's private key opens with the public key, and the
  // sign-in reply carries the session key.
  const QString size = QStringLiteral("(%1 bytes)").arg(body->size());
  log.write(logLine(post ? "httpPost return:%@" : "httpGet return: %@", size));
  // A caller interested only in the code may pass null; the exchange and its log line happen all
  // the same.
  if (responseTxt) *responseTxt = text;
  return code;
}
}  // namespace

int32_t CommonUtility::httpPost(const QString &url, const std::optional<ParamMap> &dataSend,
                                std::optional<QString> *responseTxt) const {
  return exchangeAsText(*this, services_.log(), url, "POST", dataSend, responseTxt);
}
int32_t CommonUtility::httpGet(const QString &url, const std::optional<ParamMap> &dataSend,
                               std::optional<QString> *responseTxt) const {
  return exchangeAsText(*this, services_.log(), url, "GET", dataSend, responseTxt);
}

// Returns the bytes as they came, where httpGet would decode them as Big5. The log line is written
// before the transport is tested, so it appears even when nothing can be sent.
std::optional<QByteArray> CommonUtility::httpDownload(const QString &url) const {
  services_.log().write(QStringLiteral("begin http"));
  if (!transport_) return std::nullopt;
  return HttpExchange::download(*transport_, url);
}

// Holds the whole body in memory and touches filePath only once the fetch has succeeded, so a
// failed download leaves an existing file alone. True means that both the fetch and the save
// worked.
bool CommonUtility::httpDownloadAsFile(const QString &url, const QString &filePath) const {
  if (!transport_) return false;
  const auto body = services_.work().call([&] { return HttpExchange::fetch(*transport_, url); });
  // An empty body counts as a failed download; FileStore::save would refuse it as well.
  if (!body || body->isEmpty()) return false;
  return saveFile(filePath, body);
}

std::optional<QString> CommonUtility::decodeBig5(const QByteArray &bytes) {
  return Big5Text::decode(bytes);
}
