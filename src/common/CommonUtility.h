#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

#include "common/BrowserInfo.h"
#include "common/ParamMap.h"
#include "common/XmlDocPtr.h"

class CoreServices;
class TransportState;

// The system's stateless toolbox: text, regular expressions, XML, encodings, files and HTTP.
// Each operation forwards to the small class that does the job; file saves and exchanges are
// logged, exchanges run as slow steps. The HTTP operations run on the client's transport given
// at construction; without one they get no answer.
class CommonUtility {
 public:
  explicit CommonUtility(CoreServices &services) : services_(services) {}
  explicit CommonUtility(TransportState &transport);

  // Text and paths
  QString regexReplace(const std::optional<QString> &text, const QString &pattern,
                       const QString &replacement) const;
  bool regexMatch(const QString &text, const QString &pattern) const;
  QString getFolderNameFromFullPath(const QString &fullPath) const;
  QString getFileNameFromFullPath(const QString &fullPath) const;
  QString getCurrentTimeStr(const QString &format) const;

  // XML
  XmlDocPtr getXmlDoc(const std::optional<QString> &xml) const;
  XmlDocPtr getXmlDoc(const std::optional<QString> &xml, std::optional<QString> *rtnCode,
                      std::optional<QString> *rtnMsg) const;
  QString getXPathValue(xmlDoc *doc, const QString &xPath) const;
  std::optional<QMap<QString, QString>> xmlNodeToMap(xmlNode *node) const;

  // Encodings
  QString hexEncode(const unsigned char *data, int32_t dataSize) const;
  QString hexEncode(const QByteArray &data) const;
  QString base64Encode(const unsigned char *data, int32_t dataSize) const;
  QString base64Encode(const QString &text) const;
  std::optional<QByteArray> base64Decode(const QString &text) const;
  QString urlEncode(const QString &text) const;

  // Files and folders
  QString getUserHomePath() const;
  QString getDeskTopPath() const;
  QString getPrivateKeyFolder() const;
  bool saveFile(const QString &path, const QString &fileStrData) const;
  bool saveFile(const QString &path, const std::optional<QByteArray> &fileData) const;
  std::optional<QString> getFileAsStr(const QString &path) const;
  std::optional<QByteArray> getFile(const QString &path) const;
  void removeFile(const QString &path) const;
  void removeFile(const QString &folder, const QString &filePattern) const;
  void checkAndMakeDir(const QString &folder) const;

  // HTTP
  QString getHttpSendData(const std::optional<ParamMap> &params) const;
  int32_t httpConnect(const QString &url, const QString &connectMethod,
                      const std::optional<ParamMap> &dataSend,
                      std::optional<QByteArray> *responseData) const;
  int32_t httpPost(const QString &url, const std::optional<ParamMap> &dataSend,
                   std::optional<QString> *responseTxt) const;
  int32_t httpGet(const QString &url, const std::optional<ParamMap> &dataSend,
                  std::optional<QString> *responseTxt) const;
  std::optional<QByteArray> httpDownload(const QString &url) const;
  bool httpDownloadAsFile(const QString &url, const QString &filePath) const;

  // Browsers: the installed supported ones; none when none is. The platform layer defines it.
  std::optional<BrowserInfoList> getBrowserInfo() const;

  // Big5 bytes as text; unknown pairs become U+FFFD (see Big5Text).
  static std::optional<QString> decodeBig5(const QByteArray &bytes);

 private:
  CoreServices &services_;
  TransportState *transport_ = nullptr;
};
