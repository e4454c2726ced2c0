// An X display of the benchmark's own, for benchmarks whose windows are mapped as on a desktop.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace kesto::bench {

// An X display of its own (Xvfb) while it lives, so that each program maps a real window as
// on a desktop.
class VirtualDisplay {
  public:
    // Starts Xvfb on the first free display from :90; nothing when none comes up.
    static std::unique_ptr<VirtualDisplay> start() {
        for (int number = 90; number < 100; ++number) {
            if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0) {
                continue;
            }
            std::vector<std::string> words{
                "Xvfb", ":" + std::to_string(number), "-screen", "0", "1280x1024x24", "-nolisten",
                "tcp"};
            std::vector<char*> args;
            for (std::string& word : words) args.push_back(word.data());
            args.push_back(nullptr);
            pid_t server = -1;
            if (posix_spawnp(&server, "Xvfb", nullptr, nullptr, args.data(), environ) != 0) {
                return {};
            }
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            for (int waited = 0; waited < 100 && access(socket.c_str(), F_OK) != 0; ++waited) {
                usleep(50'000);
            }
            if (access(socket.c_str(), F_OK) == 0) {
                return std::unique_ptr<VirtualDisplay>(new VirtualDisplay(server, words[1]));
            }
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        return {};
    }
    ~VirtualDisplay() {
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    const std::string& name() const { return name_; }

  private:
    VirtualDisplay(pid_t server, std::string name) : server_(server), name_(std::move(name)) {}
    pid_t server_;
    std::string name_;
};

}  // namespace kesto::bench
