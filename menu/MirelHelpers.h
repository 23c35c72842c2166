#pragma once
// The kind of a menu node or loop: it sets the node's shape and the pot list a loop joins.
namespace MirelHelpers {

// A fixed underlying type, so that any int is a valid value: a node of an unknown kind
// simply has no shape.
enum MIREL_LOOPTYPE : int {
    LOOP_ROOT = 0,   // the menu root: a circle
    LOOP_DRUMS = 1,  // a square standing on a corner
    LOOP_BASS = 2,   // a pentagon
    LOOP_LEAD = 3,   // a hexagon
};

}  // namespace MirelHelpers
