#pragma once
// A menu leaf: a node that names a loop file and the loop's length in beats.
#include <string>

#include "ofxMirelSHPMNode.h"

class ofxMirelBeatNode : public ofxMirelSHPMNode {
public:
    // Opens no file: the sound is loaded only when a dragged copy is dropped into a pot.
    ofxMirelBeatNode(ofColor color, std::string file, int a, MirelHelpers::MIREL_LOOPTYPE loopType, int beats);
    ofxMirelBeatNode(const ofxMirelBeatNode&) = default;
    ofxMirelBeatNode& operator=(const ofxMirelBeatNode&) = default;
    ~ofxMirelBeatNode() override;

    std::string fileName;  // relative to the data folder
    int a;                 // carried along unchanged into the loop built from the leaf
    int beats;
};
