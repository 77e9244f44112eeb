#pragma once
// Goes up the order when low sits below high.
#include "probe/high/high.h"
