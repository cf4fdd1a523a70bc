// The one file of a program that only makes a precompiled header for other programs to reuse.
int main() { return 0; }
