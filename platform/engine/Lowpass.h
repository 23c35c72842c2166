#pragma once
// The low-pass unit's signal side (audio thread): a resonant low-pass of 24 dB per octave
// made of two cascaded biquads. Cutoff and resonance glide to their targets (coefficients
// are recomputed every 16 frames while they move) and the filter state is kept across
// the change, so a moving cutoff makes no zipper noise; bypass cross-fades. A state that
// is no longer finite starts again from silence rather than silence the mix. A plain
// value: a copy carries the state on, which a fading channel uses.
namespace engine {

class Lowpass {
public:
    static constexpr float kDefaultCutoff = 5000.0f;
    static constexpr float kDefaultResonance = 1.0f;

    // Defaults, silent state; the next settings apply at once, not by gliding.
    void reset(int mixRate, int rampFrames);

    // Values already kept within range by the caller.
    void setCutoff(float hz);
    void setResonance(float q);
    void setBypass(bool bypass);

    // Filters frames frames of one (right null) or two channels in place.
    void process(float* left, float* right, int frames);

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1[2] = {0, 0}, z2[2] = {0, 0};
        void design(double w0, double q);
        void run(float* samples, int channel, int frames);
        // Flushes a tiny state to zero; false when the state is no longer finite.
        bool settle();
        void clearState();
    };

    void glide();
    void design();

    int mixRate_ = 48000;
    int rampFrames_ = 256;
    bool fresh_ = true;
    double log2Cutoff_ = 0, targetLog2Cutoff_ = 0;
    double resonance_ = 1, targetResonance_ = 1;
    double glideRate_ = 0.03;  // share of the distance covered per 16 frames
    float wet_ = 1, targetWet_ = 1, wetStep_ = 0;
    int wetFramesLeft_ = 0;
    Biquad stages_[2];
};

}  // namespace engine
