#pragma once
// The hierarchical pie menu: fans a tree of nodes out in half rings above the bottom
// centre of the window, opens one branch per ring on a press, and hands out copies of
// leaves for dragging.
//
// The tree belongs to whoever built it; the menu only points at it. The copies in
// draggedNodes are the menu's own until someone takes them out of that vector, which
// passes the copy (and its deletion) to the taker.
#include <vector>

#include "ofBaseApp.h"
#include "ofVec3f.h"
#include "ofxMirelBeatNode.h"
#include "ofxMirelSHPMNode.h"

class ofxMirelSHPM : public ofBaseApp {
public:
    ofxMirelSHPM() = default;
    // The menu owns raw copies: a second menu must not share them.
    ofxMirelSHPM(const ofxMirelSHPM&) = delete;
    ofxMirelSHPM& operator=(const ofxMirelSHPM&) = delete;
    // Destroys the copies still in draggedNodes; never touches the tree.
    ~ofxMirelSHPM() override;

    // May be called again with a new tree; the copies being dragged stay.
    void setup(ofxMirelSHPMNode* root, ofVec3f origin, int radiusStep);
    void draw() override;
    // Lays the menu out again; the size is read from the toolkit.
    void windowResized(int w, int h) override;
    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;

    // Pointer handler form; true when the press or move is consumed.
    bool mouseTouchDown(float x, float y, bool isMouse, int button, int id);
    bool mouseTouchMoved(float x, float y, bool isMouse, int button, int id);

    // The live list: a caller that erases an entry takes over that copy.
    std::vector<ofxMirelBeatNode*>& getDraggedNodes();

    ofxMirelSHPMNode* root = nullptr;
    int levels = 0;  // height of the tree; sets the alpha of the ring discs
    ofVec3f origin;  // centre of the rings, in pixels
    int radiusStep = 0;
    std::vector<ofxMirelBeatNode*> draggedNodes;  // oldest first

protected:
    void reset();
    void placeNodes(ofxMirelSHPMNode* node, int depth);
    int maxDepth(ofxMirelSHPMNode* node);
    int countActiveMenuLevels(ofxMirelSHPMNode* node, int depth);
    void drawNodeLevels(ofxMirelSHPMNode* node, int depth);
    void drawNodes(ofxMirelSHPMNode* node, int depth);
    ofxMirelSHPMNode* getClickedNode(ofxMirelSHPMNode* node, float x, float y, bool isMouse);
    void deactivateNodes(ofxMirelSHPMNode* node);

private:
    bool isInOpenRings(float x, float y, bool isMouse);
};
