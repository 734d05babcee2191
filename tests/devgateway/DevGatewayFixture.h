#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "GatewayTestClient.h"
#include "common/GatewaySettings.h"
#include "support/DevGatewayProcess.h"

// One gateway for the whole program (a first start makes its keys); tests that need other
// serve options start a second process on the same data folder.
class DevGatewayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gateway_) gateway_ = std::make_unique<DevGatewayProcess>();
  }
  void SetUp() override {
    ASSERT_TRUE(gateway_->started());
    gateway_->applySettings(settings);
  }

  static DevGatewayProcess &gateway() { return *gateway_; }
  QString folder() const { return work_.path(); }

  // A fresh user, signed in.
  std::pair<TestUser, std::unique_ptr<GatewayTestClient>> signedInUser() {
    const auto user = addUser(gateway());
    EXPECT_TRUE(user.has_value());
    auto client = std::make_unique<GatewayTestClient>(settings);
    if (user) {
      EXPECT_EQ(client->signIn(user->id, user->password).code(), "0");
    }
    return {user.value_or(TestUser{}), std::move(client)};
  }

  static inline std::unique_ptr<DevGatewayProcess> gateway_;
  QTemporaryDir work_;
  // The clients' settings: the suite's gateway unless a test points them elsewhere.
  GatewaySettings settings;
};
