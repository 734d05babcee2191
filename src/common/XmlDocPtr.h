#pragma once

#include <memory>

// libxml2's document and node types, declared here so that holding a parsed reply does not
// pull libxml2's headers into every file that reads one.
typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

struct XmlDocDeleter {
  void operator()(xmlDoc *doc) const;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;
