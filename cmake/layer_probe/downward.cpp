// Must compile: a layer sees itself and the layers below it.
#include "tovu_text/collection/font_files.h"
