#include "sys/ecdsa_win.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/dll_win.h"
#include "sys/handle_win.h"

namespace tovira {
namespace {

// The functions of bcrypt.dll the check calls, bound once at first use.
struct BcryptApi {
  decltype(&::BCryptOpenAlgorithmProvider) openAlgorithm = nullptr;
  decltype(&::BCryptCloseAlgorithmProvider) closeAlgorithm = nullptr;
  decltype(&::BCryptImportKeyPair) importKeyPair = nullptr;
  decltype(&::BCryptDestroyKey) destroyKey = nullptr;
  decltype(&::BCryptCreateHash) createHash = nullptr;
  decltype(&::BCryptHashData) hashData = nullptr;
  decltype(&::BCryptFinishHash) finishHash = nullptr;
  decltype(&::BCryptDestroyHash) destroyHash = nullptr;
  decltype(&::BCryptVerifySignature) verifySignature = nullptr;
  bool loaded = false;
};

BcryptApi loadBcrypt() {
  BcryptApi api;
  // bcrypt.dll is not a KnownDLL on every Windows 10: System32 only.
  const HMODULE m = systemDll(L"bcrypt.dll");
  bool ok = m != nullptr;
  bind(m, "BCryptOpenAlgorithmProvider", api.openAlgorithm, ok);
  bind(m, "BCryptCloseAlgorithmProvider", api.closeAlgorithm, ok);
  bind(m, "BCryptImportKeyPair", api.importKeyPair, ok);
  bind(m, "BCryptDestroyKey", api.destroyKey, ok);
  bind(m, "BCryptCreateHash", api.createHash, ok);
  bind(m, "BCryptHashData", api.hashData, ok);
  bind(m, "BCryptFinishHash", api.finishHash, ok);
  bind(m, "BCryptDestroyHash", api.destroyHash, ok);
  bind(m, "BCryptVerifySignature", api.verifySignature, ok);
  api.loaded = ok;
  return api;
}

const BcryptApi& bcrypt() {
  static const BcryptApi api = loadBcrypt();
  return api;
}

struct CngAlgorithmTraits {
  using type = BCRYPT_ALG_HANDLE;
  static type none() { return nullptr; }
  static bool valid(type h) { return h != nullptr; }
  static void close(type h) { bcrypt().closeAlgorithm(h, 0); }
};
struct CngKeyTraits {
  using type = BCRYPT_KEY_HANDLE;
  static type none() { return nullptr; }
  static bool valid(type h) { return h != nullptr; }
  static void close(type h) { bcrypt().destroyKey(h); }
};
struct CngHashTraits {
  using type = BCRYPT_HASH_HANDLE;
  static type none() { return nullptr; }
  static bool valid(type h) { return h != nullptr; }
  static void close(type h) { bcrypt().destroyHash(h); }
};

bool succeeded(NTSTATUS status) { return status >= 0; }

Owned<CngAlgorithmTraits> openAlgorithm(const wchar_t* name) {
  BCRYPT_ALG_HANDLE h = nullptr;
  if (!succeeded(bcrypt().openAlgorithm(&h, name, nullptr, 0))) return {};
  return Owned<CngAlgorithmTraits>(h);
}

constexpr size_t kDigestBytes = 32;
// BCryptHashData takes a ULONG of bytes at a time.
constexpr size_t kHashPieceBytes = 1u << 30;

bool sha256(std::string_view message, uint8_t (&digest)[kDigestBytes]) {
  const BcryptApi& api = bcrypt();
  const Owned<CngAlgorithmTraits> alg = openAlgorithm(BCRYPT_SHA256_ALGORITHM);
  if (!alg) return false;
  BCRYPT_HASH_HANDLE raw = nullptr;
  if (!succeeded(api.createHash(alg.get(), &raw, nullptr, 0, nullptr, 0, 0))) return false;
  const Owned<CngHashTraits> hash(raw);
  while (!message.empty()) {
    const size_t n = std::min(message.size(), kHashPieceBytes);
    // CNG reads the input only; its parameter is not const.
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(message.data()));
    if (!succeeded(api.hashData(hash.get(), bytes, static_cast<ULONG>(n), 0))) return false;
    message.remove_prefix(n);
  }
  return succeeded(api.finishHash(hash.get(), digest, kDigestBytes, 0));
}

Owned<CngKeyTraits> importPublicKey(BCRYPT_ALG_HANDLE alg, const P256Pair& xy) {
  // The blob: its header, then X and Y.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + xy.size());
  const BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(xy.size() / 2)};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, xy.data(), xy.size());
  BCRYPT_KEY_HANDLE key = nullptr;
  if (!succeeded(bcrypt().importKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(),
                                        static_cast<ULONG>(blob.size()), 0)))
    return {};
  return Owned<CngKeyTraits>(key);
}

}  // namespace

bool verifyP256(const P256Pair& key, std::string_view message, const P256Pair& signature) {
  const BcryptApi& api = bcrypt();
  if (!api.loaded) return false;
  uint8_t digest[kDigestBytes];
  if (!sha256(message, digest)) return false;
  const Owned<CngAlgorithmTraits> ecdsa = openAlgorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!ecdsa) return false;
  const Owned<CngKeyTraits> k = importPublicKey(ecdsa.get(), key);
  if (!k) return false;
  P256Pair rs = signature;  // CNG's parameter is not const
  return api.verifySignature(k.get(), nullptr, digest, kDigestBytes, rs.data(), static_cast<ULONG>(rs.size()), 0) ==
         0;  // STATUS_SUCCESS; STATUS_INVALID_SIGNATURE otherwise
}

}  // namespace tovira
