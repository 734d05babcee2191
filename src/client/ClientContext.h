#pragma once

#include <QString>
#include <memory>

class ApplicationRegistry;
class BrowserDeployment;
class CoreServices;
class GatewaySettings;
class TransportState;
class VAROLib;

// Everything one client program shares: the log and where slow steps run, the gateway
// settings, the transport built from them (connection, cookies, trust store, gateway key) and
// the gateway client with its browser deployment. Each main() makes one and passes it in; each
// test makes its own.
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

  CoreServices &services() { return *services_; }
  GatewaySettings &settings() { return *settings_; }
  TransportState &transport() { return *transport_; }
  VAROLib &gateway() { return *gateway_; }

 private:
  std::unique_ptr<CoreServices> services_;  // first made, last gone: everything else uses it
  std::unique_ptr<GatewaySettings> settings_;
  std::unique_ptr<TransportState> transport_;
  std::unique_ptr<ApplicationRegistry> registry_;
  std::unique_ptr<VAROLib> gateway_;
  std::unique_ptr<BrowserDeployment> deployment_;
};
