#pragma once
// The pot of one stovetop: it owns the loops dropped into it, one list per loop type,
// starts and replaces them on the kitchen's beat clock, hands every loop its gain each
// frame, lets touches and the mouse grab and move loops (distance from the centre sets
// the volume, height the low-pass, the quadrant of the inner half a beat-repeat), lets
// loops released outside the rim leave, and draws itself.
//
// Positions are window pixels; points handed to hit tests are normalised (x / W, y / H).
#include <list>
#include <vector>

#include "ofBaseApp.h"
#include "ofVec3f.h"
#include "ofxCookableNode.h"

class ofxPot : public ofBaseApp {
public:
    // A placeholder that its owner replaces by assignment before use.
    ofxPot();
    // color is 0xRRGGBB; origin is also the remembered, unpanned centre.
    ofxPot(int color, int radius, ofVec3f origin, int bpm);
    // A copy takes copies of the loops (sharing their players) and holds nothing.
    ofxPot(const ofxPot&) = default;
    ofxPot& operator=(const ofxPot&) = default;
    ~ofxPot() override = default;

    ofVec3f getOrigin() const;
    int getRadius() const;
    void setOriginInit(ofVec3f p);
    // p normalised, z ignored; the rim belongs to the pot.
    bool isPointInside(ofVec3f p) const;

    // Gives a loop the sound of a place in the pot, p normalised: its volume from the
    // distance to the centre (1.5 there, 0 on the rim), its low-pass from the height (0 at
    // the bottom of the rim, 1 at the top). Returns the distance in radii.
    float placeLoop(ofxCookableNode& loop, ofVec3f p) const;

    // Files a copy under the loop's type; a loop of any other type is dropped. Nothing
    // starts here: the next beat step does that.
    void addCookElement(ofxCookableNode loop);

    // Once per frame with the kitchen's beat index 0..15: a beat step when the index has
    // changed, then every loop's gain.
    using ofBaseApp::update;
    void update(int beat);
    void draw() override;
    // Unloads every loop's sound; the loops stay in their lists.
    void exit() override;
    // offset: the kitchen's pan in pixels; the pot and its loops go to their remembered
    // places plus it.
    void drag(ofVec3f offset);

    // The pointer handler form: pixels with isMouse set, otherwise normalised; button and
    // id are not used. A press is consumed when it falls on a loop or inside the rim; a
    // move never is.
    bool mouseTouchDown(float x, float y, bool isMouse, int button, int id);
    bool mouseTouchMoved(float x, float y, bool isMouse, int button, int id);
    void mouseTouchUp(float x, float y, bool isMouse, int button, int id);

    void mouseDragged(int x, int y, int button) override;
    void mousePressed(int x, int y, int button) override;
    using ofBaseApp::mouseReleased;
    void mouseReleased(int x, int y, int button) override;

    // Read-only views for the pot's owners and tests; the pot alone changes its loops so
    // that its holds stay valid.
    const std::list<ofxCookableNode>& getDrums() const { return drums; }
    const std::list<ofxCookableNode>& getBass() const { return bass; }
    const std::list<ofxCookableNode>& getLead() const { return lead; }
    // The held loops, in the order they were grabbed; a loop held twice appears twice.
    const std::vector<ofxCookableNode*>& getGrabbed() const { return grabbed.loops; }

    int color;
    ofVec3f origin;
    ofVec3f originInit;
    int radius;
    int msPerBeat;
    int lastBeat = 0;             // the beat index the last beat step processed
    float volume = 1.0f;          // cross-fade gain; only the kitchen writes it
    bool centreOccupied = false;  // at the last move, a loop lay within half the radius

private:
    using LoopList = std::list<ofxCookableNode>;

    // The holds point into the pot's own lists: a copy holds nothing, and a pot that takes
    // on another's loops lets go of all it held.
    struct Holds {
        std::vector<ofxCookableNode*> loops;

        Holds() = default;
        Holds(const Holds&) {}
        Holds& operator=(const Holds& other) {
            if (this != &other) loops.clear();
            return *this;
        }
    };

    void stepLoops(LoopList& loops);
    // Destroys the loop, and with it every hold on it.
    LoopList::iterator removeLoop(LoopList& loops, LoopList::iterator loop);
    ofxCookableNode* findLoopAt(ofVec3f p);
    void moveHeldLoop(ofxCookableNode& loop, ofVec3f p);
    static unsigned beatRepeatForQuadrant(float dx, float dy);
    static ofVec3f kitchenPan();

    // A std::list keeps every loop at one address while others come and go, so the holds
    // can point straight at them.
    LoopList drums;
    LoopList bass;
    LoopList lead;
    Holds grabbed;
};
