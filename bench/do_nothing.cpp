// The yardstick: a statically linked program that only starts and ends.
int main() { return 0; }
