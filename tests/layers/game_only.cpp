// Control: the game's own headers compile where SDL and FreeType may not.
#include "form/tform1.h"
#include "form/view.h"

int LayerProbe() { return gorimon::kPhasePlay; }
