#pragma once
// Immediate drawing calls. Each goes to the installed ofRenderer with the current style.
#include "ofColor.h"
#include "ofVec3f.h"

void ofBackground(int r, int g, int b, int a = 255);
void ofBackground(int gray);
ofColor ofGetBackground();
// Clears to the background colour (the frame loop does this before each draw).
void ofClear();

void ofSetColor(int r, int g, int b);
void ofSetColor(int r, int g, int b, int a);  // an alpha above 255 acts as 255
void ofSetColor(int gray);
void ofSetColor(const ofColor& color);
void ofSetColor(const ofColor& color, int alpha);
void ofSetHexColor(int hexColor);

void ofFill();
void ofNoFill();
void ofSetLineWidth(float width);
void ofSetCircleResolution(int resolution);
void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofEnableSmoothing();
void ofDisableSmoothing();
void ofDisableArbTex();
bool ofGetUsingArbTex();

void ofCircle(float x, float y, float radius);
void ofCircle(float x, float y, float z, float radius);
void ofCircle(const ofVec3f& centre, float radius);
void ofRect(float x, float y, float w, float h);
void ofLine(float x1, float y1, float x2, float y2);
void ofLine(const ofVec3f& a, const ofVec3f& b);

void ofBeginShape();
void ofVertex(float x, float y);
void ofVertex(const ofVec3f& p);
void ofEndShape(bool close = false);

// The current style, as drawing calls pass it to the renderer.
struct ofDrawStyle;
const ofDrawStyle& ofGetStyle();
// Back to the defaults of a new program (tests run frames independently).
void ofResetStyle();
