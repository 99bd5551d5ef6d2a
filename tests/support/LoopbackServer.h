#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace halvorn::testing {

// A small HTTP/1.1 server on 127.0.0.1 for the tests of downloads: each request gets the reply its handler plans,
// which may also misbehave (stop short, stall, never end). One connection per request; everything stops when the
// server dies.
class LoopbackServer {
public:
    enum class Delivery {
        Whole,    // the body, announced with its length
        CutShort, // a length announcing the whole body, then only Sent bytes of it and the connection closed
        Stall,    // Sent bytes of the body, then nothing more until the server stops
        Endless,  // no announced length and the body sent over and over until the client hangs up
    };

    struct Reply {
        int Status = 200;
        std::string Body{};
        std::vector<std::pair<std::string, std::string>> Headers{};
        Delivery How = Delivery::Whole;
        std::size_t Sent = 0; // bytes of the body sent before a CutShort or a Stall
    };

    using Handler = std::function<Reply(const std::string& path)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:<port>" followed by path.
    std::string Address(const std::string& path) const;
    // How many requests asked for path so far.
    int Requests(const std::string& path) const;
    // Waits until a reply has begun stalling.
    void WaitForStall();

private:
    void Accept();
    void Serve(int connection);

    Handler m_handler;
    int m_listener = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    int m_stalls = 0;
    std::map<std::string, int> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

} // namespace halvorn::testing
