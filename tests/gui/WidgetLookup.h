#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <cstdio>
#include <cstdlib>

#include "controller/AppDelegate.h"
#include "controller/VARODGDataSource.h"
#include "ui/BackgroundColorButton.h"
#include "ui/VAROMask.h"

// A widget of the main window by its object name; a missing one ends the test program.
template <typename T>
T *child(const AppDelegate &delegate, const char *name) {
  T *found = delegate.window()->findChild<T *>(QString::fromLatin1(name));
  if (!found) {
    std::fprintf(stderr, "no widget named %s\n", name);
    std::abort();
  }
  return found;
}

// The overlay once it has been made; none before.
inline VAROMask *findMask(const AppDelegate &delegate) {
  return delegate.window()->findChild<VAROMask *>();
}

inline VARODGDataSource *dataSourceOf(QTableView *table) {
  return qobject_cast<VARODGDataSource *>(table->model());
}
