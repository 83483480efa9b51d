#include "form/tform1.h"
#include <SDL_events.h>
