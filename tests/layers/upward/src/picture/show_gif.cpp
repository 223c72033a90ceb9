// A picture routine that reaches up into the game and sideways into the machine.
#include "picture/show_gif.h"

#include "game/game_state.h"
#include "machine/backend.h"
#include "services/services.h"
