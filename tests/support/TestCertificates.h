#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace quolva::test {

// A certificate and its private key, in PEM.
struct TestCertificate {
    QByteArray certificatePem;
    QByteArray keyPem;

    QSslCertificate certificate() const;
    QSslKey key() const;
    bool isNull() const { return certificatePem.isEmpty() || keyPem.isEmpty(); }
};

// A certificate authority made at test time (ECDSA P-256, SHA-256), which signs server
// certificates for 127.0.0.1 and localhost. Clients trust it by adding its certificate
// to their TLS configuration.
class TestCertificateAuthority {
public:
    // A new authority; null on failure.
    static TestCertificateAuthority generate();
    // The authority kept in folder (ca.pem, ca-key.pem), made and saved there when missing.
    static TestCertificateAuthority loadOrCreate(const QString& folder);
    // One authority per process, with its certificate saved in a temporary file.
    static const TestCertificateAuthority& shared();
    static QString sharedCertificateFile();

    // A server certificate for IP 127.0.0.1 and DNS localhost, valid for a day.
    TestCertificate issueServerCertificate() const;
    // A self-signed server certificate that no client trusts.
    static TestCertificate untrustedServerCertificate();

    const TestCertificate& authority() const { return m_authority; }
    bool isNull() const { return m_authority.isNull(); }

private:
    TestCertificate m_authority;
};

} // namespace quolva::test
