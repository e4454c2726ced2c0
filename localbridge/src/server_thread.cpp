#include "server_thread.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

namespace localbridge {
namespace {

// Each open event stream holds a thread for as long as it lasts.
constexpr std::size_t server_threads = 32;
// Requests one kept-alive connection may carry, as a real server allows; the library's default
// of 5 made a client connect (and shake hands) again every fifth request.
constexpr std::size_t requests_per_connection = 1000;

}  // namespace

ServerThread::ServerThread(std::unique_ptr<httplib::Server> server, std::uint16_t port)
    : server_(std::move(server)) {
    if (!server_->is_valid()) throw std::runtime_error("the server could not be set up");
    server_->new_task_queue = [] { return new httplib::ThreadPool(server_threads); };
    server_->set_keep_alive_max_count(requests_per_connection);
    // The library's default also sets SO_REUSEPORT, which would let a second bridge share the
    // port with this one and take half of its requests.
    server_->set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (port == 0) {
        const int bound = server_->bind_to_any_port("127.0.0.1");
        if (bound <= 0) throw std::runtime_error("no free port on 127.0.0.1");
        port_ = static_cast<std::uint16_t>(bound);
    } else {
        if (!server_->bind_to_port("127.0.0.1", port))
            throw std::runtime_error("127.0.0.1:" + std::to_string(port) + " is in use");
        port_ = port;
    }
}

ServerThread::~ServerThread() {
    stop();
}

void ServerThread::start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the server runs would leave it listening for good.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ServerThread::stop() {
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace localbridge
