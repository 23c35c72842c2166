#pragma once
// Everything the toolkit offers, in one include.
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofColor.h"
#include "ofEvents.h"
#include "ofGraphics.h"
#include "ofImage.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"
#include "ofVec3f.h"
