#pragma once

#include <QMap>
#include <QString>

// The parameters of one gateway request: name to plain value, sent as a form.
using ParamMap = QMap<QString, QString>;
