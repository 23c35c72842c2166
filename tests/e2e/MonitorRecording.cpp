#include "MonitorRecording.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Program.h"

namespace fs = std::filesystem;

namespace {

constexpr int kChannels = 2;

}  // namespace

MonitorRecording::MonitorRecording(const PulseServer& server, const fs::path& file_) : file(fs::absolute(file_)) {
    if (!server.ready) return;
    // A file left by an earlier run would pass for samples arriving.
    std::error_code ignored;
    fs::remove(file, ignored);
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto& [name, value] : server.environment()) setenv(name.c_str(), value.c_str(), 1);
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
        const std::string device = std::string("--device=") + PulseServer::kSink + ".monitor";
        const std::string rate = "--rate=" + std::to_string(PulseServer::kRate);
        // Short fragments: the file keeps up with the sink within a few milliseconds.
        execlp("parec", "parec", device.c_str(), "--raw", "--format=float32le", rate.c_str(), "--channels=2",
               "--latency-msec=10", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) return;
    // The monitor stream takes a moment to get going; the program starts once it has.
    for (int i = 0; i < 200 && !recording; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::error_code none;
        const auto size = fs::file_size(file, none);
        recording = !none && size > 0;
        if (!recording) kitchenRun::pause(0.025);
    }
}

MonitorRecording::~MonitorRecording() { stop(); }

bool MonitorRecording::stop() {
    if (pid <= 0) return false;
    // parec writes what it still holds and leaves at SIGINT.
    kill(pid, SIGINT);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        kitchenRun::pause(0.02);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return false;
}

audioanalysis::AudioBuffer MonitorRecording::read() const {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / (sizeof(float) * kChannels) * kChannels);
    std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
    return audioanalysis::AudioBuffer::fromInterleaved(std::move(samples), kChannels, PulseServer::kRate);
}
