#include "PingPongDelay.h"

void PingPongDelay::prepareDelayLoop(double, int) {}

void PingPongDelay::runDelayLoop(float*, float*, int, const BlockParameters&) {}
