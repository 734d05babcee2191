/*
 * Parses the grouped key=value format into a map of groups and looks values up in it. Reading goes
 * through a bounded file read and strict UTF-8 decoding before parsing; parsing itself does not
 * fail but skips lines it cannot use. Values are stored with their escapes in place, which are
 * undone only when a string is asked for.
 */
#include "platform/KeyFile.h"

#include <QStringDecoder>
#include <QStringList>

std::optional<KeyFile> KeyFile::read(const QString &path, BoundedFile::Kind kind) {
  const auto bytes = BoundedFile::read(path, kind);
  if (!bytes) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString is what runs the decoder, so hasError() tells something only after
  // this line. A single malformed sequence rejects the whole file.
  const QString text = decoder(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return parse(text);
}

KeyFile KeyFile::parse(const QString &text) {
  KeyFile file;
  QString group;
  bool inGroup = false;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
      group = trimmed.mid(1, trimmed.size() - 2);
      // A repeated group keeps its first keys: later duplicates are errors we skip.
      inGroup = !file.groups_.contains(group);
      if (inGroup) file.groups_.insert(group, Group());
      continue;
    }
    const qsizetype eq = line.indexOf(u'=');
    // Skips keys before the first header or in a repeated group, lines without "=" (-1) and lines
    // that start with it (0).
    if (!inGroup || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    Group &entries = file.groups_[group];
    // Only the first "=" separates, so "Exec=env A=b" keeps the value "env A=b". The first of
    // duplicate keys wins.
    if (!entries.contains(key)) entries.insert(key, line.mid(eq + 1).trimmed());
  }
  return file;
}

std::optional<QString> KeyFile::raw(const QString &group, const QString &key) const {
  const auto it = groups_.constFind(group);
  // Tells a missing key (none) from one that is present with an empty value.
  if (it == groups_.cend() || !it->contains(key)) return std::nullopt;
  return it->value(key);
}

std::optional<QString> KeyFile::string(const QString &group, const QString &key) const {
  const auto value = raw(group, key);
  if (!value) return std::nullopt;
  return unescape(*value);
}

bool KeyFile::boolean(const QString &group, const QString &key) const {
  // Only the exact text "true" counts; a missing key compares unequal and gives false.
  return raw(group, key) == QStringLiteral("true");
}

QString KeyFile::unescape(const QString &raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw.at(i);
    if (c != u'\\' || i + 1 == raw.size()) {
      out += c;
      continue;
    }
    // Consumes both characters, so an escaped backslash followed by s becomes a backslash and an
    // s, not a backslash and a space.
    const QChar next = raw.at(++i);
    switch (next.unicode()) {
      case 's':
        out += u' ';
        break;
      case 'n':
        out += u'\n';
        break;
      case 't':
        out += u'\t';
        break;
      case 'r':
        out += u'\r';
        break;
      case '\\':
        out += u'\\';
        break;
      default:  // not a string escape: kept for the next level (Exec quoting, lists)
        out += c;
        out += next;
    }
  }
  return out;
}
