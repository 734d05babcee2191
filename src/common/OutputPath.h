#pragma once

#include <QString>

#include "common/FailureCause.h"

// Whether a new file can be saved at a path, checked before anything that cannot be undone:
// not a folder nor a symbolic link, and a file can really be created in its folder (or in the
// nearest folder that exists, where the missing ones would be made).
class OutputPath {
 public:
  static bool canSave(const QString &path) { return !problem(path); }
  // None when the path can be saved to; else SymbolicLink, NotAFile or FolderNotWritable.
  static Failure problem(const QString &path);
};
