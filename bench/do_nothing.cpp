// A statically linked program that only starts and ends: the cost of the
// C library's start-up on top of the floor.
int main() { return 0; }
