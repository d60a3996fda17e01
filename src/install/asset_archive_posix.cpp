// The native build carries no asset archive; unpacking is tested there over
// archives the tests make.
#include "install/assets.h"

namespace tovira {

MaybeError embeddedAssetArchive(std::string_view& out) {
  out = {};
  return makeError("asset archive: none in this build");
}

}  // namespace tovira
