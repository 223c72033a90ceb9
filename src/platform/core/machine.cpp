// Placeholder until this part of the game lands.
