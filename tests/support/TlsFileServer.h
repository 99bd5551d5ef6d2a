#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace halvorn::testing {

// An https server on 127.0.0.1 (Python's, in a process of its own) serving the files of a folder, with a
// certificate made for the test by the openssl tool: clients trust it through their certificate authority file.
class TlsFileServer {
public:
    explicit TlsFileServer(const std::filesystem::path& folder);
    ~TlsFileServer();
    TlsFileServer(const TlsFileServer&) = delete;
    TlsFileServer& operator=(const TlsFileServer&) = delete;

    // "https://127.0.0.1:<port>" followed by path.
    std::string Address(const std::string& path) const;
    // The certificate, which is also its own certificate authority.
    const std::filesystem::path& Certificate() const { return m_certificate; }

private:
    std::filesystem::path m_certificate;
    pid_t m_pid = 0;
    int m_port = 0;
};

} // namespace halvorn::testing
