#pragma once

#include <QStringList>

// The command-line client: global settings, the command and its options, the run.
class CliApp {
 public:
  int run(const QStringList &arguments);
};
