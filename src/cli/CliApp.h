#pragma once

#include <QStringList>

class ClientContext;

// The command-line client: global settings, the command and its options, the run.
class CliApp {
 public:
  explicit CliApp(ClientContext &context) : context_(context) {}
  int run(const QStringList &arguments);

 private:
  ClientContext &context_;
};
