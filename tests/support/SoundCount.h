#pragma once
// The engine's count of its sounds, printed at close when KITCHEN_SOUND_COUNT is set.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct SoundCount {
    int created = -1, released = -1, open = -1, again = -1;

    // The count a line of the program's log tells, if it is that line.
    static std::optional<SoundCount> of(const std::string& line) {
        SoundCount c;
        if (std::sscanf(line.c_str(),
                        "sound engine: %d sounds created, %d released, %d open at close, %d released again", &c.created,
                        &c.released, &c.open, &c.again) == 4)
            return c;
        return std::nullopt;
    }
    // The first count a program's log tells.
    static std::optional<SoundCount> in(const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            if (std::optional<SoundCount> c = of(line)) return c;
        return std::nullopt;
    }
};
