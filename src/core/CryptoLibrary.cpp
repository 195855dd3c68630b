/*
 * Opens libcrypto at run time and fills a table of its function pointers, all or nothing.
 * cryptoLibrary keeps one table for the whole process; loadCryptoLibrary builds a new one for the
 * file name it is given.
 */
#include "CryptoLibrary.h"

#include <dlfcn.h>

namespace quolva {

namespace {
template <typename Function> bool lookUp(void* library, const char* name, Function& function) {
    // The cast checks nothing, so the name has to belong to the function that gave the member its
    // type.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}
} // namespace

std::optional<CryptoLibrary> loadCryptoLibrary(const char* fileName) {
    // RTLD_NOW makes an unresolvable symbol fail here instead of at a later call.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    CryptoLibrary functions;
    const bool complete = lookUp(library, "EVP_CIPHER_CTX_new", functions.cipherContextNew) &&
                          lookUp(library, "EVP_CIPHER_CTX_free", functions.cipherContextFree) &&
                          lookUp(library, "EVP_CIPHER_CTX_ctrl", functions.cipherContextControl) &&
                          lookUp(library, "EVP_EncryptInit_ex", functions.encryptInit) &&
                          lookUp(library, "EVP_EncryptUpdate", functions.encryptUpdate) &&
                          lookUp(library, "EVP_EncryptFinal_ex", functions.encryptFinal) &&
                          lookUp(library, "EVP_DecryptInit_ex", functions.decryptInit) &&
                          lookUp(library, "EVP_DecryptUpdate", functions.decryptUpdate) &&
                          lookUp(library, "EVP_DecryptFinal_ex", functions.decryptFinal) &&
                          lookUp(library, "EVP_aes_256_gcm", functions.aes256Gcm) &&
                          lookUp(library, "EVP_aes_256_cbc", functions.aes256Cbc) &&
                          lookUp(library, "RAND_bytes", functions.randomBytes);
    if (!complete) {
        dlclose(library);
        return std::nullopt;
    }
    // The handle is left open on purpose: the pointers lead into the mapped library.
    return functions;
}

const char* cryptoLibraryFileName() {
    return QUOLVA_CRYPTO_LIBRARY;
}

const CryptoLibrary* cryptoLibrary() {
    // A failed load is remembered as well and not tried again.
    static const std::optional<CryptoLibrary> library = loadCryptoLibrary(cryptoLibraryFileName());
    return library ? &*library : nullptr;
}

} // namespace quolva
