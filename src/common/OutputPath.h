#pragma once

#include <QString>

// Whether a new file can be saved at a path, checked before anything that cannot be undone:
// not a folder, its folder exists or can be made, and the file and folder may be written.
class OutputPath {
 public:
  static bool canSave(const QString &path);
};
