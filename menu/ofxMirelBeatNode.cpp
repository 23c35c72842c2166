/*
 * Builds a menu leaf: the base node takes colour and kind, the leaf keeps file, a and beats.
 */
#include "ofxMirelBeatNode.h"

#include <utility>

ofxMirelBeatNode::ofxMirelBeatNode(ofColor color_, std::string file, int a_, MirelHelpers::MIREL_LOOPTYPE loopType_,
                                   int beats_)
    : ofxMirelSHPMNode(color_, loopType_), fileName(std::move(file)), a(a_), beats(beats_) {}

ofxMirelBeatNode::~ofxMirelBeatNode() = default;
