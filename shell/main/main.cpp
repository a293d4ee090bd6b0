// kivw: the terminal's program entry.
int main() { return 0; }
