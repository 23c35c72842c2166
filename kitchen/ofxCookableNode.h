#pragma once
// One sound loop lying in a pot: a menu node (shape, colour, position, hit test) and a
// sound player in one. Copies share the player's back end, so a loop keeps one sound and
// one channel however often it is copied on its way into a pot. The loop has no clock of
// its own: it counts the beats its pot reports and makes a beat-repeat by jumping back to
// the position it had at the beat the repeat counts from.
#include <cstdint>
#include <string>

#include "MirelHelpers.h"
#include "ofSoundPlayer.h"
#include "ofVec3f.h"
#include "ofxMirelSHPMNode.h"

class ofxCookableNode : public ofxMirelSHPMNode, public ofSoundPlayer {
public:
    // The third and fifth arguments are carried for the caller's sake and have no effect.
    // A non-empty file name is loaded at once, as a sample (not streamed).
    ofxCookableNode(ofColor colour, int radius, int, std::string file, bool, MirelHelpers::MIREL_LOOPTYPE type,
                    int beats);
    ofxCookableNode(const ofxCookableNode&) = default;
    ofxCookableNode& operator=(const ofxCookableNode&) = default;
    ~ofxCookableNode() override = default;

    // Unloads the sound: every copy sharing the player is silent from then on.
    void exit() override;

    // Both reach these versions also through an ofSoundPlayer or ofBaseSoundPlayer.
    // Starts the sound from its beginning, if the loop has a file.
    void play() override;
    // value: the height within the pot, 0 at the bottom of the rim, 1 at the top; the
    // player gets a third of it. Values outside 0..1 pass on unchanged.
    void setLowpass(float value) override;

    // The toolkit's update() stays the node's empty one; this is the pot's per-frame call.
    using ofxMirelSHPMNode::update;
    // Runs the sound system's update and sets the player's volume to gain × volume.
    void update(float gain);

    // 0 ends a repeat. Setting the length it already has takes nothing again. The repeat
    // goes back to the place the loop had at the last counted beat, whenever in the beat it
    // is set, so that its jumps keep to the beats of every other loop.
    void setLoopBeats(unsigned n);
    // One beat step: take the loop's place at this beat, count, and jump back when a repeat
    // has run its length.
    void incrementCurrLoopBeat();
    // Stopped, or in the last half beat of its sound: due to start again at this beat step.
    bool hasReachedEnd();

    // offset: the kitchen's pan in pixels; the loop goes to its remembered centre plus it.
    void drag(ofVec3f offset);
    // The low-pass star at the loop's centre: an eight-pointed star whose inner points
    // close in as the low-pass amount grows.
    void drawLowpass();

    std::string fileName;
    int beats;                       // the loop's length in beats; the kitchen sets it
    float volume = 1.0f;             // gain from the place in the pot: 1.5 at the centre, 0 on the rim
    float lowpass = 0.0f;            // the last value given to setLowpass, unscaled
    uint32_t loopBeats = 0;          // beat-repeat length, 0 for none
    uint32_t currLoopBeat = 0;       // 0 .. beats - 1
    uint32_t loopStartBeat = 0;      // the count when the repeat length last changed
    float loopStartPosition = 0.0f;  // the loop's place at that count, a fraction of the sound
    float beatPosition = 0.0f;       // the loop's place at the last counted beat

private:
    // The player's position taken to the whole beat of the sound that the loop plays at this
    // beat step; 0 when it is not playing.
    float placeAtThisBeat();
};
