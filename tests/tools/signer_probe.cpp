// tovira-signer-probe: reads a file's Authenticode signature under Wine with
// the program's own signer code (WinVerifyTrust and the signer's chain) and
// prints what it found. tests/e2e/test_signed_install.py judges the output.
//
//   tovira-signer-probe PATH [ROOT_SHA1 ORGANIZATION]
//     prints valid=0|1, complete=0|1, organization=..., chain=SHA1 SHA1 ...
//     and, given a root and an organisation, judge=ok or judge=<the refusal>
#include <windows.h>

#include <cstdio>
#include <string>

#include "install/signer_win.h"

namespace {

std::string utf8(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: tovira-signer-probe PATH [ROOT_SHA1 ORGANIZATION]\n");
    return 2;
  }
  const tovira::SignerFacts facts = tovira::signerFacts(utf8(argv[1]));
  std::string chain;
  for (const auto& thumbprint : facts.chain) chain += (chain.empty() ? "" : " ") + thumbprint;
  std::printf("valid=%d\ncomplete=%d\norganization=%s\nchain=%s\n", facts.signatureValid ? 1 : 0,
              facts.chainComplete ? 1 : 0, facts.leafOrganization.c_str(), chain.c_str());
  if (argc == 4) {
    const std::string root = utf8(argv[2]), organization = utf8(argv[3]);
    const tovira::TrustedSigner trusted[] = {{root, organization}};
    const tovira::MaybeError refusal = tovira::judgeSigner(facts, trusted);
    std::printf("judge=%s\n", refusal ? refusal->text.c_str() : "ok");
  }
  return 0;
}
