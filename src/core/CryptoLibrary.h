#pragma once

#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>

namespace quolva {

// The libcrypto functions the ciphers use, looked up in the library when a cipher is
// first used: a start that enciphers nothing neither maps nor relocates the library.
struct CryptoLibrary {
    decltype(&EVP_CIPHER_CTX_new) cipherContextNew = nullptr;
    decltype(&EVP_CIPHER_CTX_free) cipherContextFree = nullptr;
    decltype(&EVP_CIPHER_CTX_ctrl) cipherContextControl = nullptr;
    decltype(&EVP_EncryptInit_ex) encryptInit = nullptr;
    decltype(&EVP_EncryptUpdate) encryptUpdate = nullptr;
    decltype(&EVP_EncryptFinal_ex) encryptFinal = nullptr;
    decltype(&EVP_DecryptInit_ex) decryptInit = nullptr;
    decltype(&EVP_DecryptUpdate) decryptUpdate = nullptr;
    decltype(&EVP_DecryptFinal_ex) decryptFinal = nullptr;
    decltype(&EVP_aes_256_gcm) aes256Gcm = nullptr;
    decltype(&EVP_aes_256_cbc) aes256Cbc = nullptr;
    decltype(&RAND_bytes) randomBytes = nullptr;

    struct ContextDeleter {
        decltype(&EVP_CIPHER_CTX_free) free;
        void operator()(EVP_CIPHER_CTX* context) const { free(context); }
    };
    using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;
    // A fresh cipher context (null when the library has no memory for one).
    Context newContext() const { return Context(cipherContextNew(), ContextDeleter{cipherContextFree}); }
};

// The functions of the library of that file name, or none when it cannot be opened or
// lacks one of them. The library stays loaded.
std::optional<CryptoLibrary> loadCryptoLibrary(const char* fileName);

// The file name of the system's libcrypto, as the build found it.
const char* cryptoLibraryFileName();

// The system's libcrypto, loaded at the first call (thread-safe); null when it cannot
// be loaded, and then every cipher fails (the deployment check says so first).
const CryptoLibrary* cryptoLibrary();

} // namespace quolva
