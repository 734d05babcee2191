#include "pki/SubjectName.h"

#include <QRegularExpression>

namespace {
// Spaces of every kind and tabs; line breaks stay.
bool isBlank(QChar c) {
  return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmed(const QString &text) {
  qsizetype begin = 0;
  qsizetype end = text.size();
  while (begin < end && isBlank(text.at(begin))) ++begin;
  while (end > begin && isBlank(text.at(end - 1))) --end;
  return text.mid(begin, end - begin);
}

// The last label=value pair after a comma; group 2 is greedy, the value holds no "=".
const QRegularExpression &lastPair() {
  static const QRegularExpression pattern(
      QStringLiteral("^(\\s*(.+)\\s*,\\s*)?([a-zA-Z]+)\\s*=\\s*([^=]+)\\s*$"),
      QRegularExpression::DotMatchesEverythingOption);
  return pattern;
}
}  // namespace

std::optional<SubjectName::Parts> SubjectName::parse(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  Parts parts;
  QString rest = trimmed(*text);
  while (!rest.isEmpty()) {
    const QRegularExpressionMatch m = lastPair().match(rest);
    // Text that is not a list of pairs would never shrink: it fails to parse as a whole.
    if (!m.hasMatch()) return std::nullopt;
    parts.insert(m.captured(3), m.captured(4));
    rest = trimmed(m.captured(2));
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
