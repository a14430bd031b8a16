// Placeholder until the first soui-base source lands.
