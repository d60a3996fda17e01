#include "install/signer_win.h"

#include <windows.h>
// clang-format off
#include <wincrypt.h>
#include <wintrust.h>
#include <softpub.h>
// clang-format on

#include <cstdio>
#include <vector>

#include "sys/dll_win.h"
#include "sys/winapi_win.h"
#include "tovira_settings.h"

namespace tovira {
namespace {

// wintrust.dll and crypt32.dll are not KnownDLLs: both are bound at first use
// from System32 so that a planted copy beside the program is never loaded.
struct CryptoApi {
  decltype(&::WinVerifyTrust) winVerifyTrust = nullptr;
  decltype(&::CryptQueryObject) queryObject = nullptr;
  decltype(&::CryptMsgGetParam) msgGetParam = nullptr;
  decltype(&::CryptMsgClose) msgClose = nullptr;
  decltype(&::CertCloseStore) closeStore = nullptr;
  decltype(&::CertFindCertificateInStore) findCertificate = nullptr;
  decltype(&::CertFreeCertificateContext) freeCertificate = nullptr;
  decltype(&::CertGetCertificateChain) getChain = nullptr;
  decltype(&::CertFreeCertificateChain) freeChain = nullptr;
  decltype(&::CertGetCertificateContextProperty) getProperty = nullptr;
  decltype(&::CertGetNameStringW) getName = nullptr;
  bool loaded = false;
};

CryptoApi loadCrypto() {
  CryptoApi api;
  const HMODULE trust = systemDll(L"wintrust.dll");
  const HMODULE crypt = systemDll(L"crypt32.dll");
  bool ok = true;
  bind(trust, "WinVerifyTrust", api.winVerifyTrust, ok);
  bind(crypt, "CryptQueryObject", api.queryObject, ok);
  bind(crypt, "CryptMsgGetParam", api.msgGetParam, ok);
  bind(crypt, "CryptMsgClose", api.msgClose, ok);
  bind(crypt, "CertCloseStore", api.closeStore, ok);
  bind(crypt, "CertFindCertificateInStore", api.findCertificate, ok);
  bind(crypt, "CertFreeCertificateContext", api.freeCertificate, ok);
  bind(crypt, "CertGetCertificateChain", api.getChain, ok);
  bind(crypt, "CertFreeCertificateChain", api.freeChain, ok);
  bind(crypt, "CertGetCertificateContextProperty", api.getProperty, ok);
  bind(crypt, "CertGetNameStringW", api.getName, ok);
  api.loaded = ok;
  return api;
}

const CryptoApi& crypto() {
  static const CryptoApi api = loadCrypto();
  return api;
}

bool signatureVerifies(const CryptoApi& api, const std::wstring& file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = file.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = api.winVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  api.winVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return status == 0;
}

std::string sha1Of(const CryptoApi& api, PCCERT_CONTEXT cert) {
  BYTE hash[20];
  DWORD n = sizeof hash;
  if (!api.getProperty(cert, CERT_SHA1_HASH_PROP_ID, hash, &n) || n != sizeof hash) return {};
  std::string hex;
  char two[3];
  for (BYTE b : hash) {
    std::snprintf(two, sizeof two, "%02X", b);
    hex += two;
  }
  return hex;
}

std::string organizationOf(const CryptoApi& api, PCCERT_CONTEXT cert) {
  wchar_t buf[512];
  const DWORD n =
      api.getName(cert, CERT_NAME_ATTR_TYPE, 0, const_cast<char*>(szOID_ORGANIZATION_NAME), buf, ARRAYSIZE(buf));
  return n > 1 ? narrow(std::wstring_view(buf, n - 1)) : std::string();
}

// The leaf signer, its organisation and its chain, from the signature's own
// certificates and the system's stores.
void readSigner(const CryptoApi& api, const std::wstring& file, SignerFacts& facts) {
  HCERTSTORE store = nullptr;
  HCRYPTMSG msg = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!api.queryObject(CERT_QUERY_OBJECT_FILE, file.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                       CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &msg, nullptr)) {
    return;
  }
  DWORD size = 0;
  std::vector<BYTE> signer;
  if (api.msgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size > 0) {
    signer.resize(size);
    if (!api.msgGetParam(msg, CMSG_SIGNER_INFO_PARAM, 0, signer.data(), &size)) signer.clear();
  }
  PCCERT_CONTEXT leaf = nullptr;
  if (!signer.empty()) {
    const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(signer.data());
    CERT_INFO wanted{};
    wanted.Issuer = info->Issuer;
    wanted.SerialNumber = info->SerialNumber;
    leaf = api.findCertificate(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT, &wanted,
                               nullptr);
  }
  if (leaf) {
    facts.leafOrganization = organizationOf(api, leaf);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    if (api.getChain(nullptr, leaf, nullptr, store, &para, 0, nullptr, &chain) && chain && chain->cChain > 0) {
      const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
      for (DWORD i = 0; i < simple->cElement; ++i)
        facts.chain.push_back(sha1Of(api, simple->rgpElement[i]->pCertContext));
      // An untrusted root is allowed here (the root is compared by the
      // caller), and so is an expired certificate (a timestamped signature
      // outlives its certificate) or a usage flag (Wine sets it for a
      // self-signed root); a broken signature, a revoked certificate or a
      // chain that stops short of a self-signed root is not.
      const DWORD broken = CERT_TRUST_IS_NOT_SIGNATURE_VALID | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC |
                           CERT_TRUST_IS_REVOKED;
      const bool selfSigned =
          simple->cElement > 0 &&
          (simple->rgpElement[simple->cElement - 1]->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED) != 0;
      facts.chainComplete = selfSigned && (simple->TrustStatus.dwErrorStatus & broken) == 0;
    }
    if (chain) api.freeChain(chain);
    api.freeCertificate(leaf);
  }
  if (msg) api.msgClose(msg);
  if (store) api.closeStore(store, 0);
}

}  // namespace

SignerFacts signerFacts(const std::string& path) {
  SignerFacts facts;
  const CryptoApi& api = crypto();
  if (!api.loaded) return facts;
  const std::wstring file = wide(path);
  facts.signatureValid = signatureVerifies(api, file);
  if (facts.signatureValid) readSigner(api, file, facts);
  return facts;
}

MaybeError checkBootstrapperSigner(const std::string& path) {
  std::vector<TrustedSigner> trusted(std::begin(kMicrosoftSigners), std::end(kMicrosoftSigners));
  if (settings::kTestSignerSha1[0] != '\0') {
    trusted.push_back({settings::kTestSignerSha1, settings::kTestSignerOrganization});
  }
  return judgeSigner(signerFacts(path), trusted);
}

}  // namespace tovira
