// Placeholder until the first conversion source lands.
