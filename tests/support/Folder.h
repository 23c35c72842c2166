#pragma once
// A copy of the program and its data folder in a temporary folder of its own, into which a
// test puts its faults, taken away at the end. The program finds its data folder beside
// itself, wherever it stands.
#include <filesystem>
#include <string>
#include <vector>

namespace kitchenRun {

namespace fs = std::filesystem;

class Folder {
public:
    Folder(const fs::path& executable, const fs::path& dataFolder, const std::string& name);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // What a file of the data folder can be instead of itself: a sound cut to 100 kB of
    // itself, or one whose header claims 2^28 frames (2 GiB decoded) with a sparse body.
    enum Fault { Missing, Unreadable, NotItsKind, Empty, Fifo, AFolder, CutShort, ClaimsGigabytes };
    void spoil(const std::string& relative, Fault fault);

    // The program runs as nobody when the test runs as root: the folder must be its own.
    void handOver() const;

    std::vector<fs::path> screenshots() const;

    fs::path root, exe, data;
    bool keep = false;  // left behind for a look after a failure
};

}  // namespace kitchenRun
