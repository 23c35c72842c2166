/*
 * Defines the one global set of touch events that the toolkit raises.
 */
#include "ofEvents.h"

ofCoreEvents ofEvents;
