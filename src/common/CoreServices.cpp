/*
 * Creates and destroys SystemLog and BlockingWork here, where both types are complete.
 */
#include "common/CoreServices.h"

#include "common/BlockingWork.h"
#include "common/SystemLog.h"

CoreServices::CoreServices()
    : log_(std::make_unique<SystemLog>()), work_(std::make_unique<BlockingWork>()) {}

CoreServices::~CoreServices() = default;
