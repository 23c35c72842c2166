#pragma once
// Shared pieces of the menu tests: the kitchen's menu tree, a drawing recorder that is
// installed for one scope, and exact normalised coordinates for pixel positions.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "kitchenMenuLeaves.h"
#include "ofRenderer.h"
#include "ofxMirelBeatNode.h"
#include "ofxMirelSHPMNode.h"

namespace menutest {

const ofColor kRootColour = kitchenMenuRootColor;
const ofColor kCategoryColour = kitchenMenuCategoryColor;
const ofColor kRed(255, 0, 0, 255);
const ofColor kBlue(0, 0, 255, 255);
const ofColor kGreen(0, 255, 0, 255);

// The tree the kitchen builds from its own table of leaves: root; drums, bass, lead; 4, 4
// and 5 leaves of 32 beats. The tree owns its nodes, as the kitchen does; the menu only
// points into it.
struct KitchenMenuTree {
    KitchenMenuTree() {
        root = make<ofxMirelSHPMNode>(kRootColour, MirelHelpers::LOOP_ROOT);
        drums = addCategory(MirelHelpers::LOOP_DRUMS);
        bass = addCategory(MirelHelpers::LOOP_BASS);
        lead = addCategory(MirelHelpers::LOOP_LEAD);
    }

    ofxMirelSHPMNode* category(int index) const { return root->children[index]; }
    ofxMirelBeatNode* leaf(ofxMirelSHPMNode* parent, int index) const {
        return static_cast<ofxMirelBeatNode*>(parent->children[index]);
    }

    std::vector<std::unique_ptr<ofxMirelSHPMNode>> nodes;
    ofxMirelSHPMNode* root = nullptr;
    ofxMirelSHPMNode* drums = nullptr;
    ofxMirelSHPMNode* bass = nullptr;
    ofxMirelSHPMNode* lead = nullptr;

private:
    template <class Node, class... Args>
    Node* make(Args&&... args) {
        nodes.push_back(std::make_unique<Node>(std::forward<Args>(args)...));
        return static_cast<Node*>(nodes.back().get());
    }

    ofxMirelSHPMNode* addCategory(MirelHelpers::MIREL_LOOPTYPE type) {
        ofxMirelSHPMNode* category = make<ofxMirelSHPMNode>(kCategoryColour, type);
        for (const kitchenMenuLeaf& l : kitchenMenuLeaves)
            if (l.type == type) category->addChild(make<ofxMirelBeatNode>(l.color, l.file, -1, type, 32));
        root->addChild(category);
        return category;
    }
};

// Installs a recorder for the life of the scope, from the default style on.
struct RecordingScope {
    RecordingScope() {
        ofResetStyle();
        ofSetRenderer(&recorder);
    }
    ~RecordingScope() { ofSetRenderer(nullptr); }
    ofRecordingRenderer recorder;
};

// A normalised coordinate that the window size turns back into exactly this pixel, so
// boundary cases test the boundary and not a rounding residue.
inline float normalisedFor(float pixel, int size) {
    float n = pixel / (float)size;
    for (int i = 0; i < 8 && (float)size * n != pixel; ++i)
        n = std::nextafter(n, (float)size * n < pixel ? 2.0f : -2.0f);
    EXPECT_EQ((float)size * n, pixel) << "no exact normalised form for " << pixel;
    return n;
}

inline ofVec3f normalisedPoint(float px, float py) {
    return ofVec3f(normalisedFor(px, ofGetWidth()), normalisedFor(py, ofGetHeight()), 0.0f);
}

}  // namespace menutest
