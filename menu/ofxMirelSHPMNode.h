#pragma once
// A node of the pie menu: a round root, or a translucent polygon whose number of corners
// shows its loop type. The cookable loop is a node too, so loops in pots draw and hit-test
// exactly like menu nodes.
#include <vector>

#include "MirelHelpers.h"
#include "ofBaseApp.h"
#include "ofColor.h"
#include "ofVec3f.h"

class ofxMirelSHPMNode : public ofBaseApp {
public:
    ofxMirelSHPMNode(ofColor color, MirelHelpers::MIREL_LOOPTYPE loopType);
    // Member-wise: a copy has its own corners and the same child pointers.
    ofxMirelSHPMNode(const ofxMirelSHPMNode&) = default;
    ofxMirelSHPMNode& operator=(const ofxMirelSHPMNode&) = default;
    ~ofxMirelSHPMNode() override;

    void draw() override;

    // Pixels with isMouse set, otherwise normalised to the window. Rebuilds the corners
    // at the current radius.
    void setOrigin(ofVec3f point, bool isMouse);
    // Same rule, but a normalised point keeps its z, and the corners stay as they are.
    void setOriginInit(ofVec3f point, bool isMouse);
    ofVec3f getOrigin() const;
    ofVec3f getOriginInit() const;

    int getRadius() const;
    // The root's circle follows at once; a polygon only at the next setOrigin.
    void setRadius(int radius);

    void setActive(bool active);
    bool isActive() const;

    // The child takes this node's current radius. The node never owns its children.
    void addChild(ofxMirelSHPMNode* child);
    std::vector<ofxMirelSHPMNode*> getChildren() const;

    // point is normalised (x and y from 0 to 1 across the window).
    bool isPointInside(ofVec3f point) const;

    MirelHelpers::MIREL_LOOPTYPE loopType;
    ofColor color;
    std::vector<ofxMirelSHPMNode*> children;
    bool active = false;
    ofVec3f origin;
    ofVec3f originInit;
    int radius = 20;
    std::vector<ofVec3f> vertices;  // corners relative to origin

private:
    void buildCorners(int count, float step);
};
