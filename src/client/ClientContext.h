#pragma once

#include <memory>

#include "common/GatewaySettings.h"
#include "common/SystemLog.h"
#include "common/WaitingHook.h"

class ApplicationRegistry;
class BrowserDeployment;
class TransportState;
class VAROLib;

// Everything one client program shares: the gateway settings, the transport built from them
// (connection, cookies, trust store, gateway key), the transport's waiting hook, the log sink
// and the gateway client with its browser deployment. Each main() makes one and passes it in;
// each test makes its own. What it installs is undone when it ends.
class ClientContext {
 public:
  ClientContext();
  ~ClientContext();
  ClientContext(const ClientContext &) = delete;
  ClientContext &operator=(const ClientContext &) = delete;

  // Options of the command line; unset ones come from the environment or the build.
  void setGatewayUrl(const QString &url);
  void setGatewayKeyFile(const QString &path);
  void setCaFile(const QString &path);
  // Runs while the transport waits (a window keeps painting); none by default.
  void setWaitingHook(WaitingHook::Hook hook);
  // Receives the log lines instead of syslog; none by default.
  void setLogSink(SystemLog::Sink sink);

  GatewaySettings &settings() { return settings_; }
  TransportState &transport() { return *transport_; }
  VAROLib &gateway() { return *gateway_; }

 private:
  GatewaySettings settings_;
  std::unique_ptr<TransportState> transport_;
  std::unique_ptr<ApplicationRegistry> registry_;
  std::unique_ptr<VAROLib> gateway_;
  std::unique_ptr<BrowserDeployment> deployment_;
  bool setHook_ = false;
  bool setSink_ = false;
};
