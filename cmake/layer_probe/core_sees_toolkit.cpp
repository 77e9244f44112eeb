// Must not compile: the launcher's core builds without the toolkit.
#include "tovu_text/collection/font_files.h"
