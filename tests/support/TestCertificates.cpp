/*
 * Builds X.509 certificates and keys with OpenSSL and hands them out as PEM bytes. makeCertificate
 * does the work for authority and server certificates alike: it generates a new P-256 key, fills
 * in the fields and extensions, and signs with the given issuer's key or, without one, with the
 * new key itself. The authority is held as PEM, so issuing a server certificate first parses it
 * back into OpenSSL objects. A failed build comes back as an empty TestCertificate, which isNull()
 * reports.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quolva::test {

namespace {

// The pointer's type picks the overload, so another OpenSSL type held in Owned needs its own
// overload here or the code does not compile.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
};
template <typename T> using Owned = std::unique_ptr<T, Free>;

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied out before the
// caller's Owned frees the BIO.
QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

QByteArray certificatePem(X509* certificate) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), certificate);
    return bioBytes(bio.get());
}

// No cipher and no passphrase are given, so the key is written unencrypted and parseKey can read
// it without asking for one.
QByteArray keyPem(EVP_PKEY* key) {
    Owned<BIO> bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioBytes(bio.get());
}

// The BIO reads pem's bytes in place, so pem has to outlive it. The result is null when the bytes
// hold no readable certificate.
Owned<X509> parseCertificate(const QByteArray& pem) {
    Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return Owned<X509>(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

Owned<EVP_PKEY> parseKey(const QByteArray& pem) {
    Owned<BIO> bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    return Owned<EVP_PKEY>(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// The value uses OpenSSL's configuration syntax, as in "critical,CA:TRUE". "hash" and "keyid" take
// their data from the two certificates in the context, so the public key must be set before.
// X509_add_ext stores a copy, hence the free whether or not it succeeded.
bool addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Builds and signs one certificate. Without an issuer it signs itself.
TestCertificate makeCertificate(const char* commonName, bool authority, long validSeconds, X509* issuer,
                                EVP_PKEY* issuerKey) {
    Owned<EVP_PKEY> key(EVP_EC_gen("P-256"));
    Owned<X509> certificate(X509_new());
    Owned<BIGNUM> serial(BN_new());
    if (!key || !certificate || !serial)
        return {};
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(certificate.get(), 2);
    BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get()));
    // Both offsets are seconds from now. Starting an hour ago keeps the certificate valid for a
    // clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validSeconds);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quolva tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // A self-signed certificate copies its issuer name from its own subject, so the subject has to
    // be complete by now.
    X509* signer = issuer ? issuer : certificate.get();
    EVP_PKEY* signerKey = issuerKey ? issuerKey : key.get();
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));

    // The subject key identifier comes first: when the certificate signs itself, "keyid:always"
    // looks that identifier up in this same certificate and fails if it is not there yet.
    bool ok = addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash") &&
              addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (authority) {
        ok = ok && addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE") &&
             addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        ok = ok && addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
             addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature") &&
             addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth") &&
             addExtension(certificate.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // The signature covers everything set above, so signing comes last; X509_sign returns the
    // signature's size, or 0 on failure.
    if (!ok || X509_sign(certificate.get(), signerKey, EVP_sha256()) == 0)
        return {};
    return {certificatePem(certificate.get()), keyPem(key.get())};
}

bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    file.setPermissions(permissions);
    return written;
}

} // namespace

QSslCertificate TestCertificate::certificate() const {
    return QSslCertificate(certificatePem, QSsl::Pem);
}

// QSsl::Ec has to match the kind of key makeCertificate generates.
QSslKey TestCertificate::key() const {
    return QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
}

TestCertificateAuthority TestCertificateAuthority::generate() {
    TestCertificateAuthority authority;
    authority.m_authority = makeCertificate("Quolva Test CA", true, 10L * 365 * 24 * 3600, nullptr, nullptr);
    return authority;
}

// The stored pair is reused only when both files open and both parse. Otherwise a new pair
// replaces them, and a client that still holds the old ca.pem rejects certificates issued from the
// new one.
TestCertificateAuthority TestCertificateAuthority::loadOrCreate(const QString& folder) {
    QDir().mkpath(folder);
    const QDir dir(folder);
    QFile certificateFile(dir.filePath(QStringLiteral("ca.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("ca-key.pem")));
    if (certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
        TestCertificateAuthority authority;
        authority.m_authority = {certificateFile.readAll(), keyFile.readAll()};
        if (parseCertificate(authority.m_authority.certificatePem) && parseKey(authority.m_authority.keyPem))
            return authority;
    }
    TestCertificateAuthority authority = generate();
    if (authority.isNull() ||
        !writeFile(dir.filePath(QStringLiteral("ca-key.pem")), authority.m_authority.keyPem,
                   QFile::ReadOwner | QFile::WriteOwner) ||
        !writeFile(dir.filePath(QStringLiteral("ca.pem")), authority.m_authority.certificatePem,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        return {};
    return authority;
}

const TestCertificateAuthority& TestCertificateAuthority::shared() {
    static const TestCertificateAuthority authority = generate();
    return authority;
}

// The statics are set up on the first call, the folder before the file in it, and later calls
// return the same path. The folder is removed when the statics are destroyed at normal exit.
QString TestCertificateAuthority::sharedCertificateFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("test-ca.pem"));
        writeFile(file, shared().authority().certificatePem, QFile::ReadOwner | QFile::WriteOwner);
        return file;
    }();
    return path;
}

// Each call makes a new key and serial, valid for 24 * 3600 = 86,400 seconds. A null authority
// fails to parse and gives a null certificate.
TestCertificate TestCertificateAuthority::issueServerCertificate() const {
    Owned<X509> issuer = parseCertificate(m_authority.certificatePem);
    Owned<EVP_PKEY> issuerKey = parseKey(m_authority.keyPem);
    if (!issuer || !issuerKey)
        return {};
    return makeCertificate("127.0.0.1", false, 24L * 3600, issuer.get(), issuerKey.get());
}

TestCertificate TestCertificateAuthority::untrustedServerCertificate() {
    return makeCertificate("127.0.0.1", false, 24L * 3600, nullptr, nullptr);
}

} // namespace quolva::test
