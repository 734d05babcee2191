// The windows' third-party headers and Qt Test, for the GUI test programs.
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "widgets.h"
