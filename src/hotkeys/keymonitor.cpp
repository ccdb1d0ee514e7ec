#include "hotkeys/keymonitor.h"

void keymonitor::TestKeys() {}
