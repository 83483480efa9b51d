#include "platform/text.h"
#include <ft2build.h>
