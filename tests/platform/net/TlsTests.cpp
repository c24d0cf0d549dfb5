/*
 * Runs the clients against a server with TLS switched on and checks whom they agree to talk to.
 * The fixture writes a fresh self-signed certificate, starts the server with it, and builds client
 * settings that either trust that certificate or do not. Sign-in and picture download must work
 * when both the trust and the host name fit, and sign-in must fail when either is wrong or the
 * client speaks plain ws.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>

#include "platform/net/NetGameBackend.h"
#include "platform/net/NetPictureDownloader.h"
#include "platform/sdl/SdlPictureDecoder.h"
#include "tests/platform/net/NetTestSupport.h"

namespace tiravel::net::testing {
namespace {

using namespace std::chrono_literals;

// A self-signed certificate for the name "localhost" only, and its key, as PEM files in `folder`.
struct SelfSignedCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;

    // Builds the certificate in memory, signs it and writes both PEM files, so the files are
    // complete when the constructor returns.
    explicit SelfSignedCertificate(const std::filesystem::path& folder)
        : certificate(folder / "server.crt"), key(folder / "server.key") {
        EVP_PKEY* pair = EVP_EC_gen("P-256");
        X509* x509 = X509_new();
        // The version field counts from zero, so 2 means X.509 version 3, which is needed for the
        // extension added below.
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        // The validity starts a minute in the past, so a small clock difference does not make the
        // certificate not yet valid. It ends after a day.
        X509_gmtime_adj(X509_getm_notBefore(x509), -60);
        X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
        X509_set_pubkey(x509, pair);
        X509_NAME* name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
        // Using the subject as the issuer is what makes the certificate self-signed.
        X509_set_issuer_name(x509, name);
        X509V3_CTX context;
        X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost");
        // The certificate takes its own copy of the extension, so this one is freed right after.
        X509_add_ext(x509, names, -1);
        X509_EXTENSION_free(names);
        // The signature covers all the fields set above, so signing has to come last.
        X509_sign(x509, pair, EVP_sha256());
        FILE* out = std::fopen(certificate.c_str(), "w");
        PEM_write_X509(out, x509);
        std::fclose(out);
        out = std::fopen(key.c_str(), "w");
        PEM_write_PrivateKey(out, pair, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
        X509_free(x509);
        EVP_PKEY_free(pair);
    }
};

class TlsTest : public ::testing::Test {
  protected:
    ClientSettings Secure(const std::string& host, bool trusting) const {
        ClientSettings settings;
        settings.server = {true, host, server.Port()};
        settings.requestDeadline = 5s;
        // Without this step the client has no reason to accept a self-signed certificate.
        if (trusting) {
            settings.trustedCertificate = certificate.certificate;
        }
        return settings;
    }

    // The error name of a guest sign-in through `settings`, empty when it succeeded.
    std::string SignIn(const ClientSettings& settings) {
        // Each sign-in gets a backend of its own, so no connection made with other settings is
        // reused.
        NetGameBackend backend(network, main.dispatcher, settings);
        // An empty string means success and an empty optional means no answer yet, so the two must
        // not be mixed up.
        std::optional<std::string> outcome;
        backend.LoginWithCustomId(
            kTitleId, "tls-guest", true, [&](const LoginResult&) { outcome = ""; },
            [&](const BackendError& error) { outcome = error.errorName; });
        EXPECT_TRUE(main.RunUntil([&] { return outcome.has_value(); }));
        return outcome.value_or("no answer");
    }

    ScratchFolder folder;
    // The certificate must be written before the server starts, since the server is given the
    // paths of both files.
    SelfSignedCertificate certificate{folder.Path()};
    ServerProcess server{
        folder.Path(),
        {"--tls-cert", certificate.certificate.string(), "--tls-key", certificate.key.string()}};
    MainThread main;
    NetworkThread network{main.dispatcher};
};

TEST_F(TlsTest, AClientThatTrustsTheCertificateSignsInOverWss) {
    EXPECT_EQ(SignIn(Secure("localhost", true)), "");
}

TEST_F(TlsTest, PicturesComeOverHttpsWithTheSameTrust) {
    SdlPictureDecoder decoder;
    const ClientSettings settings = Secure("localhost", true);
    // The address policy is given the server's own https base, and the download below stays under
    // it.
    NetPictureDownloader downloader(network, main.dispatcher, decoder,
                                    PictureAddressPolicy({settings.server.HttpBase()}), {},
                                    settings.trustedCertificate);
    std::optional<Sprite> picture;
    downloader.Download(settings.server.HttpBase() + "/social/picture/1002?size=50",
                        [&](const Sprite& arrived) { picture = arrived; });
    ASSERT_TRUE(main.RunUntil([&] { return picture.has_value(); }));
    ASSERT_NE(*picture, NetPictureDownloader::Placeholder());
    // The width matches the `size=50` in the address, so the picture really came from the server.
    EXPECT_EQ(picture->pixels->width, 50);
}

TEST_F(TlsTest, ACertificateTheClientDoesNotTrustIsRefused) {
    // The host name fits the certificate here, so the missing trust alone causes the refusal.
    EXPECT_EQ(SignIn(Secure("localhost", false)), "ConnectionFailed");
}

TEST_F(TlsTest, ACertificateForAnotherNameIsRefusedEvenWhenTrusted) {
    EXPECT_EQ(SignIn(Secure("127.0.0.1", true)), "ConnectionFailed");
}

TEST_F(TlsTest, APlainClientGetsNothingFromATlsServer) {
    // The server drops the connection at once; the deadline only bounds a loaded machine.
    EXPECT_EQ(SignIn(LoopbackSettings(server.Port())), "ConnectionFailed");
}

}  // namespace
}  // namespace tiravel::net::testing
