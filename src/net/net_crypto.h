// What the network game asks of OpenSSL: random bytes, hashes and keyed hashes, a comparison that
// takes the same time whatever it finds, and the key and certificate made for one game. Each
// throws std::runtime_error when the system's OpenSSL cannot be loaded.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "net/net_wire.h"

using TDigest = std::array<uint8_t, 32>;

// Why OpenSSL cannot be used (its library missing or incomplete), or empty when it can. The
// other functions throw std::runtime_error with this text in that case.
std::string CryptoProblem();

// Bytes from the operating system's generator through OpenSSL; throws when it has none.
void FillRandom(uint8_t* data, std::size_t size);
template <std::size_t N>
std::array<uint8_t, N> RandomArray() {
    std::array<uint8_t, N> a{};
    FillRandom(a.data(), N);
    return a;
}

// A run of byte strings fed to a hash one after another.
using TParts = std::initializer_list<std::string_view>;
template <std::size_t N>
std::string_view View(const std::array<uint8_t, N>& a) {
    return {reinterpret_cast<const char*>(a.data()), N};
}

TDigest Sha256(TParts parts);
TDigest HmacSha256(std::string_view key, TParts parts);
bool SameBytes(const uint8_t* a, const uint8_t* b, std::size_t size);
template <std::size_t N>
bool SameBytes(const std::array<uint8_t, N>& a, const std::array<uint8_t, N>& b) {
    return SameBytes(a.data(), b.data(), N);
}

// A key pair and a self-signed certificate made for one game, in PEM, with the SHA-256 of the
// certificate's DER form.
struct TGameCertificate {
    std::string KeyPem;
    std::string CertificatePem;
    TDigest Fingerprint{};
};
// Throws std::runtime_error naming the step that failed.
TGameCertificate MakeGameCertificate();
