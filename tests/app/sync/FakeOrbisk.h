/*
 * Runs an HTTP server on a free loopback port, so client code is tested over a real connection. A
 * test sets the answers with Script(), points its client at BaseUrl() and reads what arrived with
 * Requests(). Requests are handled away from the test's thread, so the scripts and the record
 * share one mutex.
 */
#pragma once

#include <httplib.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::app::testing {

// A stand-in for the observation-log service on 127.0.0.1: each path answers from a script (the next scripted
// answer, or the last one again), and every request is recorded with its method, path, headers, body and arrival.
class FakeOrbisk {
public:
    // Tests fill this by position, as in {302, "", "text/plain", address}, so the order of the
    // fields matters.
    struct Answer {
        int Status = 200;
        std::string Body;
        std::string ContentType = "application/json";
        std::string Location{}; // sent as the "Location" header when not empty
    };

    struct Received {
        std::string Method;
        std::string Path;
        // The comparison ignores case, as HTTP header names do, and a multimap keeps repeated
        // headers.
        std::multimap<std::string, std::string, httplib::detail::ci> Headers;
        std::string Body;
        std::chrono::steady_clock::time_point Arrival;

        // An absent header and an empty one both give an empty string; Has() tells them apart.
        std::string Header(const std::string& name) const {
            const auto found = Headers.find(name);
            return found == Headers.end() ? std::string() : found->second;
        }
        bool Has(const std::string& name) const { return Headers.find(name) != Headers.end(); }
    };

    FakeOrbisk() {
        const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
            Answer answer{404, R"({"message":"no such path"})"};
            {
                const std::lock_guard hold(m_lock);
                m_received.push_back({request.method, request.path,
                                      {request.headers.begin(), request.headers.end()}, request.body,
                                      std::chrono::steady_clock::now()});
                auto& script = m_scripts[request.path];
                if (!script.empty()) {
                    // Copied before the pop destroys it. With 403 and 200 scripted, the first
                    // request gets 403 and later ones get 200.
                    answer = script.front();
                    if (script.size() > 1) {
                        script.pop_front();
                    }
                }
            }
            response.status = answer.Status;
            response.set_content(answer.Body, answer.ContentType);
            if (!answer.Location.empty()) {
                response.set_header("Location", answer.Location);
            }
        };
        m_server.Get(".*", handle);
        m_server.Post(".*", handle);
        // Binding before the thread starts means the port is known once the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Without this wait, an object destroyed at once could call stop() before the server runs,
        // and the join might not end.
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }

    ~FakeOrbisk() {
        m_server.stop();
        // The handler uses the members, so the thread has to end before they are destroyed.
        m_thread.join();
    }

    FakeOrbisk(const FakeOrbisk&) = delete;
    FakeOrbisk& operator=(const FakeOrbisk&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void Script(const std::string& path, std::vector<Answer> answers) {
        const std::lock_guard hold(m_lock);
        // Replaces what was left of an earlier script for the path.
        m_scripts[path] = {answers.begin(), answers.end()};
    }

    std::vector<Received> Requests() const {
        const std::lock_guard hold(m_lock);
        return m_received;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::map<std::string, std::deque<Answer>> m_scripts;
    std::vector<Received> m_received;
};

} // namespace halvorn::app::testing
