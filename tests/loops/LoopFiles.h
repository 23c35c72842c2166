#pragma once

#include <ostream>
#include <string>
#include <vector>

// The thirteen loop files the build makes, with what each is: its kind's loudness and, for drums,
// the grid its hits fall on.
struct LoopFile {
    std::string name;
    enum Kind { drums, bass, lead } kind;
    double gridBeats;  // drums only: sixteenths, or swung triplets for jazz

    std::string path() const { return std::string(KITCHEN_SOUND_DIR) + "/" + name + ".aif"; }
};

inline void PrintTo(const LoopFile& file, std::ostream* out) { *out << file.name; }

inline const std::vector<LoopFile>& loopFiles() {
    static const std::vector<LoopFile> files = {
        {"Country_Drums", LoopFile::drums, 0.25}, {"Funk_Drums", LoopFile::drums, 0.25},
        {"HipHop_Drums", LoopFile::drums, 0.25},  {"Jazz_Drums", LoopFile::drums, 1.0 / 3.0},
        {"Country_Bass", LoopFile::bass, 0},      {"Funk_Bass", LoopFile::bass, 0},
        {"HipHop_Bass", LoopFile::bass, 0},       {"Jazz_Bass", LoopFile::bass, 0},
        {"Funk_Guitar", LoopFile::lead, 0},       {"Funk_Saxophone", LoopFile::lead, 0},
        {"HipHop_Synth", LoopFile::lead, 0},      {"Jazz_Horn", LoopFile::lead, 0},
        {"Country_Banjo", LoopFile::lead, 0},
    };
    return files;
}

// The RMS each kind is mastered to, in dBFS.
inline double targetRmsDb(LoopFile::Kind kind) { return kind == LoopFile::drums ? -27.0 : -26.0; }
