#include "form/tform1.h"
#include <SDL2/SDL.h>
