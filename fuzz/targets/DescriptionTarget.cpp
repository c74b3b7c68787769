// Description files and the pack index inside them: unscrambled, read as the index list, and
// a list that reads writes back to the same list.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "shell/core/AssetDescribeList.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/utils/JsonUtil.h"

using namespace Vestan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  static const Core::DescriptionFileCodec codec;
  Core::DescriptionFile file;
  try {
    file = codec.Decode({data, size}, "fuzz.des");
  } catch (const Core::DescriptionFileError&) {
    return 0;
  }
  Core::AssetDescribeList list;
  try {
    list = Core::AssetDescribeList::FromJson(file.text);
  } catch (const Utils::JsonError&) {
    return 0;
  }
  if (Core::AssetDescribeList::FromJson(list.ToJson()) != list) std::abort();
  auto again = codec.Decode(codec.Encode(file.key, file.text), "fuzz.des");
  if (again.key != file.key || again.text != file.text) std::abort();
  return 0;
}
