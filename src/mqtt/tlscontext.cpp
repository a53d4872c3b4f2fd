/*
 * Builds the OpenSSL client context for the broker connection and remembers why a certificate was
 * refused. The constructor sets everything up in order and throws through Private::fail at the
 * first step that does not work. During a handshake OpenSSL calls Private::check, which finds its
 * Private through the context's extra data and stores the verdict that problemOfCertificate words.
 * An attempt therefore runs as forgetVerdict, handshake, verdict.
 */
#include "mqtt/tlscontext.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "support/failure.h"

namespace quv::mqtt {

namespace {

// The library's words for the newest error on this thread's OpenSSL error queue, which it empties.
std::string openSslError()
{
    // ERR_get_error hands out the oldest entry first and removes it, so the last one read is the
    // newest.
    unsigned long newest = 0;
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) newest = e;
    if (newest == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(newest, text, sizeof text);
    return text;
}

// Tells an IPv4 or IPv6 literal from a host name without any lookup. The 16 bytes hold the longer
// of the two, an IPv6 address.
bool isAddress(const std::string& host)
{
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, host.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, host.c_str(), bytes) == 1;
}

}  // namespace

struct TlsContext::Private {
    SSL_CTX* ctx = nullptr;
    std::string host;
    ConnectionProblem verdict;

    // The index under which a context finds its Private again from inside the check.
    static int index()
    {
        // Reserved once per process and shared by all contexts; the constructor and check must use
        // the same index to meet at the same slot.
        static const int i = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
        return i;
    }
    // OpenSSL's check of each certificate of the chain: its verdict stands, the first refusal is kept.
    static int check(int ok, X509_STORE_CTX* store)
    {
        // ok is passed back unchanged in both cases, so this callback only records and never turns
        // a refusal into an acceptance. Returning 0 ends the verification.
        if (ok) return ok;
        const auto* ssl = static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto* p = ssl ? static_cast<Private*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), index())) : nullptr;
        if (p && p->verdict.kind == ProblemKind::None) p->verdict = problemOfCertificate(X509_STORE_CTX_get_error(store), p->host);
        return ok;
    }
    // Frees the context itself, because the destructor of TlsContext does not run when its
    // constructor throws. Callers build what from openSslError() first, so the error text is read
    // before the context goes.
    [[noreturn]] void fail(const MqttSettings& s, const std::string& what)
    {
        SSL_CTX_free(ctx);
        throw Failure(errInvalidProperty, "MQTT: TLS cannot be set up with CAFile=" + s.caFile.string() +
                                              (s.certFile.empty() ? "" : " CertFile=" + s.certFile.string()) + ": " + what);
    }
};

TlsContext::TlsContext(const MqttSettings& s) : d(std::make_unique<Private>())
{
    d->host = s.host;
    // Drops errors left on this thread by earlier OpenSSL calls, which openSslError() could
    // otherwise report as the cause of a failure here.
    ERR_clear_error();
    d->ctx = SSL_CTX_new(TLS_client_method());
    if (!d->ctx) throw std::bad_alloc();
    if (SSL_CTX_set_min_proto_version(d->ctx, TLS1_2_VERSION) != 1) d->fail(s, openSslError());
    if (SSL_CTX_load_verify_locations(d->ctx, s.caFile.c_str(), nullptr) != 1) d->fail(s, "the CA file: " + openSslError());
    if (!s.certFile.empty()) {
        if (SSL_CTX_use_certificate_chain_file(d->ctx, s.certFile.c_str()) != 1)
            d->fail(s, "the certificate: " + openSslError());
        // The certificate has to be loaded already: the last check compares the private key with
        // it, so a pair that does not belong together fails here and not at the first handshake.
        if (SSL_CTX_use_PrivateKey_file(d->ctx, s.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(d->ctx) != 1)
            d->fail(s, "the key " + s.keyFile.string() + ": " + openSslError());
    }
    X509_VERIFY_PARAM* param = SSL_CTX_get0_param(d->ctx);
    // A wildcard must stand for a whole label: *.plant.lan can still match, w*.plant.lan cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is matched against the IP entries of the certificate and a name against its DNS
    // names, so each needs its own call.
    const int named = isAddress(s.host) ? X509_VERIFY_PARAM_set1_ip_asc(param, s.host.c_str())
                                        : X509_VERIFY_PARAM_set1_host(param, s.host.c_str(), s.host.size());
    if (named != 1) d->fail(s, "the broker's name " + s.host + " cannot be checked: " + openSslError());
    SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER, &Private::check);
    // A plain pointer to the Private, not owned by the context: this object must outlive every
    // handshake made with handle().
    SSL_CTX_set_ex_data(d->ctx, Private::index(), d.get());
}

TlsContext::~TlsContext() { SSL_CTX_free(d->ctx); }

ssl_ctx_st* TlsContext::handle() const noexcept { return d->ctx; }

// check writes a verdict only while the kind is None. Without this call a refusal from an earlier
// attempt would hide the reason of the next one.
void TlsContext::forgetVerdict() noexcept { d->verdict = {}; }

// Refers to the live member, so a caller that wants to keep the reason past the next attempt has
// to copy it.
const ConnectionProblem& TlsContext::verdict() const noexcept { return d->verdict; }

// Groups the library's codes by what an operator has to put right. A certificate that is not valid
// yet shares the kind of an expired one and differs in its text only. A code not listed becomes
// the general Tls kind with the library's own words.
ConnectionProblem problemOfCertificate(int x509Error, const std::string& host)
{
    const std::string said = X509_verify_cert_error_string(x509Error);
    switch (x509Error) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return {ProblemKind::CertificateExpired, "TLS: the broker's certificate has expired"};
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return {ProblemKind::CertificateExpired, "TLS: the broker's certificate is not valid yet (is this machine's clock right?)"};
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        return {ProblemKind::UnknownCa, "TLS: unknown CA: the broker's certificate is not signed by the CA of CAFile (" + said + ")"};
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return {ProblemKind::HostNameMismatch, "TLS: host name mismatch: the broker's certificate is not made out to " + host};
    default: return {ProblemKind::Tls, "TLS: the broker's certificate is refused (" + said + ")"};
    }
}

}  // namespace quv::mqtt
