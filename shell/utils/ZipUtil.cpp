/*
 * Drives an UnzipEnumerator to its end in one blocking call; an IOError from an entry passes
 * through to the caller.
 */
#include "shell/utils/ZipUtil.h"

#include "shell/utils/UnzipEnumerator.h"

namespace Vestan::Utils {

bool ZipUtil::UnzipFile(const std::string& filename, const std::string& output, const std::string& password,
                        std::vector<std::string>* outputFiles) {
  UnzipEnumerator enumerator;
  enumerator.filename = filename;
  enumerator.output = output;
  enumerator.password = password;
  enumerator.outputFiles = outputFiles;
  while (enumerator.MoveNext()) {}
  // MoveNext also returns false when opening fails; only this flag tells the cases apart.
  return enumerator.IsCompleted();
}

}  // namespace Vestan::Utils
