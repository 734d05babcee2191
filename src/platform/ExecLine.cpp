/*
 * Turns an Exec line into argument vectors in two passes: split undoes the quoting, then the field
 * codes are expanded in each argument. Expansion after splitting means that blanks or quotes in an
 * address or name cannot create further arguments. The kind of file or address code in the line
 * decides whether there is one process for all addresses or one for each. Any invalid part makes
 * the whole result none.
 */
#include "platform/ExecLine.h"

#include <QUrl>

namespace {
bool isBlank(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n';
}

// Inside double quotes a backslash is removed only before one of these four; before any other
// character it stays as text.
bool isQuotedEscape(QChar c) {
  return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

// What one process receives for the file and address codes.
struct Targets {
  QStringList urls;   // %u, %U
  QStringList files;  // %f, %F: local paths only
};

QStringList localFiles(const QStringList &urls) {
  QStringList files;
  for (const QString &text : urls) {
    const QUrl url(text);
    if (url.isLocalFile()) {
      files << url.toLocalFile();
    } else if (url.scheme().isEmpty() && text.startsWith(u'/')) {
      files << text;
    }
  }
  return files;
}

Targets targetsFor(const QStringList &urls) {
  return {urls, localFiles(urls)};
}

enum class Codes { None, Single, List };

// Which file or address codes a line uses.
Codes fileCodes(const QStringList &args) {
  Codes found = Codes::None;
  for (const QString &arg : args) {
    // A list code takes all addresses at once, so it outweighs any %f or %u elsewhere in the line.
    if (arg == QLatin1String("%F") || arg == QLatin1String("%U")) return Codes::List;
    for (qsizetype i = 0; i + 1 < arg.size(); ++i) {
      if (arg.at(i) != u'%') continue;
      // Steps over both characters of a pair, so "%%f" is read as a literal percent sign and an f,
      // not as the code %f.
      const QChar code = arg.at(++i);
      if (code == u'f' || code == u'u') found = Codes::Single;
    }
  }
  return found;
}

// Expands the codes of one argument that stays one argument; false on an invalid code.
bool expandInside(const QString &arg, const Targets &targets, const ExecLine::Context &context,
                  QString *out) {
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg.at(i) != u'%') {
      *out += arg.at(i);
      continue;
    }
    // A lone % at the end of an argument is invalid.
    if (i + 1 == arg.size()) return false;
    switch (arg.at(++i).unicode()) {
      case '%':
        *out += u'%';
        break;
      case 'f':
        *out += targets.files.value(0);
        break;
      case 'u':
        *out += targets.urls.value(0);
        break;
      case 'c':
        *out += context.name;
        break;
      case 'k':
        *out += context.entryPath;
        break;
      case 'd':
      case 'D':
      case 'n':
      case 'N':
      case 'v':
      case 'm':
        break;  // deprecated: dropped
      default:
        return false;  // %F, %U and %i stand alone; anything else is unknown
    }
  }
  return true;
}

std::optional<QStringList> expandArgs(const QStringList &args, const Targets &targets,
                                      const ExecLine::Context &context) {
  QStringList out;
  for (const QString &arg : args) {
    if (arg == QLatin1String("%F")) {
      // Appends one argument per file, or none when the list is empty.
      out << targets.files;
    } else if (arg == QLatin1String("%U")) {
      out << targets.urls;
    } else if (arg == QLatin1String("%i")) {
      if (!context.icon.isEmpty()) out << QStringLiteral("--icon") << context.icon;
    } else if ((arg == QLatin1String("%f") && targets.files.isEmpty()) ||
               (arg == QLatin1String("%u") && targets.urls.isEmpty())) {
      continue;  // nothing to open: the code goes away with its argument
    } else {
      QString expanded;
      if (!expandInside(arg, targets, context, &expanded)) return std::nullopt;
      // An argument that only its codes made empty goes away (a quoted "" stays).
      if (!expanded.isEmpty() || arg.isEmpty()) out << expanded;
    }
  }
  return out;
}
}  // namespace

std::optional<QStringList> ExecLine::split(const QString &exec) {
  QStringList args;
  QString current;
  // Tracks whether an argument has begun, separately from its text, so that a quoted "" still
  // yields an empty argument.
  bool inToken = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec.at(i);
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else if (c == u'\\' && i + 1 < exec.size() && isQuotedEscape(exec.at(i + 1))) {
        current += exec.at(++i);
      } else {
        current += c;
      }
    } else if (isBlank(c)) {
      if (inToken) args << current;
      current.clear();
      inToken = false;
    } else if (c == u'"') {
      // A quote may open in the middle of an argument: ab"c d"e gives the single argument "abc
      // de".
      quoted = true;
      inToken = true;
    } else {
      current += c;
      inToken = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inToken) args << current;
  if (args.isEmpty()) return std::nullopt;
  return args;
}

std::optional<QList<QStringList>> ExecLine::expand(const QString &exec, const QStringList &urls,
                                                   const Context &context) {
  const auto args = split(exec);
  // first() is valid because split gives none instead of an empty list.
  if (!args || args->first().contains(u'=')) return std::nullopt;
  QList<QStringList> runs;
  const Codes codes = fileCodes(*args);
  // For "foo %u" and the addresses A and B the result is [foo, A] and [foo, B]. Each run gets a
  // target list of one, since expandInside looks only at the first element.
  if (codes == Codes::Single && urls.size() > 1) {
    for (const QString &url : urls) {
      const auto run = expandArgs(*args, targetsFor({url}), context);
      if (!run || run->isEmpty() || run->first().isEmpty()) return std::nullopt;
      runs << *run;
    }
    return runs;
  }
  auto run = expandArgs(*args, targetsFor(urls), context);
  // Checked again after expansion because the program argument may itself have been a code that
  // vanished. This must precede the appending of addresses below, or the first address could end
  // up as the program name.
  if (!run || run->isEmpty() || run->first().isEmpty()) return std::nullopt;
  if (codes == Codes::None) *run << urls;
  runs << *run;
  return runs;
}
