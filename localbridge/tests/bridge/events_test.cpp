/*
 * Checks the bridge's event stream, which announces blocks and transactions of both chains. An
 * EventReader holds the endless request open on its own thread, cuts the bytes into lines and
 * stores the parsed events; the test's thread waits on a condition variable until a matching one
 * is there. A test must wait for status() before it changes a chain, or the event could be sent
 * before the stream is open.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/bridge_test.h"

namespace localbridge::test {
namespace {

using EventsTest = LocalBridgeTest;
using nlohmann::json;

// Reads "api/events" on a thread of its own and keeps the JSON of every "data:" line.
class EventReader {
  public:
    EventReader(std::uint16_t port, const std::string& ca_file) : client_("127.0.0.1", port) {
        client_.set_ca_cert_path(ca_file.c_str());
        client_.enable_server_certificate_verification(true);
        // Longer than the 30 seconds that the waits below allow, so a quiet stream does not end
        // before they do.
        client_.set_read_timeout(std::chrono::seconds(60));
        // Started in the body and not in the initializer list: thread_ is declared before the
        // mutex and the other members that the thread uses, so it could otherwise touch them
        // before they exist.
        thread_ = std::thread([this] {
            auto result = client_.Get(
                "/api/events",
                [this](const httplib::Response& response) {
                    // Called when the headers arrive, before any of the body, which lets status()
                    // return while the stream stays open.
                    std::lock_guard lock(mutex_);
                    status_ = response.status;
                    changed_.notify_all();
                    return true;
                },
                [this](const char* data, std::size_t size) {
                    std::lock_guard lock(mutex_);
                    text_.append(data, size);
                    // A piece of data may end in the middle of a line or hold several lines.
                    // Complete lines are taken off the front and the rest waits in text_: after
                    // "data: {}\nda" one event is stored and "da" remains.
                    for (auto end = text_.find('\n'); end != std::string::npos;
                         end = text_.find('\n')) {
                        const std::string line = text_.substr(0, end);
                        text_.erase(0, end + 1);
                        if (line.starts_with("data:"))
                            events_.push_back(json::parse(line.substr(5)));
                    }
                    changed_.notify_all();
                    return true;
                });
        });
    }
    ~EventReader() {
        // Breaks off the endless request so that the thread can finish. It must be joined, since
        // destroying a thread that is still joinable ends the program.
        client_.stop();
        thread_.join();
    }

    // Waits until the stream answered; gives its status.
    int status() {
        std::unique_lock lock(mutex_);
        // Gives 0 if nothing answered within 30 seconds, which fails the caller's check.
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return status_ != 0; });
        return status_;
    }

    // Waits for an event that has all of the expected keys and values.
    bool saw(const json& expected) {
        std::unique_lock lock(mutex_);
        // Searches the events kept since the connection began, so one that arrived before this
        // call counts too. Further keys in an event do not matter.
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const json& event : events_) {
                bool all = true;
                for (const auto& [key, value] : expected.items())
                    all = all && event.contains(key) && event[key] == value;
                if (all) return true;
            }
            return false;
        });
    }

  private:
    httplib::SSLClient client_;
    std::thread thread_;
    // Guards status_, text_ and events_, which the reading thread writes and the test's thread
    // waits on.
    std::mutex mutex_;
    std::condition_variable changed_;
    int status_ = 0;
    std::string text_;
    std::vector<json> events_;
};

TEST_F(EventsTest, SendsADataLineForEveryBlockAndTransactionOnEitherChain) {
    EventReader reader(bridge().port(), bridge().ca_file());
    ASSERT_EQ(reader.status(), 200);
    const std::string txid = bridge().pay("litecoin", TestWallet::make().address, "0.1");
    EXPECT_TRUE(reader.saw({{"chain", "litecoin"}, {"tx", txid}}));
    bridge().mine("kesto", 1);
    // Read after mining, so it is the height that the new block's event must carry.
    const int height = client().get("api/status").json["kestoHeight"];
    EXPECT_TRUE(reader.saw({{"chain", "kesto"}, {"height", height}}));

    // A second listener hears what lands after it connected.
    EventReader second(bridge().port(), bridge().ca_file());
    ASSERT_EQ(second.status(), 200);
    bridge().mine("litecoin", 1);
    // This reader began with an empty list, so a match must have been sent after it connected,
    // while the first stream was still open.
    EXPECT_TRUE(second.saw({{"chain", "litecoin"}}));
}

}  // namespace
}  // namespace localbridge::test
