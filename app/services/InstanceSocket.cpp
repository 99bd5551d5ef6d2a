#include "services/InstanceSocket.h"

#include "services/InstanceMessage.h"
#include "stores/SyncPaths.h"
#include "stores/XdgFolders.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr mode_t PrivateFolderMode = 0700;
// The sockets' folder under the cache folder's "Halvorn", when the temporary folder's name is taken.
constexpr std::string_view PrivateFolderName = "instance";

// FNV-1a: a short, stable name for a lock path (the same in every build, unlike std::hash).
std::uint64_t NameHash(const std::string& text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const unsigned char c : text) {
        hash = (hash ^ c) * 1099511628211ULL;
    }
    return hash;
}

constexpr std::chrono::milliseconds ConnectRetryInterval{25};

// A full backlog (the running program busy with another start) makes connect wait, at most ConnectTimeout; the
// same bound holds for each write.
bool Connect(int socket, const sockaddr_un& address) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(InstanceSocket::ConnectTimeout).count();
    const timeval timeout{.tv_sec = static_cast<time_t>(micros / 1000000),
                          .tv_usec = static_cast<suseconds_t>(micros % 1000000)};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    return connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

void Write(int socket, const std::string& message) {
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t written = send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        sent += static_cast<std::size_t>(written);
    }
}

bool IsOwnFolder(const fs::path& folder) {
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid();
}

// Closes the socket on every path out of Send.
class SocketFile {
public:
    SocketFile() : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~SocketFile() {
        if (m_socket >= 0) {
            close(m_socket);
        }
    }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;
    int Get() const { return m_socket; }

private:
    int m_socket;
};

} // namespace

fs::path InstanceSocket::PathFor(const fs::path& lockPath) {
    return Folder() / fmt::format("instance-{:016x}", NameHash(lockPath.string()));
}

fs::path InstanceSocket::Folder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
        const fs::path folder(runtime);
        if (folder.is_absolute() && IsOwnFolder(folder)) {
            return folder / SyncPaths::DataFolderName;
        }
    }
    std::error_code error;
    auto temporary = fs::temp_directory_path(error);
    if (error) {
        temporary = "/tmp";
    }
    // Anyone may create a name in the temporary folder: one made first by another user (or anything else than our
    // own closed folder) is passed over for a folder under our own cache folder, which every start of ours picks
    // alike. Without a cache folder the shared name is kept, and PrepareFolder refuses it with the reason.
    const fs::path shared = temporary / fmt::format("{}-{}", SyncPaths::DataFolderName, geteuid());
    struct stat status {};
    const bool free = lstat(shared.c_str(), &status) != 0 && errno == ENOENT;
    if (free || IsPrivateFolder(shared)) {
        return shared;
    }
    const fs::path cache = XdgFolders::CacheHome();
    return cache.empty() ? shared : cache / SyncPaths::DataFolderName / PrivateFolderName;
}

void InstanceSocket::PrepareFolder(const fs::path& folder) {
    // The folders above it (the cache folder's "Halvorn") are ordinary folders of the user.
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    if (mkdir(folder.c_str(), PrivateFolderMode) != 0 && errno != EEXIST) {
        throw std::runtime_error(fmt::format("Could not create {}: {}.", folder.string(), std::strerror(errno)));
    }
    if (!IsOwnFolder(folder)) {
        throw std::runtime_error(fmt::format("{} is not a folder of this user.", folder.string()));
    }
    // A folder of ours left open to others (made by hand, or by an older umask) is closed again.
    if (!IsPrivateFolder(folder) && chmod(folder.c_str(), PrivateFolderMode) != 0) {
        throw std::runtime_error(fmt::format("Could not close {} to other users: {}.", folder.string(),
                                             std::strerror(errno)));
    }
}

bool InstanceSocket::IsPrivateFolder(const fs::path& folder) {
    struct stat status {};
    return lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid() &&
           (status.st_mode & 077) == 0;
}

std::optional<uid_t> InstanceSocket::PeerUser(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

void InstanceSocket::Send(const fs::path& socketPath, const std::vector<std::string>& items) noexcept {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (items.empty() || path.size() >= sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The running program may have taken the lock a moment ago and not listen yet (files opened together start
    // the program several times at once): keep trying until ConnectTimeout has passed.
    const auto deadline = std::chrono::steady_clock::now() + ConnectTimeout;
    for (;;) {
        const SocketFile connection;
        if (connection.Get() < 0) {
            return;
        }
        if (IsPrivateFolder(socketPath.parent_path()) && Connect(connection.Get(), address)) {
            if (PeerUser(connection.Get()) == geteuid()) { // not our program: it gets none of our paths
                Write(connection.Get(), InstanceMessage::Compose(items));
            }
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return;
        }
        std::this_thread::sleep_for(ConnectRetryInterval);
    }
}

} // namespace halvorn::app
