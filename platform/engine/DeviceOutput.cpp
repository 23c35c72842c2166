#include "DeviceOutput.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "ClockOutput.h"
#include "BlockClock.h"
#include "DropoutCount.h"
#include "Mixer.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void sayOnStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Asks real-time scheduling for the thread tid, at the given priority or, where
// RLIMIT_RTPRIO allows less, at that. Says what it got.
std::string makeRealTime(long tid, int priority) {
    const int policy = sched_getscheduler(pid_t(tid));
    sched_param param{};
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        sched_getparam(pid_t(tid), &param);
    } else {
        param.sched_priority = priority;
        int refused = sched_setscheduler(pid_t(tid), SCHED_FIFO, &param) == 0 ? 0 : errno;
        rlimit limit{};
        getrlimit(RLIMIT_RTPRIO, &limit);
        if (refused && limit.rlim_cur > 0 && limit.rlim_cur < rlim_t(priority)) {
            param.sched_priority = int(limit.rlim_cur);
            refused = sched_setscheduler(pid_t(tid), SCHED_FIFO, &param) == 0 ? 0 : errno;
        }
        if (refused)
            return "sound engine: the audio thread runs at normal priority: real-time scheduling was refused (" +
                   std::string(std::strerror(refused)) + "; RLIMIT_RTPRIO " +
                   (limit.rlim_cur == RLIM_INFINITY ? std::string("unlimited") : std::to_string(limit.rlim_cur)) +
                   ")";
    }
    return std::string("sound engine: the audio thread runs real-time (") +
           (sched_getscheduler(pid_t(tid)) == SCHED_RR ? "SCHED_RR" : "SCHED_FIFO") + ", priority " +
           std::to_string(param.sched_priority) + ")";
}

// The threads of the sound server's client library (libpulse's mainloop, behind ALSA's
// pulse plugin), which carry the stream's blocks to the server and its requests back: on a
// busy machine they starve as the callback would, and the stream runs dry all the same.
std::vector<long> serverClientThreads() {
    std::vector<long> found;
    std::error_code none;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", none)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "threaded-ml") found.push_back(std::stol(task.path().filename()));
    }
    return found;
}

}  // namespace

struct DeviceOutput::Shared : DeviceSink {
    enum Gate : int { Closed, Open, Rendering };

    std::unique_ptr<AudioDevice> device;
    Say say;
    std::thread supervisor;

    // The supervisor's and the main thread's; never held across a device call.
    std::mutex lock;
    std::condition_variable changed;
    bool quit = false, done = false;
    bool answered = false;  // the device's first open has returned
    bool late = false;      // open() returned before it did
    int rate = 0;
    Mixer* mixer = nullptr;
    std::unique_ptr<ClockOutput> fallback;

    // What the callback reads. Written by the supervisor only while the gate is closed.
    std::atomic<int> gate{Closed};
    std::atomic<int64_t> lastCall{0};
    std::atomic<long> tid{0};
    std::atomic<uint64_t> calls{0};
    Mixer* deviceMixer = nullptr;
    BlockClock clock{1.0};
    int64_t blockNs = 0;
    DropoutCount dropouts;

    void deviceBlock(float* out, unsigned frames, int64_t now, int64_t heardAt, bool ranDry) override {
        lastCall.store(now, std::memory_order_relaxed);
        calls.fetch_add(1, std::memory_order_relaxed);
        if (tid.load(std::memory_order_relaxed) == 0) tid.store(long(syscall(SYS_gettid)), std::memory_order_relaxed);
        int open = Open;
        if (!gate.compare_exchange_strong(open, Rendering, std::memory_order_acquire, std::memory_order_relaxed)) {
            std::fill(out, out + 2 * frames, 0.0f);
            return;
        }
        dropouts.block(heardAt, blockNs, ranDry);
        deviceMixer->render(out, frames, clock.next(heardAt));
        gate.store(Open, std::memory_order_release);
    }

    // Once it returns, the callback renders no more: a block under way is finished first.
    void closeGate() {
        for (;;) {
            int open = Open;
            if (gate.compare_exchange_weak(open, Closed, std::memory_order_acquire) || open == Closed) return;
            std::this_thread::yield();
        }
    }

