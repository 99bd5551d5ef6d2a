/*
 * Makes a one-day certificate with openssl, then starts a Python process that serves the folder
 * over https, and stops it again in the destructor. The constructor returns only after the child
 * has reported its port through a pipe, so Address is usable at once.
 */
#include "support/TlsFileServer.h"

#include "support/Process.h"

#include <fmt/format.h>

#include <csignal>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halvorn::testing {

TlsFileServer::TlsFileServer(const std::filesystem::path& folder) : m_certificate(folder / "server.pem") {
    const std::string key = (folder / "server.key").string();
    const ProcessResult made = RunProcess(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", m_certificate.string()});
    if (made.ExitCode != 0) {
        throw std::runtime_error("openssl could not make a certificate: " + made.Errors);
    }
    // Binding to port 0 lets the system pick a free port. It is printed only once the socket
    // listens, and flushed because output to a pipe is buffered.
    static constexpr const char* Script = R"(
import functools, http.server, ssl, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *args: None
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
    int ends[2];
    if (pipe(ends) != 0) {
        throw std::runtime_error("no pipe");
    }
    const std::vector<std::string> arguments = {HALVORN_PYTHON,         "-c", Script, folder.string(),
                                                m_certificate.string(), key};
    // These pointers reach into arguments, which must stay alive and unchanged until the spawn.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    const int spawned = posix_spawn(&m_pid, HALVORN_PYTHON, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its writing end: otherwise the read below would wait forever if the
    // child died without printing.
    close(ends[1]);
    std::string line;
    char c = 0;
    while (spawned == 0 && read(ends[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(ends[0]);
    // An empty line means the child closed its output without reporting a port. It is reaped here,
    // because the destructor does not run when the constructor throws.
    if (spawned != 0 || line.empty()) {
        if (spawned == 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        throw std::runtime_error("the https server did not start");
    }
    m_port = std::stoi(line);
}

TlsFileServer::~TlsFileServer() {
    kill(m_pid, SIGTERM);
    // Waiting after the signal collects the child, which would otherwise remain as a zombie.
    waitpid(m_pid, nullptr, 0);
}

std::string TlsFileServer::Address(const std::string& path) const {
    return fmt::format("https://127.0.0.1:{}{}", m_port, path);
}

} // namespace halvorn::testing
