#pragma once

#include <cstdint>

// A small fixed-seed generator (xorshift32) for the velocity variation of the patterns: every run
// draws the same numbers, so the loops come out the same byte for byte.
class Dice {
public:
    explicit Dice(std::uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // A whole number in -amount..amount.
    int spread(int amount) {
        return amount <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint32_t>(2 * amount + 1)) - amount;
    }
    // True with the given chance, in percent.
    bool chance(int percent) { return static_cast<int>(next() % 100u) < percent; }

private:
    std::uint32_t state_;
};
