// SHA-256 through the system's cryptography (CNG), which every Windows since Vista has.
#include "platform/Sha256.h"

#include <limits>

#include "platform/windows/Win32.h"

#include <bcrypt.h>

namespace flox::platform {
namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

// Closes what the hash needs in the reverse order of opening, whatever path leaves.
struct HashHandles {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~HashHandles() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

}  // namespace

std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes) {
  HashHandles handles;
  if (!Succeeded(BCryptOpenAlgorithmProvider(&handles.algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(handles.algorithm, &handles.hash, nullptr, 0, nullptr, 0, 0))) {
    return std::nullopt;
  }
  // BCryptHashData takes a 32-bit length: larger inputs go in pieces.
  constexpr std::size_t kPiece = std::numeric_limits<ULONG>::max();
  for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece) {
    const std::size_t length = std::min(kPiece, bytes.size() - offset);
    if (!Succeeded(
            BCryptHashData(handles.hash, const_cast<PUCHAR>(bytes.data() + offset), static_cast<ULONG>(length), 0))) {
      return std::nullopt;
    }
  }
  Sha256Digest digest {};
  if (!Succeeded(BCryptFinishHash(handles.hash, digest.data(), static_cast<ULONG>(digest.size()), 0)))
    return std::nullopt;
  return digest;
}

}  // namespace flox::platform
