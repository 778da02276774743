// OpenSSL behind the few calls the network game makes. Its libcrypto is opened when a network
// game first needs it: linked to the program, it would cost every start over a megabyte.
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

#include "foundation/shared_library.h"

namespace {

// Every function of libcrypto used here, called through the pointers of `Crypto()`.
#define DRELK_LIBCRYPTO_FUNCTIONS(F)                                                               \
    F(ASN1_INTEGER_set_uint64)                                                                     \
    F(BIO_ctrl)                                                                                    \
    F(BIO_free_all)                                                                                \
    F(BIO_new)                                                                                     \
    F(BIO_s_mem)                                                                                   \
    F(CRYPTO_memcmp)                                                                               \
    F(EVP_Digest)                                                                                  \
    F(EVP_DigestFinal_ex)                                                                          \
    F(EVP_DigestInit_ex)                                                                           \
    F(EVP_DigestUpdate)                                                                            \
    F(EVP_MD_CTX_free)                                                                             \
    F(EVP_MD_CTX_new)                                                                              \
    F(EVP_PKEY_Q_keygen)                                                                           \
    F(EVP_PKEY_free)                                                                               \
    F(EVP_sha256)                                                                                  \
    F(HMAC)                                                                                        \
    F(PEM_write_bio_PrivateKey)                                                                    \
    F(PEM_write_bio_X509)                                                                          \
    F(RAND_bytes)                                                                                  \
    F(X509_NAME_add_entry_by_txt)                                                                  \
    F(X509_digest)                                                                                 \
    F(X509_free)                                                                                   \
    F(X509_get_serialNumber)                                                                       \
    F(X509_get_subject_name)                                                                       \
    F(X509_getm_notAfter)                                                                          \
    F(X509_getm_notBefore)                                                                         \
    F(X509_gmtime_adj)                                                                             \
    F(X509_new)                                                                                    \
    F(X509_set_issuer_name)                                                                        \
    F(X509_set_pubkey)                                                                             \
    F(X509_set_version)                                                                            \
    F(X509_sign)

struct TLibCrypto {
// Each entry becomes a member pointer typed after the libcrypto declaration of the same name, so a
// call through it is checked against the real prototype; all start null until bound.
#define DRELK_DECLARE(name) decltype(&::name) name = nullptr;
    DRELK_LIBCRYPTO_FUNCTIONS(DRELK_DECLARE)
#undef DRELK_DECLARE
    std::string Error;
};

// Binds every function listed above from the versioned library and gathers any failure into
// `Error` instead of throwing, so the one-time load in `Crypto()` can hold the outcome.
TLibCrypto LoadLibCrypto() {
    TSharedLibrary library({"libcrypto.so.3"});
    TLibCrypto lib;
// The name is passed as text (`#name`), so each pointer is looked up by exactly the symbol name it
// is declared after.
#define DRELK_BIND(name) library.Bind(lib.name, #name);
    DRELK_LIBCRYPTO_FUNCTIONS(DRELK_BIND)
#undef DRELK_BIND
    if (!library.Error().empty()) {
        // Any binding failure makes the whole table unusable; `Crypto()` then throws this text on
        // every call.
        lib.Error = "OpenSSL is missing: " + library.Error();
    }
    return lib;
}

// Opened on first use, once for the program; throws std::runtime_error if it cannot be.
const TLibCrypto& Crypto() {
    // The static is built once, on the first call, and it keeps a failed load as well as a good
    // one, so the library is never tried again and every later call throws the same error.
    static const TLibCrypto lib = LoadLibCrypto();
    if (!lib.Error.empty()) {
        throw std::runtime_error(lib.Error);
    }
    return lib;
}

// These deleters go through `Crypto()` too; they only run on objects that `Crypto()` already made,
// so the library is loaded by then.
struct TFreePKey {
    void operator()(EVP_PKEY* p) const { Crypto().EVP_PKEY_free(p); }
};
struct TFreeX509 {
    void operator()(X509* p) const { Crypto().X509_free(p); }
};
struct TFreeBio {
    void operator()(BIO* p) const { Crypto().BIO_free_all(p); }
};
struct TFreeMdCtx {
    void operator()(EVP_MD_CTX* p) const { Crypto().EVP_MD_CTX_free(p); }
};
using TPKey = std::unique_ptr<EVP_PKEY, TFreePKey>;
using TX509 = std::unique_ptr<X509, TFreeX509>;
using TBio = std::unique_ptr<BIO, TFreeBio>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TFreeMdCtx>;

// Names the failed step in the exception text, so a failure inside `MakeGameCertificate` says
// which part broke.
[[noreturn]] void Fail(const char* step) {
    throw std::runtime_error(std::string("MakeGameCertificate: ") + step + " failed");
}

std::string BioText(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data, a macro over BIO_ctrl.
    const long size = Crypto().BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    // A zero or negative size gives an empty string instead of reading from `data`.
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

} // namespace

// Lets a caller ask whether the network game can run without catching: an empty string means the
// library loaded, and otherwise the load error's text is returned.
std::string CryptoProblem() {
    try {
        Crypto();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

void FillRandom(uint8_t* data, std::size_t size) {
    const TLibCrypto& c = Crypto();
    // `size` must fit an int; RAND_bytes returns 1 only when it filled every byte, and anything
    // else becomes an exception.
    if (c.RAND_bytes(data, static_cast<int>(size)) != 1) {
        throw std::runtime_error("no random bytes to be had from the system");
    }
}

TDigest Sha256(TParts parts) {
    const TLibCrypto& c = Crypto();
    TMdCtx ctx(c.EVP_MD_CTX_new());
    TDigest digest{};
    unsigned int size = 0;
    // The chain of `ok &&` skips every later step once one fails, and a null context fails here,
    // so each failure ends in the single throw below.
    bool ok = ctx && c.EVP_DigestInit_ex(ctx.get(), c.EVP_sha256(), nullptr) == 1;
    for (std::string_view part : parts) {
        // Feeding the parts one after another hashes their concatenation: ("ab","c") and
        // ("a","bc") give the same digest.
        ok = ok && c.EVP_DigestUpdate(ctx.get(), part.data(), part.size()) == 1;
    }
    ok = ok && c.EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) == 1;
    if (!ok) {
        throw std::runtime_error("SHA-256 failed");
    }
    return digest;
}

TDigest HmacSha256(std::string_view key, TParts parts) {
    const TLibCrypto& c = Crypto();
    std::string message;
    // The parts are joined into one buffer before the single HMAC call, so as with `Sha256` only
    // the joined bytes count.
    for (std::string_view part : parts) {
        message.append(part);
    }
    TDigest mac{};
    unsigned int size = 0;
    // HMAC returns null on failure; the length written to `size` is not checked, and the SHA-256
    // digest fills all of `mac`.
    if (c.HMAC(c.EVP_sha256(), key.data(), static_cast<int>(key.size()),
               reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
               &size) == nullptr) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return mac;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, std::size_t size) {
    const TLibCrypto& c = Crypto();
    // CRYPTO_memcmp takes the same time wherever the bytes differ, and only equality is reported,
    // not order.
    return c.CRYPTO_memcmp(a, b, size) == 0;
}

TGameCertificate MakeGameCertificate() {
    const TLibCrypto& c = Crypto();
    // EVP_EC_gen, a macro over EVP_PKEY_Q_keygen.
    TPKey key(c.EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!key) {
        Fail("EVP_EC_gen");
    }
    TX509 cert(c.X509_new());
    if (!cert || c.X509_set_version(cert.get(), X509_VERSION_3) != 1) {
        Fail("X509_new");
    }
    // A random serial keeps two certificates of the same moment apart.
    const auto serial = RandomArray<8>();
    uint64_t number = 0;
    for (uint8_t b : serial) {
        // Builds the number big-endian: the bytes 01 02 would give 0x0102.
        number = number << 8 | b;
    }
    // Dropping the lowest bit leaves at most 63 bits, so the serial is a positive number below
    // 2^63.
    c.ASN1_INTEGER_set_uint64(c.X509_get_serialNumber(cert.get()), number >> 1);
    // Valid from an hour back (clocks differ) for two days: one game's certificate.
    c.X509_gmtime_adj(c.X509_getm_notBefore(cert.get()), -3600);
    // Both limits count from the current time, so notAfter is 172800 seconds ahead and notBefore
    // 3600 seconds back.
    c.X509_gmtime_adj(c.X509_getm_notAfter(cert.get()), 2 * 24 * 3600);
    X509_NAME* name = c.X509_get_subject_name(cert.get());
    // A length of -1 means the text runs to its terminating zero, and a location of -1 adds the
    // entry at the end of the name.
    c.X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                 reinterpret_cast<const unsigned char*>("Drelk game"), -1, -1, 0);
    // Issuer and subject are the same name, so the certificate is self-signed with its own key.
    if (c.X509_set_issuer_name(cert.get(), name) != 1 ||
        c.X509_set_pubkey(cert.get(), key.get()) != 1) {
        Fail("X509_set_pubkey");
    }
    // X509_sign returns the signature's length, so only zero means failure.
    if (c.X509_sign(cert.get(), key.get(), c.EVP_sha256()) == 0) {
        Fail("X509_sign");
    }

    TGameCertificate out;
    TBio keyBio(c.BIO_new(c.BIO_s_mem()));
    TBio certBio(c.BIO_new(c.BIO_s_mem()));
    // A null memory BIO or a failed PEM write fails here, before any text is read out.
    if (!keyBio || !certBio ||
        c.PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr,
                                   nullptr) != 1 ||
        c.PEM_write_bio_X509(certBio.get(), cert.get()) != 1) {
        Fail("PEM_write");
    }
    // The private key is written without a cipher, so the PEM holds it unencrypted.
    out.KeyPem = BioText(keyBio.get());
    out.CertificatePem = BioText(certBio.get());
    unsigned int size = 0;
    // The fingerprint is the SHA-256 of the encoded certificate; the length must come back as
    // exactly 32 bytes.
    if (c.X509_digest(cert.get(), c.EVP_sha256(), out.Fingerprint.data(), &size) != 1 ||
        size != 32) {
        Fail("X509_digest");
    }
    return out;
}
