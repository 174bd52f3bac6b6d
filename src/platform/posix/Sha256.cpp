// SHA-256 through nettle, the cryptography library of the Debian systems this build is for.
#include <nettle/sha2.h>

#include "platform/Sha256.h"

namespace flox::platform {

std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  // nettle takes a size_t length; feed it in pieces so that no length is ever cut.
  constexpr std::size_t kPiece = std::size_t {1} << 30;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kPiece) {
    const std::span<const std::uint8_t> piece = bytes.subspan(offset, std::min(kPiece, bytes.size() - offset));
    sha256_update(&context, piece.size(), piece.data());
  }
  Sha256Digest digest {};
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace flox::platform
