// A start page that came from outside the executable is trusted only with a
// valid signature by the product's key: a detached signature (DER, ECDSA
// P-256 over SHA-256, made by tools/sign_page.sh) that travels beside the
// page and is kept beside it as "index.html.sig". The page carried in the
// executable is trusted as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace tovira {

// The signature's name is the page's with this appended, on the web site
// (".../app/index.html.sig?v=n") and in the app folder.
inline constexpr std::string_view kSignatureSuffix = ".sig";
// A DER P-256 signature has at most 72 bytes; anything longer is no signature.
inline constexpr int64_t kMaxSignatureBytes = 1024;

// Whether page is signed by the product's key with the detached signature.
// Empty when the build has no key: then nothing from outside is trusted.
using PageSignatureCheck = std::function<bool(std::string_view page, std::string_view signature)>;

// The check over this build's compiled-in key (page_signature_win.cpp, with
// the system's CNG); the native build has no verifier and gives none.
PageSignatureCheck productPageCheck();

}  // namespace tovira
