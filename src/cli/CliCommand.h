#pragma once

#include <QCommandLineParser>
#include <QString>
#include <memory>
#include <vector>

#include "cli/CliOutput.h"
#include "cli/SecretSource.h"
#include "client/ClientContext.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// One command of the command-line client: its options, the usage checks made before the
// gateway is contacted, and the run.
class CliCommand {
 public:
  virtual ~CliCommand() = default;
  virtual QString name() const = 0;
  virtual QString summary() const = 0;
  virtual void addOptions(QCommandLineParser &parser) const = 0;
  // Reads options and secrets; false with a usage message when something is missing.
  virtual bool prepare(const QCommandLineParser &parser, SecretSource &secrets,
                       QString *problem) = 0;
  virtual int execute(CliOutput &out, ClientContext &context) = 0;
};

std::vector<std::unique_ptr<CliCommand>> allCommands();

// Prints the error line and returns the failure exit status.
int failWith(const QString &message, int code = 0);
// The gateway's message when there is one, else the code's text from the table.
QString messageFor(int code, const std::optional<QString> &gatewayMessage = std::nullopt);
// Reads a required option's value; false with a usage message when it is missing.
bool requireOption(const QCommandLineParser &parser, const QString &name, QString *value,
                   QString *problem);
std::optional<QString> optionalValue(const QCommandLineParser &parser, const QString &name);
