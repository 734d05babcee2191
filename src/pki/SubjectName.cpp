#include "pki/SubjectName.h"

namespace {
// Spaces of every kind and tabs; line breaks stay. What is trimmed off each rest.
bool isBlank(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

// White space between the parts of a pair: ASCII only, line breaks included.
bool isSpace(QChar c) {
  return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isLabelLetter(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The text still to parse: [begin, end) of the whole, moved inwards only.
struct Span {
  const QString &text;
  qsizetype begin;
  qsizetype end;

  QChar at(qsizetype i) const { return text.at(i); }
  void trim() {
    while (begin < end && isBlank(at(begin))) ++begin;
    while (end > begin && isBlank(at(end - 1))) --end;
  }
};

// Splits off the last "label=value" of the span, the way the pattern
// ^(\s*(.+)\s*,\s*)?([a-zA-Z]+)\s*=\s*([^=]+)\s*$ does, but by walking each character
// once: the value is all after the last "=", the label the letters before it, and a comma
// must come before the label unless the label starts the span. False when the span is not
// a pair list; otherwise the span shrinks to the rest (empty after the first pair).
bool splitLastPair(Span &span, SubjectName::Parts &parts) {
  qsizetype equals = span.end - 1;
  while (equals >= span.begin && span.at(equals) != u'=') --equals;
  if (equals < span.begin || equals + 1 >= span.end) return false;
  qsizetype valueBegin = equals + 1;
  while (valueBegin < span.end - 1 && isSpace(span.at(valueBegin))) ++valueBegin;

  qsizetype labelEnd = equals;
  while (labelEnd > span.begin && isSpace(span.at(labelEnd - 1))) --labelEnd;
  qsizetype labelBegin = labelEnd;
  while (labelBegin > span.begin && isLabelLetter(span.at(labelBegin - 1))) --labelBegin;
  if (labelBegin == labelEnd) return false;

  qsizetype restEnd = span.end;
  if (labelBegin > span.begin) {
    qsizetype comma = labelBegin;
    while (comma > span.begin && isSpace(span.at(comma - 1))) --comma;
    // A comma, with at least one character before it.
    if (comma - 1 <= span.begin || span.at(comma - 1) != u',') return false;
    restEnd = comma - 1;
    while (span.begin < restEnd - 1 && isSpace(span.at(span.begin))) ++span.begin;
  } else {
    restEnd = span.begin;
  }
  parts.insert(span.text.mid(labelBegin, labelEnd - labelBegin),
               span.text.mid(valueBegin, span.end - valueBegin));
  span.end = restEnd;
  span.trim();
  return true;
}
}  // namespace

std::optional<SubjectName::Parts> SubjectName::parse(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  Parts parts;
  Span rest{*text, 0, text->size()};
  rest.trim();
  while (rest.begin < rest.end) {
    if (!splitLastPair(rest, parts)) return std::nullopt;
  }
  return parts;
}

bool SubjectName::same(const QString &first, const QString &second) {
  const auto a = parse(first);
  const auto b = parse(second);
  if (!a || !b || a->isEmpty() || b->isEmpty() || a->size() != b->size()) return false;
  for (auto it = a->cbegin(); it != a->cend(); ++it) {
    const auto other = b->constFind(it.key());
    if (other == b->cend() || other.value() != it.value()) return false;
  }
  return true;
}
