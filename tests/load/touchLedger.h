#pragma once
// The touch-downs and touch-ups that a stretch of play raised, by session id, checked
// against what the tracker sent: every cursor down once, up once after it, at its last
// reported place, and nothing for a cursor that was never sent.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "oscTestPackets.h"

class touchLedger {
public:
    void record(char kind, int32_t id, float x, float y) {
        Life& life = lives[id];
        if (kind == 'd') {
            ++life.downs;
            if (life.ups > 0) life.upBeforeDown = true;
        } else if (kind == 'u') {
            ++life.ups;
            life.upX = x;
            life.upY = y;
        }
    }

    int downs() const { return count(&Life::downs); }
    int ups() const { return count(&Life::ups); }

    // Every id sent has lifted (the stretch is over once this holds).
    bool complete(const std::map<int32_t, oscTest::Cursor>& sent) const {
        for (const auto& [id, cursor] : sent) {
            auto found = lives.find(id);
            if (found == lives.end() || found->second.ups == 0) return false;
        }
        return true;
    }

    // One line per cursor that went wrong, none when all is well.
    std::vector<std::string> problems(const std::map<int32_t, oscTest::Cursor>& sent) const {
        std::vector<std::string> out;
        for (const auto& [id, cursor] : sent) {
            auto found = lives.find(id);
            const Life life = found == lives.end() ? Life() : found->second;
            std::ostringstream p;
            if (life.downs != 1) p << " touch-downs " << life.downs;
            if (life.ups != 1) p << " touch-ups " << life.ups;
            if (life.upBeforeDown) p << " up before down";
            if (life.ups == 1 && (life.upX != cursor.x || life.upY != cursor.y))
                p << " up at (" << life.upX << ", " << life.upY << ") not at its last place (" << cursor.x << ", "
                  << cursor.y << ")";
            if (!p.str().empty()) out.push_back("cursor " + std::to_string(id) + ":" + p.str());
        }
        for (const auto& [id, life] : lives)
            if (!sent.count(id)) out.push_back("cursor " + std::to_string(id) + ": never sent, yet raised");
        return out;
    }

private:
    struct Life {
        int downs = 0;
        int ups = 0;
        bool upBeforeDown = false;
        float upX = 0, upY = 0;
    };

    int count(int Life::*field) const {
        int n = 0;
        for (const auto& entry : lives) n += entry.second.*field;
        return n;
    }

    std::map<int32_t, Life> lives;
};
