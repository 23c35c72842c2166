#pragma once
// The loops the kitchen's menu offers, read by the kitchen when it builds its menu tree and
// by the menu's tests: the root's and the kinds' colours, and each leaf's kind, file and
// colour, in the order the menu fans them out.
#include "MirelHelpers.h"
#include "ofColor.h"

struct kitchenMenuLeaf {
    MirelHelpers::MIREL_LOOPTYPE type;
    const char* file;
    ofColor color;
};

inline const ofColor kitchenMenuRootColor(37, 133, 217, 255);
inline const ofColor kitchenMenuCategoryColor(93, 177, 219, 255);

inline const kitchenMenuLeaf kitchenMenuLeaves[] = {
    {MirelHelpers::LOOP_DRUMS, "sound/Country_Drums.aif", ofColor(255, 0, 0, 255)},
    {MirelHelpers::LOOP_DRUMS, "sound/Funk_Drums.aif", ofColor(171, 0, 171, 255)},
    {MirelHelpers::LOOP_DRUMS, "sound/HipHop_Drums.aif", ofColor(0, 0, 255, 255)},
    {MirelHelpers::LOOP_DRUMS, "sound/Jazz_Drums.aif", ofColor(0, 255, 0, 255)},
    {MirelHelpers::LOOP_BASS, "sound/Country_Bass.aif", ofColor(255, 0, 0, 255)},
    {MirelHelpers::LOOP_BASS, "sound/Funk_Bass.aif", ofColor(171, 0, 171, 255)},
    {MirelHelpers::LOOP_BASS, "sound/HipHop_Bass.aif", ofColor(0, 0, 255, 255)},
    {MirelHelpers::LOOP_BASS, "sound/Jazz_Bass.aif", ofColor(0, 255, 0, 255)},
    {MirelHelpers::LOOP_LEAD, "sound/Funk_Guitar.aif", ofColor(171, 0, 171, 255)},
    {MirelHelpers::LOOP_LEAD, "sound/Funk_Saxophone.aif", ofColor(171, 0, 171, 255)},
    {MirelHelpers::LOOP_LEAD, "sound/HipHop_Synth.aif", ofColor(0, 0, 255, 255)},
    {MirelHelpers::LOOP_LEAD, "sound/Jazz_Horn.aif", ofColor(0, 255, 0, 255)},
    {MirelHelpers::LOOP_LEAD, "sound/Country_Banjo.aif", ofColor(255, 0, 0, 255)},
};
