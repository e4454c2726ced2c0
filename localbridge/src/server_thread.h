#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace localbridge {

// One HTTP(S) server bound to 127.0.0.1, listening on a thread of its own until stopped.
class ServerThread {
  public:
    // Binds the port (0 takes a free one); throws std::runtime_error when it can't.
    ServerThread(std::unique_ptr<httplib::Server> server, std::uint16_t port);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    httplib::Server& server() noexcept { return *server_; }
    std::uint16_t port() const noexcept { return port_; }

    void start();
    void stop();

  private:
    std::unique_ptr<httplib::Server> server_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace localbridge
