/*
 * Builds the client's shared objects in dependency order and ties the gateway and the deployment
 * together. The deployment needs the gateway in its constructor, so the gateway learns of its
 * deployer only afterwards.
 */
#include "client/ClientContext.h"

#include "common/CoreServices.h"
#include "common/GatewaySettings.h"
#include "common/TransportState.h"
#include "deployment/core/BrowserDeployment.h"
#include "gateway/VAROLib.h"
#include "platform/ApplicationRegistry.h"

ClientContext::ClientContext()
    : services_(std::make_unique<CoreServices>()),
      settings_(std::make_unique<GatewaySettings>()),
      transport_(std::make_unique<TransportState>(*settings_, *services_)),
      registry_(std::make_unique<ApplicationRegistry>()),
      gateway_(std::make_unique<VAROLib>(*transport_)),
      deployment_(std::make_unique<BrowserDeployment>(*gateway_, *registry_)) {
  gateway_->setDeployer(deployment_.get());
}

ClientContext::~ClientContext() {
  // Members go in reverse order, the deployment before the gateway; unhooking it first leaves the
  // gateway no dangling pointer.
  gateway_->setDeployer(nullptr);
}

void ClientContext::setGatewayUrl(const QString &url) {
  settings_->setBaseUrl(url);
}

void ClientContext::setGatewayKeyFile(const QString &path) {
  settings_->setPublicKeyFile(path);
}

void ClientContext::setCaFile(const QString &path) {
  settings_->setCaFile(path);
}
