/*
 * Runs each request as one blocking libcurl transfer on a handle of its own. Get and Send both
 * check the address, start libcurl, fill a Transfer on the stack, and go through Configure,
 * curl_easy_perform and Finish in that order. While curl_easy_perform runs, OnBody and OnProgress
 * note in the Transfer why they end it, because no exception may pass through libcurl's C code.
 * Finish then turns that note, or libcurl's own code, into the exception the caller sees. Get
 * streams the body of a successful answer and follows redirects; Send collects the body of an
 * answer of any status and follows none.
 */
#include "common/HttpClient.h"

#include "common/AsciiCase.h"
#include "common/OperationErrors.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <memory>

namespace halvorn {

namespace {

// libcurl's largest receive buffer: fewer, larger pieces for the download's hashing and writing.
constexpr long ReceiveBufferBytes = 512 * 1024;
constexpr long MostRedirects = 10;
// A service's answer is kept in memory whole: one larger than this is not an answer this program asks for.
constexpr std::size_t MostAnswerBytes = 8 * 1024 * 1024;

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
// Text that libcurl allocates has to go back through curl_free, not delete or free.
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

void InitialiseOnce() {
    // Thread-safe in the libcurl this builds against; done once for the process and never undone.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    // The result is kept with the static, so after a failed start each later request throws here
    // again instead of using a libcurl that is not initialised.
    if (initialised != CURLE_OK) {
        throw HttpClient::Failure(fmt::format("Could not start libcurl: {}", curl_easy_strerror(initialised)));
    }
}

// The parsed address, or none when it is not an absolute address libcurl reads.
Url Parse(std::string_view address) {
    // A null handle means memory ran out, which is kept apart from an unreadable address: the
    // first throws, the second returns null.
    Url url(curl_url());
    if (!url) {
        throw std::bad_alloc();
    }
    const std::string text(address);
    if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

// An empty string stands for a part the address lacks or that cannot be read. The temporary
// CurlText frees libcurl's text only after the returned string has copied it.
std::string Part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    return CurlText(raw).get();
}

// 127.0.0.0/8 written as four decimal numbers: the other spellings libcurl might accept are not trusted here.
bool IsLoopbackV4(std::string_view host) {
    int parts = 0;
    int first = -1;
    while (!host.empty()) {
        const size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        int value = -1;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first character it cannot use, so the end is compared too: "1x"
        // yields the value 1 but leaves the "x" over.
        if (part.empty() || part.size() > 3 || error != std::errc() || end != part.data() + part.size() ||
            value > 255) {
            return false;
        }
        if (parts++ == 0) {
            first = value;
        }
        host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
        // A dot with nothing behind it would leave the host empty and end the loop as if the
        // address were complete, so "127.0.0.1." is refused here.
        if (dot != std::string_view::npos && host.empty()) {
            return false;
        }
    }
    return parts == 4 && first == 127;
}

bool IsLoopbackHost(std::string_view host) {
    // The brackets belong to the comparison: libcurl's host part keeps them around an IPv6
    // address.
    return EqualsIgnoringCase(host, "localhost") || host == "[::1]" || IsLoopbackV4(host);
}

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

// What one transfer's callbacks share with the request that started it.
struct Transfer {
    // Handle, Address and Receive are borrowed from the function that runs the request, and have
    // to stay valid until Finish has returned.
    CURL* Handle = nullptr;
    std::string_view Address;
    const HttpClient::Receive* Receive = nullptr;
    std::stop_token Stop;
    std::chrono::seconds StallTime{};
    // What the body's receiver or the status check threw, held until Finish rethrows it outside
    // libcurl.
    std::exception_ptr Error;
    bool StatusChecked = false;
    bool RequireSuccess = true; // Get hands on only a successful answer; Send keeps every answer
    bool Stalled = false;
    // Starts at -1, which no byte count equals, so the first progress call sees a change even at 0
    // bytes and starts the stall clock. With 0 here, LastChange would still be the clock's epoch
    // and a transfer could count as stalled at once.
    curl_off_t LastBytes = -1;
    std::chrono::steady_clock::time_point LastChange{};
};

// libcurl takes any return value other than the number of bytes it handed over as a failure and
// ends the transfer. This runs once per piece, on the thread that called curl_easy_perform.
size_t OnBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (transfer.Stop.stop_requested()) {
        return CURL_WRITEFUNC_ERROR;
    }
    try {
        // Looked up at the first piece, before the receiver sees anything, so that the text of an
        // error page never ends up in a download. Later pieces skip the look-up.
        if (transfer.RequireSuccess && !transfer.StatusChecked) {
            long status = 0;
            curl_easy_getinfo(transfer.Handle, CURLINFO_RESPONSE_CODE, &status);
            if (!IsSuccess(status)) {
                throw HttpClient::Failure(
                    fmt::format("Could not fetch {}: the server answered with status {}.", transfer.Address, status));
            }
            transfer.StatusChecked = true;
        }
        (*transfer.Receive)(std::span(reinterpret_cast<const std::byte*>(data), bytes));
        return bytes;
    } catch (...) {
        // Nothing may unwind through libcurl's C frames, so the exception is stored with its type
        // intact and libcurl is told only that writing failed.
        transfer.Error = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

// Called about once a second even while nothing arrives, so that a stop request ends a stalled transfer too, and
// the stall is measured from the last byte received (libcurl's own low-speed check averages over several seconds).
int OnProgress(void* context, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    // A return value other than 0 makes libcurl abort the transfer. Waiting for the first byte
    // counts as a stall too: with a StallTime of 60 seconds and the last change seen at second 10,
    // the first call at or after second 70 ends it.
    auto& transfer = *static_cast<Transfer*>(context);
    if (transfer.Stop.stop_requested()) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (received != transfer.LastBytes) {
        transfer.LastBytes = received;
        transfer.LastChange = now;
    } else if (now - transfer.LastChange >= transfer.StallTime) {
        transfer.Stalled = true;
        return 1;
    }
    return 0;
}

// curl_easy_setopt is variadic and converts nothing, so Value must be exactly the type the option
// reads: a long, a curl_off_t or a pointer. That is why callers write 1L and cast counts to long;
// a plain int would be read with the wrong width.
template <class Value> void Set(CURL* handle, CURLoption option, Value value) {
    if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK) {
        throw HttpClient::Failure(fmt::format("Could not prepare the request: {}", curl_easy_strerror(code)));
    }
}

// The settings every request shares: the schemes, the proxy exception for loopback, the limits and callbacks.
void Configure(CURL* handle, Transfer& transfer, const HttpClient::Options& options, const std::string& url,
               bool followRedirects, char* reason) {
    Set(handle, CURLOPT_URL, url.c_str());
    Set(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    Set(handle, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
    // Holds for redirects alone: a loopback address may be fetched over http, but a redirect from
    // it to another http address fails.
    Set(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    Set(handle, CURLOPT_MAXREDIRS, MostRedirects);
    // The user's proxy settings hold for the web, never for this machine's own addresses.
    Set(handle, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    // Keeps libcurl from using signals for its timeouts, which would act on the whole process
    // while requests may run on several threads.
    Set(handle, CURLOPT_NOSIGNAL, 1L);
    Set(handle, CURLOPT_USERAGENT, options.UserAgent.c_str());
    Set(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.ConnectTime.count()));
    Set(handle, CURLOPT_TIMEOUT, static_cast<long>(options.TotalTime.count()));
    Set(handle, CURLOPT_BUFFERSIZE, ReceiveBufferBytes);
    Set(handle, CURLOPT_WRITEFUNCTION, OnBody);
    Set(handle, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default; without this line OnProgress never runs, and neither a
    // stall nor a stop during silence would be noticed.
    Set(handle, CURLOPT_NOPROGRESS, 0L);
    Set(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Set(handle, CURLOPT_XFERINFODATA, &transfer);
    const std::string authorities = options.CertificateAuthorities.string();
    if (!authorities.empty()) {
        Set(handle, CURLOPT_CAINFO, authorities.c_str());
    }
    Set(handle, CURLOPT_ERRORBUFFER, reason);
}

// Turns the end of a transfer into the request's exception, if any.
void Finish(CURL* handle, CURLcode code, const Transfer& transfer, const HttpClient::Options& options,
            std::string_view address, const char* reason) {
    // The order matters. A transfer ended by a callback also comes back with an error code, but a
    // general one, so the recorded causes are looked at before it. A requested stop comes first
    // and gives Cancelled even if the transfer had just completed.
    if (transfer.Stop.stop_requested()) {
        throw Cancelled("The request was cancelled.");
    }
    if (transfer.Error) {
        std::rethrow_exception(transfer.Error);
    }
    if (transfer.Stalled) {
        throw HttpClient::Failure(
            fmt::format("Could not fetch {}: nothing arrived for {} seconds.", address, options.StallTime.count()));
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        throw HttpClient::TimedOut(fmt::format("Could not fetch {}: no answer within {} seconds.", address,
                                               options.TotalTime.count()));
    }
    // libcurl leaves the buffer empty when it has no detail to add; the general text for the code
    // is used then.
    if (code != CURLE_OK) {
        throw HttpClient::Failure(
            fmt::format("Could not fetch {}: {}", address, reason[0] != 0 ? reason : curl_easy_strerror(code)));
    }
    (void)handle;
}

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

} // namespace

HttpClient::HttpClient() : HttpClient(Options{}) {}

HttpClient::HttpClient(Options options) : m_options(std::move(options)) {}

bool HttpClient::IsAllowedAddress(std::string_view address) {
    const Url url = Parse(address);
    if (!url) {
        return false;
    }
    // Scheme and host come from libcurl's own parser rather than a text search, so a "localhost"
    // standing as the user name before an "@" is not taken for the host.
    const std::string scheme = Part(url.get(), CURLUPART_SCHEME);
    if (EqualsIgnoringCase(scheme, "https")) {
        return true;
    }
    return EqualsIgnoringCase(scheme, "http") && IsLoopbackHost(Part(url.get(), CURLUPART_HOST));
}

// Setting an address on a handle that already holds one makes libcurl resolve it against the
// first: the path /a/b and the reference "c" give /a/c. The result is not held to IsAllowedAddress
// here; Get and Send do that when it is used.
std::string HttpClient::Resolve(std::string_view base, std::string_view reference) {
    Url url = Parse(base);
    const std::string text(reference);
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        throw Failure(fmt::format("\"{}\" is not an address relative to \"{}\".", reference, base));
    }
    return Part(url.get(), CURLUPART_URL);
}

void HttpClient::Get(std::string_view address, const Receive& receive, std::stop_token stop) const {
    if (!IsAllowedAddress(address)) {
        throw Failure(fmt::format("\"{}\" is neither an https address nor a loopback address.", address));
    }
    InitialiseOnce();
    const Easy easy(curl_easy_init());
    if (!easy) {
        throw Failure("Could not start an HTTP request.");
    }
    CURL* handle = easy.get();
    // A string_view need not end in a zero, which libcurl's C interface requires, hence the copy.
    const std::string url(address);
    Transfer transfer;
    transfer.Handle = handle;
    transfer.Address = address;
    transfer.Receive = &receive;
    transfer.Stop = stop;
    transfer.StallTime = m_options.StallTime;
    char reason[CURL_ERROR_SIZE] = {};
    Configure(handle, transfer, m_options, url, true, reason);
    const CURLcode code = curl_easy_perform(handle);
    Finish(handle, code, transfer, m_options, address, reason);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    // An answer without a body never calls OnBody, so its status has not been checked yet: an
    // empty 404 is caught here.
    if (!IsSuccess(status)) {
        throw Failure(fmt::format("Could not fetch {}: the server answered with status {}.", address, status));
    }
}

HttpClient::Response HttpClient::Send(const Request& request, std::stop_token stop) const {
    if (!IsAllowedAddress(request.Address)) {
        throw Failure(fmt::format("\"{}\" is neither an https address nor a loopback address.", request.Address));
    }
    InitialiseOnce();
    const Easy easy(curl_easy_init());
    if (!easy) {
        throw Failure("Could not start an HTTP request.");
    }
    CURL* handle = easy.get();
    Response response;
    // Runs inside OnBody, so the Failure thrown here is stored there and reaches the caller
    // through Finish. The size is checked before appending: an answer of exactly MostAnswerBytes
    // is kept, one byte more fails.
    const Receive collect = [&](std::span<const std::byte> piece) {
        if (response.Body.size() + piece.size() > MostAnswerBytes) {
            throw Failure(fmt::format("Could not fetch {}: the answer is larger than {} bytes.", request.Address,
                                      MostAnswerBytes));
        }
        response.Body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    };
    Transfer transfer;
    transfer.Handle = handle;
    transfer.Address = request.Address;
    transfer.Receive = &collect;
    transfer.Stop = stop;
    transfer.StallTime = m_options.StallTime;
    transfer.RequireSuccess = false;
    char reason[CURL_ERROR_SIZE] = {};
    // A redirect would carry the body or the credential to an address nobody checked.
    Configure(handle, transfer, m_options, request.Address, false, reason);
    // Changes only the method's word in the request line. The body options below would make any
    // request a POST; with this set, a PUT with a body is still sent as PUT.
    Set(handle, CURLOPT_CUSTOMREQUEST, request.Method.c_str());
    // A POST sets its fields even when the body is empty, so that it goes out as a request with a
    // body of length 0.
    if (request.Method == "POST" || !request.Body.empty()) {
        Set(handle, CURLOPT_POSTFIELDS, request.Body.c_str());
        // The length is given so that a body with zero bytes in it is sent whole. libcurl does not
        // copy the body but reads it from the request during the transfer.
        Set(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
    }
    HeaderList headers(nullptr, &curl_slist_free_all);
    const auto addHeader = [&](const std::string& line) {
        // Returns the head of the list, or null with the old list untouched. The old pointer is
        // therefore released only after success: on failure headers still frees the list, and on
        // success it is not freed twice.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        (void)headers.release();
        headers.reset(grown);
    };
    for (const auto& [name, value] : request.Headers) {
        addHeader(name + ": " + value);
    }
    if (!request.ContentType.empty()) {
        addHeader("Content-Type: " + request.ContentType);
    }
    // libcurl adds "Expect: 100-continue" to larger bodies, which some servers answer slowly or not at all.
    addHeader("Expect:");
    // Set after the last addHeader, since the list has no head before the first one. libcurl keeps
    // the pointer without copying, so headers must outlive the transfer.
    Set(handle, CURLOPT_HTTPHEADER, headers.get());
    if (!request.BearerToken.empty()) {
        Set(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BEARER));
        Set(handle, CURLOPT_XOAUTH2_BEARER, request.BearerToken.c_str());
    }
    const CURLcode code = curl_easy_perform(handle);
    Finish(handle, code, transfer, m_options, request.Address, reason);
    // Read after Finish, which throws if no complete answer came. A 404 or 500 is returned like
    // any other status.
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.Status);
    return response;
}

} // namespace halvorn
