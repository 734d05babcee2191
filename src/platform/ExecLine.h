#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A desktop entry's Exec command line, turned into the argument vectors to start without a
// shell: quoting undone, then the field codes expanded.
class ExecLine {
 public:
  struct Context {
    QString icon;       // Icon key, for %i
    QString name;       // Name key, for %c
    QString entryPath;  // the desktop file, for %k
  };

  // Arguments with the quoting undone (the string escapes must be undone before); none when
  // a quote is left open or the line is empty.
  static std::optional<QStringList> split(const QString &exec);

  // One argument vector (program first) per process to start: a line with %f or %u starts
  // one process per address, any other one process. A line without a file or address code
  // gets the addresses appended; an argument that only its codes made empty is dropped. None when
  // the line is not valid (an unknown field code, %F/%U/%i inside a longer argument, a program name
  // with "=").
  static std::optional<QList<QStringList>> expand(const QString &exec, const QStringList &urls,
                                                  const Context &context);
};
