#pragma once

#include <QMap>
#include <QString>
#include <cstdint>
#include <optional>

#include "common/XmlReply.h"

// One decrypted gateway reply: its result code and message and the values operations read.
class ReplyReader {
 public:
  explicit ReplyReader(const std::optional<QString> &xml);

  // True only for a readable reply whose rtnCode is "0".
  bool succeeded() const { return rtnCode_ == QStringLiteral("0"); }
  const std::optional<QString> &rtnCode() const { return rtnCode_; }
  // The session is unknown at the gateway (1002) or has expired there (1003): only signing in
  // again helps.
  bool sessionLost() const {
    return rtnCode_ == QStringLiteral("1002") || rtnCode_ == QStringLiteral("1003");
  }
  const std::optional<QString> &rtnMsg() const { return rtnMsg_; }
  QString value(const QString &xpath) const;
  // The leading decimal digits of the value (optional sign after white space); 0 otherwise.
  int32_t intValue(const QString &xpath) const;
  std::optional<QMap<QString, QString>> map(const QString &xpath) const;

  static int32_t leadingInt(const QString &text);

 private:
  XmlDocPtr doc_;
  std::optional<QString> rtnCode_;
  std::optional<QString> rtnMsg_;
};
