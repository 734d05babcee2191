/*
 * Turns a reply's text into a libxml2 tree and reads values out of it by XPath or as a flat map of
 * names to texts. parse() gives the caller ownership of the tree; a node from firstNode() still
 * belongs to that tree and must not be used after it is freed. What libxml2 allocates is held in a
 * unique_ptr with the matching free function, so early returns release it as well.
 */
#include "common/XmlReply.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>

void XmlDocDeleter::operator()(xmlDoc *doc) const {
  xmlFreeDoc(doc);
}

namespace {
struct XPathContextDeleter {
  void operator()(xmlXPathContext *ctx) const { xmlXPathFreeContext(ctx); }
};
struct XPathObjectDeleter {
  void operator()(xmlXPathObject *obj) const { xmlXPathFreeObject(obj); }
};
struct XmlCharDeleter {
  void operator()(xmlChar *text) const { xmlFree(text); }
};
using XPathObjectPtr = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;

XPathObjectPtr evaluate(xmlDoc *doc, const QString &xpath) {
  if (!doc) return nullptr;
  std::unique_ptr<xmlXPathContext, XPathContextDeleter> ctx(xmlXPathNewContext(doc));
  if (!ctx) return nullptr;
  const QByteArray expr = xpath.toUtf8();
  return XPathObjectPtr(
      xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expr.constData()), ctx.get()));
}

QString textOf(xmlNode *node) {
  // xmlNodeGetContent returns a new string with the text of the node and its descendants, which
  // has to be freed here.
  std::unique_ptr<xmlChar, XmlCharDeleter> content(xmlNodeGetContent(node));
  if (!content) return QString("");
  return QString::fromUtf8(reinterpret_cast<const char *>(content.get()));
}

int childCount(xmlNode *node) {
  int count = 0;
  for (xmlNode *child = node->children; child; child = child->next) ++count;
  return count;
}
}  // namespace

XmlDocPtr XmlReply::parse(const std::optional<QString> &xml) {
  if (!xml || xml->isEmpty()) return nullptr;
  const QByteArray bytes = xml->toUtf8();
  // No network access and no error output; entities are never substituted.
  const int options = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING;
  return XmlDocPtr(
      xmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "UTF-8", options));
}

XmlDocPtr XmlReply::parse(const std::optional<QString> &xml, std::optional<QString> *rtnCode,
                          std::optional<QString> *rtnMsg) {
  XmlDocPtr doc = parse(xml);
  if (doc) {
    // A document without these nodes yields "" here, while a text that gives no document leaves
    // the outputs untouched.
    if (rtnCode) *rtnCode = xpathValue(doc.get(), QStringLiteral("//Root/rtnCode"));
    if (rtnMsg) *rtnMsg = xpathValue(doc.get(), QStringLiteral("//Root/rtnMsg"));
  }
  return doc;
}

QString XmlReply::xpathValue(xmlDoc *doc, const QString &xpath) {
  xmlNode *node = firstNode(doc, xpath);
  return node ? textOf(node) : QString("");
}

xmlNode *XmlReply::firstNode(xmlDoc *doc, const QString &xpath) {
  XPathObjectPtr result = evaluate(doc, xpath);
  // nodesetval is null when the expression gives a number or a string instead of nodes.
  if (!result || !result->nodesetval || result->nodesetval->nodeNr < 1) return nullptr;
  return result->nodesetval->nodeTab[0];
}

std::optional<QMap<QString, QString>> XmlReply::nodeToMap(xmlNode *node) {
  if (!node || !node->children) return std::nullopt;
  QMap<QString, QString> map;
  for (xmlNode *child = node->children; child; child = child->next) {
    // An element holding just text has one child node and is kept, an empty one maps to "", and
    // one with two nested elements is skipped. Of children sharing a name, the last one's text
    // stays.
    if (child->type != XML_ELEMENT_NODE || childCount(child) >= 2) continue;
    map.insert(QString::fromUtf8(reinterpret_cast<const char *>(child->name)), textOf(child));
  }
  return map;
}
