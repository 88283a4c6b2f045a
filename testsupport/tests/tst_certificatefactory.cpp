#include "certificatefactory.h"
#include "temporarydeviceroot.h"

#include <bastra_certman.h>

#include <QtTest>

#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

namespace {

QString subjectEntry(X509 *cert, int nid)
{
    X509_NAME *name = X509_get_subject_name(cert);
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return QString();
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

qint64 secondsOf(const ASN1_TIME *time)
{
    struct tm parts;
    if (ASN1_TIME_to_tm(time, &parts) != 1)
        return -1;
    return QDateTime(QDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday),
                     QTime(parts.tm_hour, parts.tm_min, parts.tm_sec), Qt::UTC)
        .toSecsSinceEpoch();
}

bool verifiedBy(X509 *cert, X509 *issuer)
{
    EVP_PKEY *key = X509_get0_pubkey(issuer);
    return key && X509_verify(cert, key) == 1 && X509_check_issued(issuer, cert) == X509_V_OK;
}

} // namespace

// The test material other tests build on must be what it claims to be.
class CertificateFactoryTest : public QObject
{
    Q_OBJECT

private slots:
    void subjectsValidityAndSerials()
    {
        CertificateOptions options;
        options.commonName = QStringLiteral("Ströme \"quoted\" & <odd> 証明書");
        options.organization = QStringLiteral("Org, Inc.");
        options.extraSubject = { { QStringLiteral("OU"), QStringLiteral("Unit") } };
        options.notBefore = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        options.notAfter = QDateTime(QDate(2061, 1, 1), QTime(0, 0, 0), Qt::UTC);  // past 2049: GeneralizedTime
        options.serial = -42;
        const auto made = CertificateFactory::makeSelfSigned(options);
        QVERIFY(!made.isNull());
        X509 *cert = made.certificate.data();
        QCOMPARE(subjectEntry(cert, NID_commonName), options.commonName);
        QCOMPARE(subjectEntry(cert, NID_organizationName), options.organization);
        QCOMPARE(subjectEntry(cert, NID_organizationalUnitName), QStringLiteral("Unit"));
        QCOMPARE(secondsOf(X509_get0_notBefore(cert)), options.notBefore.toSecsSinceEpoch());
        QCOMPARE(secondsOf(X509_get0_notAfter(cert)), options.notAfter.toSecsSinceEpoch());
        int64_t serial = 0;
        QCOMPARE(ASN1_INTEGER_get_int64(&serial, X509_get0_serialNumber(cert)), 1);
        QCOMPARE(qint64(serial), qint64(-42));
        QCOMPARE(X509_check_ca(cert), 0);
        QCOMPARE(X509_check_private_key(cert, made.key.data()), 1);

        // Expired and not-yet-valid windows, by offsets from now.
        options.notBefore = CertificateFactory::daysFromNow(-30);
        options.notAfter = CertificateFactory::fromNow(-60);
        const auto expired = CertificateFactory::makeSelfSigned(options);
        QVERIFY(X509_cmp_current_time(X509_get0_notAfter(expired.certificate.data())) < 0);
        options.notBefore = CertificateFactory::daysFromNow(10);
        options.notAfter = CertificateFactory::daysFromNow(20);
        const auto future = CertificateFactory::makeSelfSigned(options);
        QVERIFY(X509_cmp_current_time(X509_get0_notBefore(future.certificate.data())) > 0);
    }

    void chains()
    {
        const auto root = CertificateFactory::makeCa(QStringLiteral("Root"));
        QVERIFY(!root.isNull());
        QCOMPARE(X509_check_ca(root.certificate.data()), 1);
        QVERIFY(verifiedBy(root.certificate.data(), root.certificate.data()));

        CertificateOptions intermediateOptions;
        intermediateOptions.commonName = QStringLiteral("Intermediate");
        intermediateOptions.isCa = true;
        intermediateOptions.keyType = CertificateKeyType::Rsa;
        const auto intermediate = CertificateFactory::makeIssued(intermediateOptions, root);
        QVERIFY(verifiedBy(intermediate.certificate.data(), root.certificate.data()));
        QCOMPARE(EVP_PKEY_get_base_id(intermediate.key.data()), EVP_PKEY_RSA);

        const auto leaf = CertificateFactory::makeIssued(CertificateOptions(), intermediate);
        QVERIFY(verifiedBy(leaf.certificate.data(), intermediate.certificate.data()));
        QVERIFY(!verifiedBy(leaf.certificate.data(), root.certificate.data()));
        QCOMPARE(X509_check_ca(leaf.certificate.data()), 0);
    }

