#pragma once
// The output stage (audio thread): a stereo-linked peak limiter that leaves a mix below
// its ceiling untouched and holds louder sums at the ceiling, releasing slowly, so an
// overloaded mix is turned down instead of clipped or wrapped.
namespace engine {

class Limiter {
public:
    static constexpr float kCeiling = 0.98f;

    void reset(int mixRate);
    // Reads two channels of frames samples, writes them interleaved into out.
    void process(const float* left, const float* right, int frames, float* out);

private:
    float envelope_ = 0.0f;
    float release_ = 0.9998f;
};

}  // namespace engine
