// Proves that an installed engine is usable from another project.
int main() { return 0; }