    void encodings()
    {
        const auto ca = CertificateFactory::makeCa(QStringLiteral("CA"));
        const auto made = CertificateFactory::makeIssued(CertificateOptions(), ca);
        X509 *cert = made.certificate.data();

        QCOMPARE(X509_cmp(CertificateFactory::fromDer(CertificateFactory::toDer(cert)).data(), cert), 0);
        QCOMPARE(X509_cmp(CertificateFactory::fromPem(CertificateFactory::toPem(cert)).data(), cert), 0);
        const QByteArray bundle = CertificateFactory::toPemBundle({ made.certificate, ca.certificate });
        QCOMPARE(bundle.count("-----BEGIN CERTIFICATE-----"), 2);

        const QByteArray clear = CertificateFactory::keyToPem(made.key.data());
        QVERIFY(clear.startsWith("-----BEGIN PRIVATE KEY-----"));
        QCOMPARE(EVP_PKEY_eq(CertificateFactory::keyFromPem(clear).data(), made.key.data()), 1);
        const QByteArray locked = CertificateFactory::keyToEncryptedPem(made.key.data(), "pässword");
        QVERIFY(locked.startsWith("-----BEGIN ENCRYPTED PRIVATE KEY-----"));
        QVERIFY(!CertificateFactory::keyFromPem(locked, "wrong"));
        QCOMPARE(EVP_PKEY_eq(CertificateFactory::keyFromPem(locked, "pässword").data(), made.key.data()), 1);
        QVERIFY(!CertificateFactory::keyToDer(made.key.data()).isEmpty());
    }

    void pkcs12()
    {
        const auto ca = CertificateFactory::makeCa(QStringLiteral("CA"));
        const auto made = CertificateFactory::makeIssued(CertificateOptions(), ca);
        for (const QByteArray &password : { QByteArray("secret"), QByteArray("") }) {
            const QByteArray der = CertificateFactory::toPkcs12(made, password, { ca.certificate }, "friendly");
            QVERIFY(!der.isEmpty());
            const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
            PKCS12 *p12 = d2i_PKCS12(nullptr, &cursor, der.size());
            QVERIFY(p12);
            QCOMPARE(PKCS12_verify_mac(p12, "wrong", -1), 0);
            EVP_PKEY *key = nullptr;
            X509 *cert = nullptr;
            STACK_OF(X509) *chain = nullptr;
            QCOMPARE(PKCS12_parse(p12, password.constData(), &key, &cert, &chain), 1);
            QCOMPARE(X509_cmp(cert, made.certificate.data()), 0);
            QCOMPARE(EVP_PKEY_eq(key, made.key.data()), 1);
            QCOMPARE(sk_X509_num(chain), 1);
            EVP_PKEY_free(key);
            X509_free(cert);
            sk_X509_pop_free(chain, X509_free);
            PKCS12_free(p12);
        }
    }

    void deviceRoot()
    {
        const QByteArray before = qgetenv("TRUSTKEEP_DEVICE_ROOT");
        QString path;
        {
            TemporaryDeviceRoot root;
            QVERIFY(root.isValid());
            path = root.path();
            QCOMPARE(QFile::decodeName(qgetenv("TRUSTKEEP_DEVICE_ROOT")), path);
            QVERIFY(QDir(root.resolve("/home/user/private")).exists());
            QCOMPARE(root.environment().value("TRUSTKEEP_DEVICE_ROOT"), path);

            const auto ca = CertificateFactory::makeCa(QStringLiteral("System"));
            QVERIFY(root.addSharedCertificate("common-ca", ca.certificate.data()));
            bastra_domain domain = nullptr;
            QCOMPARE(bastra_certman_open_domain("common-ca", BASTRA_DOMAIN_SHARED, &domain), 0);
            bastra_key_id id;
            bastra_certman_get_cert_key_id(ca.certificate.data(), &id);
            X509 *loaded = nullptr;
            QCOMPARE(bastra_certman_load_cert(domain, &id, &loaded), 0);
            X509_free(loaded);
            bastra_certman_close_domain(domain);
        }
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(qgetenv("TRUSTKEEP_DEVICE_ROOT"), before);
    }
};

QTEST_APPLESS_MAIN(CertificateFactoryTest)
#include "tst_certificatefactory.moc"
