/*
 * Builds a reply by appending elements to a string in call order; toBig5 adds the XML declaration
 * and the Root element around them. A success is built as a refusal with code 0, so rtnCode and
 * rtnMsg come first in both.
 */
#include "ReplyDocument.h"

#include <QStringEncoder>

namespace {
// Only the value is escaped, so the name must already be a valid XML name.
QString element(const QString &name, const QString &value) {
  return u'<' + name + u'>' + value.toHtmlEscaped() + QStringLiteral("</") + name + u'>';
}
}  // namespace

ReplyDocument ReplyDocument::ok() {
  return refusal(QStringLiteral("0"), QStringLiteral("成功"));
}

ReplyDocument ReplyDocument::refusal(const QString &code, const QString &message) {
  ReplyDocument doc;
  doc.code_ = code;
  doc.add(QStringLiteral("rtnCode"), code).add(QStringLiteral("rtnMsg"), message);
  return doc;
}

ReplyDocument &ReplyDocument::add(const QString &name, const QString &value) {
  xml_ += element(name, value);
  return *this;
}

ReplyDocument &ReplyDocument::addGroup(const QString &name, const Fields &children) {
  xml_ += u'<' + name + u'>';
  for (const auto &[child, value] : children) xml_ += element(child, value);
  xml_ += QStringLiteral("</") + name + u'>';
  return *this;
}

QByteArray ReplyDocument::toBig5() const {
  QStringEncoder big5("Big5");
  return big5(QStringLiteral("<?xml version=\"1.0\" encoding=\"Big5\"?><Root>") + xml_ +
              QStringLiteral("</Root>"));
}
