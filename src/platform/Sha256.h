#pragma once
// The SHA-256 digest of a byte string: what an administrator compares with the image the
// maker published, to prove which firmware went into a drive. The digest itself comes from
// the operating system's cryptography (posix/, windows/); the text form is the same on
// every system.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace flox::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

// None only when the system's cryptography cannot be used.
std::optional<Sha256Digest> Sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits; empty when it cannot be had.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace flox::platform
