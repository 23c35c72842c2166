/*
 * Starts both positions at the touch-down point, so the first pan moves nothing.
 */
#include "draggedBGPoint.h"

draggedBGPoint::draggedBGPoint(float x, float y) : position(x, y, 0), lastPosition(x, y, 0) {}