    // Waits up to `pause`; false once told to quit.
    bool rest(std::chrono::milliseconds pause) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait_for(held, pause, [this] { return quit; });
        return !quit;
    }

    // Opens the device, at the mixer's rate once there is one. The rate, or 0.
    int openDevice() {
        int want;
        {
            std::lock_guard<std::mutex> held(lock);
            want = rate;
        }
        tid = 0;
        const int got = device->open(want, *this);
        std::unique_lock<std::mutex> held(lock);
        if (!answered) {
            answered = true;
            if (!late) rate = got;
            changed.notify_all();
        }
        if (got && got != rate) {
            // Opened at its own rate after the mix began at the silent output's: again at that.
            held.unlock();
            device->close();
            return 0;
        }
        return got;
    }

    // A new stream fills its buffer at once and may then wait a while before it plays (a
    // sound server's idle sink sleeps up to two seconds): it has the mix once it calls
    // back steadily, and until then the silent output keeps it. False when it does not
    // within kStartLimit, or when told to quit.
    bool flowing() {
        const auto until = Clock::now() + kStartLimit;
        uint64_t seen = calls.load(std::memory_order_relaxed);
        for (int steady = 0; steady < 2;) {
            if (!rest(std::chrono::milliseconds(50)) || Clock::now() > until || !device->active()) return false;
            const uint64_t now = calls.load(std::memory_order_relaxed);
            steady = now > seen ? steady + 1 : 0;
            seen = now;
        }
        return true;
    }

    // The silent output stops, then the callback renders. False when told to quit.
    bool toDevice() {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [this] { return quit || mixer; });
        if (quit) return false;
        fallback->stop();
        deviceMixer = mixer;
        blockNs = int64_t(1e9 * device->blockFrames() / rate);
        clock = BlockClock(double(blockNs));
        dropouts.restart();
        lastCall = nowNs();
        gate.store(Open, std::memory_order_release);
        return true;
    }

    // The callback stops rendering, then the silent output starts.
    void toFallback() {
        closeGate();
        std::lock_guard<std::mutex> held(lock);
        if (!quit) fallback->start(*mixer);
    }

    bool healthy() {
        return device->active() && nowNs() - lastCall.load(std::memory_order_relaxed) <=
                                       std::chrono::nanoseconds(kQuietLimit).count();
    }

    void run() {
        auto retry = kFirstRetry;
        bool lost = false, toldPriority = false;
        for (;;) {
            if (!openDevice() || !flowing()) {
                device->close();
                if (!rest(retry)) break;
                retry = std::min(2 * retry, kLongestRetry);
                continue;
            }
            retry = kFirstRetry;
            if (!toDevice()) break;
            {
                std::lock_guard<std::mutex> held(lock);
                if (lost) say("sound engine: the audio device is back");
                if (late && !lost) say("sound engine: the audio device answers; the mix plays through it");
                late = false;
            }
            lost = false;
            bool prioritised = false;
            while (rest(std::chrono::milliseconds(20)) && healthy()) {
                const long thread = tid.load(std::memory_order_relaxed);
                if (prioritised || !thread) continue;
                const std::string got = makeRealTime(thread, kPriority);
                for (long helper : serverClientThreads()) makeRealTime(helper, kPriority);
                if (!toldPriority) say(got);
                prioritised = toldPriority = true;
            }
            toFallback();
            if (!rest(std::chrono::milliseconds(0))) break;
            say("sound engine: the audio device was lost; the mix goes on silently until it is back");
            lost = true;
            device->close();
        }
        device->close();
        std::lock_guard<std::mutex> held(lock);
        done = true;
        changed.notify_all();
    }
};

DeviceOutput::DeviceOutput(std::unique_ptr<AudioDevice> device, Say say) : shared_(std::make_shared<Shared>()) {
    shared_->device = std::move(device);
    shared_->say = say ? std::move(say) : Say(sayOnStandardError);
}

DeviceOutput::~DeviceOutput() { stop(); }

int DeviceOutput::open() {
    Shared& s = *shared_;
    if (s.supervisor.joinable()) return 0;
    // The thread keeps what it shares with the device for as long as it runs.
    s.supervisor = std::thread([keep = shared_] { keep->run(); });
    std::unique_lock<std::mutex> held(s.lock);
    if (s.changed.wait_for(held, kOpenWait, [&] { return s.answered; })) return s.rate;
    s.late = true;
    s.rate = ClockOutput::kRate;
    s.say("sound engine: the audio device does not answer; the mix goes on silently until it does");
    return s.rate;
}

bool DeviceOutput::start(Mixer& mixer) {
    Shared& s = *shared_;
    std::lock_guard<std::mutex> held(s.lock);
    if (s.quit || s.mixer || mixer.mixRate() != s.rate) return false;
    s.fallback = std::make_unique<ClockOutput>(nullptr, s.rate);
    s.fallback->start(mixer);
    s.mixer = &mixer;
    s.changed.notify_all();
    return true;
}

void DeviceOutput::stop() {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> held(s.lock);
    s.quit = true;
    s.closeGate();
    if (s.fallback) s.fallback->stop();
    s.mixer = nullptr;
    s.changed.notify_all();
    if (!s.supervisor.joinable()) return;
    // A device that does not return (a stopped sound server) is left to its thread: the
    // program leaves without it.
    const bool finished = s.changed.wait_for(held, kCloseWait, [&] { return s.done; });
    held.unlock();
    if (finished)
        s.supervisor.join();
    else
        s.supervisor.detach();
}

void DeviceOutput::update() {
    const int64_t now = nowNs();
    if (saidDropoutsAt_ && now - saidDropoutsAt_ < 1000000000) return;
    const DropoutCount::Tally t = shared_->dropouts.take();
    if (!t.dropouts) return;
    char line[160];
    std::snprintf(line, sizeof line, "sound engine: the audio device ran dry %llu times, %.0f ms in all",
                  static_cast<unsigned long long>(t.dropouts), double(t.lostNs) / 1e6);
    shared_->say(line);
    saidDropoutsAt_ = now;
}

}  // namespace engine
