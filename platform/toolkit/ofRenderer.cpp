/*
 * Holds the one installed renderer; it stays null until ofSetRenderer installs one.
 */
#include "ofRenderer.h"

namespace {
ofRenderer* current = nullptr;
}

void ofSetRenderer(ofRenderer* renderer) { current = renderer; }

ofRenderer* ofGetRenderer() { return current; }
