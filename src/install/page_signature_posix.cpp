// The native build carries no verifier: it trusts no page from outside.
#include "install/page_signature.h"

namespace tovira {

PageSignatureCheck productPageCheck() { return {}; }

}  // namespace tovira
