// Must not compile: the graphics layer cannot see the text layer above it.
#include "tovu_text/collection/font_files.h"
