// Placeholder until the first foundation source lands.
