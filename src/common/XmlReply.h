#pragma once

#include <QMap>
#include <QString>
#include <optional>

#include "common/XmlDocPtr.h"

// Reading the gateway's XML replies: parsing, XPath values and flat sections as maps.
class XmlReply {
 public:
  // UTF-8 input (a declared encoding is overridden), blank text dropped, CDATA merged.
  static XmlDocPtr parse(const std::optional<QString> &xml);
  // Also fills the outputs with "//Root/rtnCode" and "//Root/rtnMsg" when a document results.
  static XmlDocPtr parse(const std::optional<QString> &xml, std::optional<QString> *rtnCode,
                         std::optional<QString> *rtnMsg);
  // Text value of the first node the expression selects, else "".
  static QString xpathValue(xmlDoc *doc, const QString &xpath);
  // First node the expression selects, or none.
  static xmlNode *firstNode(xmlDoc *doc, const QString &xpath);
  // Child name to child text for each child with fewer than two child nodes; none when the
  // node is missing or has no children.
  static std::optional<QMap<QString, QString>> nodeToMap(xmlNode *node);
};
