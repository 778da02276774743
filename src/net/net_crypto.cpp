// OpenSSL behind the few calls the network game makes.
#include "net/net_crypto.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace {

template <typename T, void (*Free)(T*)>
struct TFreer {
    void operator()(T* p) const { Free(p); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TFreer<EVP_PKEY, EVP_PKEY_free>>;
using TX509 = std::unique_ptr<X509, TFreer<X509, X509_free>>;
using TBio = std::unique_ptr<BIO, TFreer<BIO, BIO_free_all>>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreer<EVP_MD_CTX, EVP_MD_CTX_free>>;

[[noreturn]] void Fail(const char* step) {
    throw std::runtime_error(std::string("MakeGameCertificate: ") + step + " failed");
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

void FillRandom(uint8_t* data, std::size_t size) {
    if (RAND_bytes(data, static_cast<int>(size)) != 1) {
        throw std::runtime_error("no random bytes to be had from the system");
    }
}

TDigest Sha256(TParts parts) {
    TMdCtx ctx(EVP_MD_CTX_new());
    TDigest digest{};
    unsigned int size = 0;
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    for (std::string_view part : parts) {
        ok = ok && EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1;
    }
    ok = ok && EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) == 1;
    if (!ok) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

TDigest HmacSha256(std::string_view key, TParts parts) {
    std::string message;
    for (std::string_view part : parts) {
        message.append(part);
    }
    TDigest mac{};
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
             &size) == nullptr) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return mac;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, std::size_t size) {
    return CRYPTO_memcmp(a, b, size) == 0;
}

TGameCertificate MakeGameCertificate() {
    TPKey key(EVP_EC_gen("P-256"));
    if (!key) {
        Fail("EVP_EC_gen");
    }
    TX509 cert(X509_new());
    if (!cert || X509_set_version(cert.get(), X509_VERSION_3) != 1) {
        Fail("X509_new");
    }
    // A random serial keeps two certificates of the same moment apart.
    const auto serial = RandomArray<8>();
    uint64_t number = 0;
    for (uint8_t b : serial) {
        number = number << 8 | b;
    }
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert.get()), number >> 1);
    // Valid from an hour back (clocks differ) for two days: one game's certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Drelk game"), -1, -1, 0);
    if (X509_set_issuer_name(cert.get(), name) != 1 ||
        X509_set_pubkey(cert.get(), key.get()) != 1) {
        Fail("X509_set_pubkey");
    }
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        Fail("X509_sign");
    }

    TGameCertificate out;
    TBio keyBio(BIO_new(BIO_s_mem()));
    TBio certBio(BIO_new(BIO_s_mem()));
    if (!keyBio || !certBio ||
        PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
            1 ||
        PEM_write_bio_X509(certBio.get(), cert.get()) != 1) {
        Fail("PEM_write");
    }
    out.KeyPem = BioText(keyBio.get());
    out.CertificatePem = BioText(certBio.get());
    unsigned int size = 0;
    if (X509_digest(cert.get(), EVP_sha256(), out.Fingerprint.data(), &size) != 1 || size != 32) {
        Fail("X509_digest");
    }
    return out;
}
