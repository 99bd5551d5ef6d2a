#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorn {

// Requests over libcurl: the star database's listing and download, the sky catalogue's cone queries, the
// observation-log service's calls. Only https is spoken, or plain http to
// a loopback address (a server on the same machine, as tests run one); redirects are followed only to https. A
// transfer with no byte for StallTime fails, and a stop request ends a request at once, whatever it is waiting
// for. The client holds only its settings; each request runs on the caller's thread.
class HttpClient {
public:
    struct Options {
        std::chrono::seconds StallTime{60};   // a transfer that receives nothing for this long fails
        std::chrono::seconds ConnectTime{30}; // the longest wait for a connection, name look-up included
        std::chrono::seconds TotalTime{0};    // the longest a whole request may take; 0 for no limit
        std::string UserAgent = "Veldrin";
        // A file of trusted certificate authorities in PEM form instead of the system's; empty for the system's.
        std::filesystem::path CertificateAuthorities{};
    };

    // A request that did not deliver: no connection, a refused or broken transfer, a stall, an error status, a
    // redirect to another scheme than https. what() names the address and the reason.
    class Failure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // A request that got no answer within Options::TotalTime.
    class TimedOut : public Failure {
    public:
        using Failure::Failure;
    };

    // One request to a service. Headers are never logged by this class, and no redirect is followed, so neither the
    // body nor the credential reaches an address the caller did not choose.
    struct Request {
        std::string Method = "GET";
        std::string Address;
        std::string Body;        // sent when not empty, or always for POST
        std::string ContentType; // the body's "Content-Type", exactly as given; empty for none
        std::vector<std::pair<std::string, std::string>> Headers;
        std::string BearerToken; // sent as "Authorization: Bearer ..." when not empty
    };

    // The final answer, whatever its status.
    struct Response {
        long Status = 0;
        std::string Body;
    };

    // Receives each piece of a response body as it arrives. An exception stops the transfer and reaches the caller
    // of Get unchanged.
    using Receive = std::function<void(std::span<const std::byte>)>;

    HttpClient();
    explicit HttpClient(Options options);

    // True for an absolute https address, and for an http address whose host is a loopback address ("localhost",
    // 127.x.x.x or [::1]).
    static bool IsAllowedAddress(std::string_view address);
    // The address a reference names when read relative to base (an absolute reference stands as it is). Throws
    // Failure when either cannot be read as an address.
    static std::string Resolve(std::string_view base, std::string_view reference);

    // Sends a GET request and hands the body to receive piece by piece, once the final response (after redirects)
    // has a status from 200 to 299. Throws Failure, what receive throws, or Cancelled when stop is
    // requested. An address IsAllowedAddress refuses is a Failure, before any request is made.
    void Get(std::string_view address, const Receive& receive, std::stop_token stop) const;

    // Sends one request and reads the whole answer (8 MiB at most), whatever its status. Throws Failure when no
    // answer came (TimedOut after Options::TotalTime), or Cancelled when stop is requested. An address
    // IsAllowedAddress refuses is a Failure, before any request is made.
    Response Send(const Request& request, std::stop_token stop) const;

private:
    Options m_options;
};

} // namespace halvorn
