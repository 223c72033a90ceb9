// A window that knows the game, and an include that names no layer.
#include "sdl_backend.h"

#include "present/placement.h"
#include "scenes/scenes.h"
