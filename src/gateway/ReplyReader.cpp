/*
 * Parses one gateway reply when constructed and then answers lookups by XPath. The result code and
 * message are read along with the document, and numbers are read leniently through leadingInt().
 */
#include "gateway/ReplyReader.h"

#include <QRegularExpression>
#include <limits>

ReplyReader::ReplyReader(const std::optional<QString> &xml) {
  // Done in the body because rtnCode_ and rtnMsg_ are declared after doc_ and must exist before
  // parse() writes to them.
  doc_ = XmlReply::parse(xml, &rtnCode_, &rtnMsg_);
}

QString ReplyReader::value(const QString &xpath) const {
  return XmlReply::xpathValue(doc_.get(), xpath);
}

int32_t ReplyReader::intValue(const QString &xpath) const {
  return leadingInt(value(xpath));
}

std::optional<QMap<QString, QString>> ReplyReader::map(const QString &xpath) const {
  return XmlReply::nodeToMap(XmlReply::firstNode(doc_.get(), xpath));
}

// "12abc" gives 12, " -3" gives -3 and "abc" gives 0.
int32_t ReplyReader::leadingInt(const QString &text) {
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)"));
  const auto match = number.match(text);
  if (!match.hasMatch()) return 0;
  bool ok = false;
  const qlonglong value = match.captured(1).toLongLong(&ok);
  // Digits too many even for 64 bits: the sign alone picks the limit.
  if (!ok)
    return match.captured(1).startsWith(u'-') ? std::numeric_limits<int32_t>::min()
                                              : std::numeric_limits<int32_t>::max();
  // Clamped like the C library's integer reading.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(value);
}
