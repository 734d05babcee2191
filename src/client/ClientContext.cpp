#include "client/ClientContext.h"

#include "common/GatewaySettings.h"
#include "deployment/core/BrowserDeployment.h"
#include "platform/ApplicationRegistry.h"

ClientContext::ClientContext()
    : registry_(std::make_unique<ApplicationRegistry>()),
      gateway_(std::make_unique<VAROLib>()),
      deployment_(std::make_unique<BrowserDeployment>(*gateway_, *registry_)) {
  gateway_->setDeployer(deployment_.get());
}

ClientContext::~ClientContext() {
  gateway_->setDeployer(nullptr);
  if (setHook_) WaitingHook::set({});
  if (setSink_) SystemLog::setSink({});
  if (setSettings_) GatewaySettings::reset();
}

void ClientContext::setGatewayUrl(const QString &url) {
  setSettings_ = true;
  GatewaySettings::setBaseUrl(url);
}

void ClientContext::setGatewayKeyFile(const QString &path) {
  setSettings_ = true;
  GatewaySettings::setPublicKeyFile(path);
}

void ClientContext::setCaFile(const QString &path) {
  setSettings_ = true;
  GatewaySettings::setCaFile(path);
}

void ClientContext::setWaitingHook(WaitingHook::Hook hook) {
  setHook_ = true;
  WaitingHook::set(std::move(hook));
}

void ClientContext::setLogSink(SystemLog::Sink sink) {
  setSink_ = true;
  SystemLog::setSink(std::move(sink));
}
