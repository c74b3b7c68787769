#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/core/AssetDescribeItems.h"

namespace Vestan::Core {

// One parsed description file: which bundles its pack serves and where.
struct AssetDescribe {
  std::string filename;        // the pack file path as listed
  std::vector<uint8_t> key;    // the file key; its length is the pack prefix's
  AssetDescribeItems items;    // entries by bundle key
  int priority = 0;            // position in the start-up list
  std::vector<bool> verified;  // by digest index: the bundle matched its digest in this start-up
};

}  // namespace Vestan::Core
