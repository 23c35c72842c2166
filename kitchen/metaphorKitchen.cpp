#include "metaphorKitchen.h"

void metaphorKitchen::setup() {}

void metaphorKitchen::update() {}

void metaphorKitchen::draw() {}

void metaphorKitchen::exit() {}

void metaphorKitchen::windowResized(int, int) {}

void metaphorKitchen::keyPressed(int) {}

bool metaphorKitchen::mouseTouchDown(float, float, bool, int, int) { return false; }

bool metaphorKitchen::mouseTouchMoved(float, float, bool, int, int) { return false; }

void metaphorKitchen::mouseTouchUp(float, float, bool, int, int) {}
