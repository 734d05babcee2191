// The core's third-party headers and GoogleTest, for the test programs.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>

#include "core.h"
