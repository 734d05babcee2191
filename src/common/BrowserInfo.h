#pragma once

#include <QList>
#include <QMap>
#include <QString>

// One installed browser: "bundleId", "name", "path", "version", "defaultBrowser" and, once a
// choice has been made, "selected" ("Y"/"N").
using BrowserInfo = QMap<QString, QString>;
using BrowserInfoList = QList<BrowserInfo>;
